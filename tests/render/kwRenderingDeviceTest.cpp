// The rendering device on small pages: pixels of fills, strokes, clips, text
// modes, transparency, Type 3 glyphs, bad input, cancellation, page export
// geometry and parallel rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/render/kwPDFGraphicsDevice.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using platform::Argb;

namespace {

// A one-page document of 100 x 100 points with the content and resources given.
std::unique_ptr<TkwPDFDocument> MakeDocument(const std::string& AContent, const std::string& AResources = "",
                                             const std::string& AExtraObjects = "",
                                             const std::string& AMediaBox = "/MediaBox [0 0 100 100]") {
  // The MediaBox sits on the Pages node, so the page inherits it; passing an empty AMediaBox
  // leaves the page with none. AExtraObjects follow object 4, so extra objects are numbered from
  // 5.
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 " + AMediaBox + " >> endobj\n"
                     "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + AResources +
                     " >> >> endobj\n"
                     "4 0 obj << /Length @LENGTH >>\nstream\n" + AContent + "\nendstream\nendobj\n" + AExtraObjects;
  auto doc = std::make_unique<TkwPDFDocument>();
  std::string file = kwtest::BuildPDF(body);
  doc->LoadFromStream(TkwBytes(file.begin(), file.end()));
  return doc;
}

struct TRendered {
  platform::Bitmap Bitmap;
  std::vector<std::string> Warnings;
  // Masks off the alpha byte so pixels compare directly with the 0xRRGGBB constants below.
  Argb At(int X, int Y) const { return Bitmap.GetPixel(X, Y) & 0xFFFFFFu; }
  // Pixel (X, Y) of page space (y up) at scale 1 on a 100-point page.
  Argb AtPage(int X, int Y) const { return At(X, 99 - Y); }
  int Count(Argb AColor) const {
    int n = 0;
    for (int y = 0; y < Bitmap.Height(); ++y)
      for (int x = 0; x < Bitmap.Width(); ++x) n += At(x, y) == AColor;
    return n;
  }
  // Antialiased grey pixels count as not white too, so this measures every touched pixel.
  int CountNotWhite() const { return Bitmap.Width() * Bitmap.Height() - Count(0xFFFFFF); }
};

TRendered Render(TkwPDFDocument& ADoc, double AScale = 1, TkwPDFDocumentExport::TCancel ACancel = nullptr) {
  platform::EnsurePaintRuntime();
  TRendered r;
  // Always renders page 0 unrotated; ACancel and the warning list are handed through unchanged.
  TkwPDFDocumentExport::RenderPageAtScale(*ADoc.Pages().Items(0), AScale, TkwPDFRotationAngle::ra0, r.Bitmap,
                                          ACancel, &r.Warnings);
  return r;
}

TRendered RenderContent(const std::string& AContent, const std::string& AResources = "",
                        const std::string& AExtra = "", double AScale = 1) {
  auto doc = MakeDocument(AContent, AResources, AExtra);
  return Render(*doc, AScale);
}

// Shift 16 gives red, 8 green, 0 blue.
int Channel(Argb C, int AShift) { return int((C >> AShift) & 255); }
// Alpha is ignored; 0x7F80FF is near 0x8080FF because each channel differs by at most 1.
bool Near(Argb A, Argb B, int ATolerance = 8) {
  for (int s : {0, 8, 16})
    if (std::abs(Channel(A, s) - Channel(B, s)) > ATolerance) return false;
  return true;
}

constexpr Argb kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

}  // namespace

TEST(RenderingDevice, RectangleFillIsCrispAndExact) {
  // 10..30 x 10..30 in page space: columns 10..29, rows 70..89 of the bitmap.
  TRendered r = RenderContent("1 0 0 rg 10 10 20 20 re f");
  ASSERT_EQ(r.Bitmap.Width(), 100);
  EXPECT_EQ(r.At(10, 70), kRed);
  EXPECT_EQ(r.At(29, 89), kRed);
  EXPECT_EQ(r.At(9, 80), kWhite);
  EXPECT_EQ(r.At(30, 80), kWhite);
  EXPECT_EQ(r.At(20, 69), kWhite);
  EXPECT_EQ(r.At(20, 90), kWhite);
  // A 20 x 20 square covers exactly 400 pixels, and no other pixel may change.
  EXPECT_EQ(r.Count(kRed), 400);
  EXPECT_EQ(r.CountNotWhite(), 400);  // no antialiased fringe
}

TEST(RenderingDevice, ThinShapesStayVisible) {
  struct TCase {
    const char* Content;
    double Scale;
    int MinPixels, MaxPixels;
  } cases[] = {
      {"10 10 0.2 50 re f", 1, 50, 50},            // a 0.2-unit rectangle is one pixel wide
      {"0 w 10 10 m 10 60 l S", 4, 190, 215},       // width 0: one pixel at any zoom
      {"0.01 w 10 10 m 60 60 l S", 2, 90, 400},     // a hairline diagonal
      {"1 J 4 w 50 50 m 50 50 l S", 1, 1, 40},      // a zero-length line shows as a dot
      {"50 50 m 50 50 l S", 1, 1, 4},               // even with butt caps
  };
  // Each case gives a pixel-count range, since strokes at these widths may legitimately round to a
  // few pixels either way.
  for (const TCase& c : cases) {
    TRendered r = RenderContent(c.Content, "", "", c.Scale);
    int n = r.CountNotWhite();
    EXPECT_GE(n, c.MinPixels) << c.Content;
    EXPECT_LE(n, c.MaxPixels) << c.Content;
  }
}

TEST(RenderingDevice, DashesFollowTheirPattern) {
  // [3] alone: 3 on, 3 off along a horizontal line at y = 50.
  TRendered r = RenderContent("2 w [3] 0 d 10 50 m 40 50 l S");
  std::string pattern;
  // '#' is black, '.' is white and '?' is any antialiased shade, so a blurred dash edge shows up
  // in the string. The scan starts at x = 10, where the first dash begins.
  for (int x = 10; x < 28; ++x) pattern += r.AtPage(x, 50) == kBlack ? '#' : r.AtPage(x, 50) == kWhite ? '.' : '?';
  EXPECT_EQ(pattern, "###...###...###...");
  // [0 4] with round caps: separate dots, four units apart.
  TRendered dots = RenderContent("1 J 2 w [0 4] 0 d 10 50 m 40 50 l S");
  // Counts transitions from no ink to ink. Dots every 4 units from x = 10 to 40 give about 8 runs,
  // and at least 7 are required.
  int runs = 0;
  bool in = false;
  for (int x = 5; x < 50; ++x) {
    bool ink = dots.AtPage(x, 50) != kWhite;
    runs += ink && !in;
    in = ink;
  }
  EXPECT_GE(runs, 7);
  // A dash array of zeros is a solid line, not a hang.
  TRendered zeros = RenderContent("2 w [0 0] 0 d 10 50 m 40 50 l S");
  EXPECT_EQ(zeros.AtPage(25, 50), kBlack);
}

TEST(RenderingDevice, ClippingAndFillRules) {
  struct TCase {
    const char* Content;
    int X, Y;
    Argb Expected;
  } cases[] = {
      {"10 10 20 20 re W n 0 0 100 100 re f", 15, 15, kBlack},
      {"10 10 20 20 re W n 0 0 100 100 re f", 50, 50, kWhite},
      {"0 0 0 0 re W n 0 0 100 100 re f", 50, 50, kWhite},            // an empty clip hides everything
      {"q 10 10 20 20 re W n Q 0 0 100 100 re f", 50, 50, kBlack},     // Q ends the clip
      {"Q 0 0 100 100 re f", 50, 50, kBlack},                          // Q without q changes nothing
      {"q 10 10 20 20 re W n Q Q 0 0 100 100 re f", 50, 50, kBlack},
      // Two squares wound the same way: nonzero fills the hole, even-odd leaves it.
      {"10 10 80 80 re 30 30 40 40 re f", 50, 50, kBlack},
      {"10 10 80 80 re 30 30 40 40 re f*", 50, 50, kWhite},
      {"10 10 80 80 re 30 30 40 40 re f*", 20, 20, kBlack},
      // A triangle clip and an even-odd clip.
      {"10 10 m 90 10 l 50 90 l h W n 0 0 100 100 re f", 50, 40, kBlack},
      {"10 10 m 90 10 l 50 90 l h W n 0 0 100 100 re f", 15, 80, kWhite},
      {"10 10 80 80 re 30 30 40 40 re W* n 0 0 100 100 re f", 50, 50, kWhite},
  };
  // Each case samples one page-space point after rendering a fresh document.
  for (const TCase& c : cases) {
    TRendered r = RenderContent(c.Content);
    EXPECT_EQ(r.AtPage(c.X, c.Y), c.Expected) << c.Content;
  }
}

// Expected colours are mixes worked by hand. Half-alpha blue over white gives 127.5 in red and
// green, near 0x80. Multiply of yellow and cyan keeps green only, 0x00FF00. Screen of red and blue
// gives 0xFF00FF. Difference of white and red gives 0x00FFFF.
TEST(RenderingDevice, ConstantAlphaAndBlendModes) {
  std::string states =
      "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> /Mul << /BM /Multiply >> /Scr << /BM /Screen >>"
      " /Lum << /BM /Luminosity >> /Dif << /BM /Difference >> >>";
  struct TCase {
    const char* Content;
    Argb Expected;
  } cases[] = {
      {"/Half gs 0 0 1 rg 0 0 100 100 re f", 0x8080FF},
      {"/Half gs 0 0 1 RG 20 w 0 50 m 100 50 l S", 0x8080FF},
      {"1 1 0 rg 0 0 100 100 re f /Mul gs 0 1 1 rg 0 0 100 100 re f", 0x00FF00},
      {"1 0 0 rg 0 0 100 100 re f /Scr gs 0 0 1 rg 0 0 100 100 re f", 0xFF00FF},
      {"1 0 0 rg 0 0 100 100 re f /Dif gs 1 1 1 rg 0 0 100 100 re f", 0x00FFFF},
      // Luminosity: the backdrop's hue with the source's luminosity (white stays white).
      {"1 0 0 rg 0 0 100 100 re f /Lum gs 1 1 1 rg 0 0 100 100 re f", 0xFFFFFF},
      {"1 0 0 rg 0 0 100 100 re f /Lum gs 0 g 0 0 100 100 re f", 0x000000},
  };
  for (const TCase& c : cases) {
    TRendered r = RenderContent(c.Content, states);
    // Near's default tolerance of 8 absorbs the rounding of 127.5.
    EXPECT_TRUE(Near(r.AtPage(50, 50), c.Expected)) << c.Content << " gives " << std::hex << r.AtPage(50, 50);
  }
}

TEST(RenderingDevice, GroupsComposeAsAWhole) {
  // Two overlapping opaque squares in a group drawn at half alpha: one even tone.
  std::string extra =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
      " /Length @LENGTH >>\nstream\n0 0 1 rg 10 10 50 50 re f 30 30 50 50 re f\nendstream\nendobj\n";
  TRendered r = RenderContent("/Half gs /G Do", "/ExtGState << /Half << /ca 0.5 >> >> /XObject << /G 5 0 R >>", extra);
  // The overlap at (40,40) and the single square at (20,20) must match. If each square were
  // blended separately, the overlap would come out darker.
  EXPECT_TRUE(Near(r.AtPage(40, 40), 0x8080FF)) << std::hex << r.AtPage(40, 40);
  EXPECT_TRUE(Near(r.AtPage(20, 20), 0x8080FF));
  EXPECT_EQ(r.AtPage(5, 5), kWhite);
  // Knockout: inside the group the later half-transparent square replaces the earlier one.
  std::string knockout =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /I true /K true >>"
      " /Resources << /ExtGState << /Half << /ca 0.5 >> >> >> /Length @LENGTH >>\nstream\n"
      "/Half gs 1 0 0 rg 10 10 50 50 re f 0 0 1 rg 30 30 50 50 re f\nendstream\nendobj\n";
  TRendered k = RenderContent("/G Do", "/XObject << /G 5 0 R >>", knockout);
  // The blue square knocks out the red beneath it, so (40,40) is half blue over white. The
  // red-only corner (20,20) is half red over white, 0xFF8080.
  EXPECT_TRUE(Near(k.AtPage(40, 40), 0x8080FF)) << std::hex << k.AtPage(40, 40);
  EXPECT_TRUE(Near(k.AtPage(20, 20), 0xFF8080)) << std::hex << k.AtPage(20, 20);
  // A nested group knocks out only where it paints.
  std::string nested =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /I true /K true >>"
      " /Resources << /XObject << /C 6 0 R >> >> /Length @LENGTH >>\nstream\n"
      "1 0 0 rg 10 10 50 50 re f /C Do\nendstream\nendobj\n"
      "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /I true /K true >>"
      " /Resources << /ExtGState << /Half << /ca 0.5 >> >> >> /Length @LENGTH >>\nstream\n"
      "/Half gs 0 0 1 rg 30 30 50 50 re f\nendstream\nendobj\n";
  TRendered n = RenderContent("/G Do", "/XObject << /G 5 0 R >>", nested);
  // The red fill outside the inner group's painted area stays opaque. At (40,40) the inner group
  // replaces the red, leaving half blue over white.
  EXPECT_EQ(n.AtPage(20, 20), kRed);
  EXPECT_TRUE(Near(n.AtPage(40, 40), 0x8080FF)) << std::hex << n.AtPage(40, 40);
  // A soft mask inside a knockout group is the element's shape: it covers in proportion.
  std::string masked =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /I true /K true >>"
      " /Resources << /ExtGState << /SM << /SMask << /S /Luminosity /G 6 0 R >> >> >> >> /Length @LENGTH >>\nstream\n"
      "1 0 0 rg 10 10 50 50 re f /SM gs 0 0 1 rg 30 30 50 50 re f\nendstream\nendobj\n"
      "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>"
      " /Length @LENGTH >>\nstream\n0.5 g 0 0 100 100 re f\nendstream\nendobj\n";
  TRendered m = RenderContent("/G Do", "/XObject << /G 5 0 R >>", masked);
  // A 0.5 grey luminosity mask halves the blue square's coverage. Half blue over the knocked-out
  // red gives about 0x800080, with a wider tolerance of 12.
  EXPECT_TRUE(Near(m.AtPage(40, 40), 0x800080, 12)) << std::hex << m.AtPage(40, 40);
  // Non-isolated at half alpha: Multiply inside mixes yellow with the blue page beneath
  // (black), which then covers the blue by half; on white it stays yellow, by half.
  std::string open =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
      " /Resources << /ExtGState << /M << /BM /Multiply >> >> >> /Length @LENGTH >>\nstream\n"
      "/M gs 1 1 0 rg 20 20 60 60 re f\nendstream\nendobj\n";
  TRendered o = RenderContent("0 0 1 rg 0 0 50 100 re f /Half gs /G Do",
                              "/ExtGState << /Half << /ca 0.5 >> >> /XObject << /G 5 0 R >>", open);
  // At x = 30 the blue page lies beneath the group. Yellow multiplied by blue is black, and at
  // half alpha over blue this gives 0x000080. At x = 70 multiply over white keeps yellow, which
  // covers white by half to give 0xFFFF80.
  EXPECT_TRUE(Near(o.AtPage(30, 50), 0x000080)) << std::hex << o.AtPage(30, 50);
  EXPECT_TRUE(Near(o.AtPage(70, 50), 0xFFFF80)) << std::hex << o.AtPage(70, 50);
  EXPECT_EQ(o.AtPage(10, 50), kBlue);
  EXPECT_EQ(o.AtPage(90, 50), kWhite);
}

TEST(RenderingDevice, SoftMasks) {
  // Luminosity mask whose group paints the left half white: content shows there only.
  std::string extra =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceRGB >>"
      " /Length @LENGTH >>\nstream\n1 g 0 0 50 100 re f\nendstream\nendobj\n"
      "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
      " /Length @LENGTH >>\nstream\n0 0 1 rg 0 0 50 100 re f\nendstream\nendobj\n"
      "7 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>"
      " /Length @LENGTH >>\nstream\n\nendstream\nendobj\n"
      "8 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 50 100] /Group << /S /Transparency /CS /DeviceGray >>"
      " /Length @LENGTH >>\nstream\n0 g 0 0 50 100 re f\nendstream\nendobj\n";
  // L takes luminosity from a group that is white on the left half and black on the right. A takes
  // alpha from a group that is opaque on the left half only. E is an empty group with a white
  // backdrop colour. N removes any mask. T uses a group with a half-width box and an inverting
  // transfer function.
  std::string states =
      "/ExtGState << /L << /SMask << /S /Luminosity /G 5 0 R >> >> /A << /SMask << /S /Alpha /G 6 0 R >> >>"
      " /E << /SMask << /S /Luminosity /G 7 0 R /BC [1] >> >> /N << /SMask /None >>"
      " /T << /SMask << /S /Luminosity /G 8 0 R /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >> >>";
  struct TCase {
    const char* Content;
    int X;
    Argb Expected;
  } cases[] = {
      {"/L gs 1 0 0 rg 0 0 100 100 re f", 25, kRed},
      {"/L gs 1 0 0 rg 0 0 100 100 re f", 75, kWhite},
      {"/A gs 1 0 0 rg 0 0 100 100 re f", 25, kRed},
      {"/A gs 1 0 0 rg 0 0 100 100 re f", 75, kWhite},
      {"/E gs 1 0 0 rg 0 0 100 100 re f", 75, kRed},  // empty group over a white backdrop colour
      {"/L gs /N gs 1 0 0 rg 0 0 100 100 re f", 75, kRed},
      // An inverting transfer function: inside the group's box black becomes opaque;
      // beyond it the (black) backdrop masks everything, untransferred.
      {"/T gs 1 0 0 rg 0 0 100 100 re f", 25, kRed},
      {"/T gs 1 0 0 rg 0 0 100 100 re f", 75, kWhite},
      {"/L gs 1 0 0 RG 10 w 0 50 m 100 50 l S", 25, kRed},
  };
  // Every case samples row 50 at x = 25 (left half) or x = 75 (right half).
  for (const TCase& c : cases) {
    TRendered r = RenderContent(c.Content, states, extra);
    EXPECT_TRUE(Near(r.AtPage(c.X, 50), c.Expected)) << c.Content << " at " << c.X << ": " << std::hex
                                                     << r.AtPage(c.X, 50);
  }
}

TEST(RenderingDevice, LargeSoftMasksDrawnInBandsMatchDirectDrawing) {
  // At scale 8 the page is 800 x 800 pixels, more than one band of a mask's
  // group: the masked fills must equal the triangle drawn directly, seams
  // between bands included. A mask used a second time is drawn for the whole page.
  const std::string triangle = "0 0 m 100 0 l 0 100 l h f";
  std::string extra =
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>"
      " /Length @LENGTH >>\nstream\n1 g " + triangle + "\nendstream\nendobj\n"
      "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
      " /Length @LENGTH >>\nstream\n0 0 1 rg " + triangle + "\nendstream\nendobj\n";
  std::string states = "/ExtGState << /L << /SMask << /S /Luminosity /G 5 0 R >> >> /A << /SMask << /S /Alpha /G 6 0 R >> >> >>";
  // This is the unmasked reference: the triangle filled black at 800 x 800.
  TRendered direct = RenderContent("0 g " + triangle, "", "", 8);
  // The second and fourth contents split the square into two fills, so the same mask is applied
  // twice.
  for (const char* content : {"/L gs 0 g 0 0 100 100 re f", "/L gs 0 g 0 0 100 50 re f 0 50 100 50 re f",
                              "/A gs 0 g 0 0 100 100 re f", "/A gs 0 g 0 0 100 50 re f 0 50 100 50 re f"}) {
    TRendered masked = RenderContent(content, states, extra, 8);
    ASSERT_EQ(masked.Bitmap.Width(), 800);
    ASSERT_EQ(masked.Bitmap.Height(), 800);
    int differing = 0;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 800; ++x) differing += !Near(masked.At(x, y), direct.At(x, y), 2);
    EXPECT_EQ(differing, 0) << content;
    // Bitmap (100,700) is page (12.5,12.5), inside the triangle. Bitmap (700,100) is page
    // (87.5,87.5), outside it.
    EXPECT_EQ(masked.At(100, 700), kBlack) << content;
    EXPECT_EQ(masked.At(700, 100), kWhite) << content;
  }
}

TEST(RenderingDevice, TextRenderingModes) {
  std::string fonts = "/Font << /F 5 0 R >>";
  std::string extra = "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  // Draws "HH" in 60-point Helvetica at (10,20) with the given Tr mode. Mode 0 fills, 1 strokes, 3
  // is invisible and 7 only adds to the clip.
  auto text = [](int AMode) {
    return "BT /F 60 Tf " + std::to_string(AMode) + " Tr 10 20 Td (HH) Tj ET";
  };
  int filled = RenderContent(text(0), fonts, extra).CountNotWhite();
  EXPECT_GT(filled, 500);
  EXPECT_EQ(RenderContent(text(3), fonts, extra).CountNotWhite(), 0);
  int stroked = RenderContent(text(1), fonts, extra).CountNotWhite();
  EXPECT_GT(stroked, 100);
  // Stroked outlines cover fewer pixels than the filled glyphs.
  EXPECT_LT(stroked, filled);
  // Clip modes paint nothing themselves and limit what follows to the glyphs.
  EXPECT_EQ(RenderContent(text(7), fonts, extra).CountNotWhite(), 0);
  TRendered clipped = RenderContent(text(7) + " 1 0 0 rg 0 0 100 100 re f", fonts, extra);
  // The red fill clipped to the glyphs should cover roughly what filling them did, within 20
  // percent.
  EXPECT_NEAR(clipped.CountNotWhite(), filled, filled / 5);
  // The point (5,90) is above and left of the glyphs, so the clip keeps it white.
  EXPECT_EQ(clipped.AtPage(5, 90), kWhite);
}

TEST(RenderingDevice, Type3GlyphsDrawTheirProcedures) {
  // FontMatrix 0.001 at 20 points turns 1000 glyph units into 20 page units. Box (A) is a 20 x 20
  // square, self (B) shows text in its own font, and pop (C) runs three Q before filling a box.
  std::string extra =
      "5 0 obj << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
      " /CharProcs << /box 6 0 R /self 7 0 R /pop 8 0 R >> /Encoding << /Differences [65 /box 66 /self 67 /pop] >>"
      " /FirstChar 65 /LastChar 67 /Widths [1000 1000 1000] /Resources << /Font << /T 5 0 R >> >> >> endobj\n"
      "6 0 obj << /Length @LENGTH >>\nstream\n1000 0 d0 0 0 1000 1000 re f\nendstream\nendobj\n"
      "7 0 obj << /Length @LENGTH >>\nstream\n1000 0 d0 BT /T 1000 Tf (BA) Tj ET\nendstream\nendobj\n"
      "8 0 obj << /Length @LENGTH >>\nstream\n1000 0 d0 Q Q Q 0 0 1000 1000 re f\nendstream\nendobj\n";
  TRendered r = RenderContent("BT /T 20 Tf 10 10 Td (AA) Tj ET", "/Font << /T 5 0 R >>", extra);
  EXPECT_EQ(r.AtPage(15, 15), kBlack);
  EXPECT_EQ(r.AtPage(35, 15), kBlack);
  EXPECT_EQ(r.AtPage(55, 15), kWhite);
  // "AA" at (10,10) puts two squares side by side, 10..30 and 30..50 by 10..30, which is 800
  // pixels. The point x = 55 lies past them.
  EXPECT_EQ(r.Count(kBlack), 800);
  // Each string moves the text position on past its glyphs, as with any font.
  TRendered twice = RenderContent("BT /T 20 Tf 10 10 Td (A) Tj (A) Tj ET", "/Font << /T 5 0 R >>", extra);
  // The second Tj starts at x = 30 because the first advanced the position by 1000 glyph units, so
  // the same two squares appear.
  EXPECT_EQ(twice.AtPage(35, 15), kBlack);
  EXPECT_EQ(twice.Count(kBlack), 800);
  // A glyph that shows its own font draws nothing more and ends.
  TRendered self = RenderContent("BT /T 20 Tf 10 10 Td (B) Tj ET", "/Font << /T 5 0 R >>", extra);
  EXPECT_EQ(self.CountNotWhite(), 0);
  // A procedure's unmatched Q cannot undo the page's clip.
  TRendered popped =
      RenderContent("q 0 0 50 100 re W n BT /T 20 Tf 10 10 Td (C) Tj ET 0 0 100 100 re f Q", "/Font << /T 5 0 R >>", extra);
  // The page clips to x < 50 before the glyph runs its extra Q. The page's full fill must still
  // stop at the clip.
  EXPECT_EQ(popped.AtPage(75, 50), kWhite);
  EXPECT_EQ(popped.AtPage(25, 50), kBlack);
}

TEST(RenderingDevice, BadInputGivesSanePixels) {
  const char* contents[] = {
      "1000000000000000000000000000000 1000000000000000000000000000000 m -1000000000000000000000000000000 1000000000000000000000000000000 l 0 -1000000000000000000000000000000 l h f",  // a huge triangle covers the page
      "1000000000000000000000000000000 0 0 1000000000000000000000000000000 0 0 cm 0 0 1 1 re f",  // an absurd matrix is ignored
      "0 0 m 50 50 l 1000000000000000000000000000000 1000000000000000000000000000000 l S",  // a far-away stroke
      "10 10 m 50 50 l 90 10 l h f 0 0 0 0 0 0 cm 1 1 m 2 2 l S", // singular matrix
      "[0.0001] 0 d 0 0 m 100 100 l S",                         // a flood of tiny dashes
      "/NoSuchState gs /NoSuchForm Do 0 0 100 100 re f",
      "5 0 obj",
  };
  // For every input, rendering must still produce the full 100 x 100 bitmap.
  for (const char* c : contents) {
    TRendered r = RenderContent(c, "");
    EXPECT_EQ(r.Bitmap.Width(), 100) << c;
  }
  TRendered huge = RenderContent(contents[0]);
  // The huge triangle contains the page centre.
  EXPECT_EQ(huge.AtPage(50, 50), kBlack);
  TRendered far = RenderContent(contents[2]);
  // The first segment, from (0,0) to (50,50), still draws at the default width despite its
  // far-away continuation.
  EXPECT_EQ(far.AtPage(25, 25), kBlack);
}

TEST(RenderingDevice, CancellationStopsDrawing) {
  std::string content;
  // Fifty stripes, each one unit tall at y = 0, 2, ..., 98, would give 5000 dark pixels if all
  // were drawn.
  for (int i = 0; i < 50; ++i) content += "0 " + std::to_string(i * 2) + " 100 1 re f\n";
  auto doc = MakeDocument(content);
  std::atomic<int> asked{0};
  // The seventh query answers true. Fewer than 300 dark pixels means drawing stopped after at most
  // two stripes.
  TRendered r = Render(*doc, 1, [&] { return ++asked > 6; });
  EXPECT_LT(r.CountNotWhite(), 300);
  TRendered before = Render(*doc, 1, [] { return true; });
  // Cancelling on the first query yields no bitmap at all.
  EXPECT_TRUE(before.Bitmap.IsNull());
}

TEST(RenderingDevice, PageWithoutMediaBoxIsLetter) {
  auto doc = MakeDocument("0 0 612 792 re f", "", "", "");
  TRendered r = Render(*doc);
  // Without a MediaBox the page is 612 x 792 points, US Letter, rendered one pixel per point at
  // scale 1. A warning is recorded.
  EXPECT_EQ(r.Bitmap.Width(), 612);
  EXPECT_EQ(r.Bitmap.Height(), 792);
  EXPECT_EQ(r.At(300, 400), kBlack);
  ASSERT_FALSE(r.Warnings.empty());
}

TEST(PageExport, PictureSizes) {
  auto doc = MakeDocument("", "", "", "/MediaBox [0 0 612 792]");
  TkwPDFPage& page = *doc->Pages().Items(0);
  struct TCase {
    double Zoom;
    int FixedWidth;
    TkwPDFRotationAngle Angle;
    int Width, Height;
  } cases[] = {
      {1, 0, TkwPDFRotationAngle::ra0, 816, 1056},
      {1, 0, TkwPDFRotationAngle::raPlus90, 1056, 816},
      {0.1, 0, TkwPDFRotationAngle::ra0, 82, 106},
      {1, 200, TkwPDFRotationAngle::ra0, 200, 258},
  };
  for (const TCase& c : cases) {
    TkwPDFDocumentExport e = c.FixedWidth ? TkwPDFDocumentExport::CreateEx(*doc, c.FixedWidth, c.Angle)
                                          : TkwPDFDocumentExport(*doc, c.Zoom, c.Angle);
    TkwPDFDocumentExport::TGeometry g = e.Geometry(page);
    EXPECT_EQ(g.Width, c.Width) << c.Zoom << " " << c.FixedWidth;
    EXPECT_EQ(g.Height, c.Height) << c.Zoom << " " << c.FixedWidth;
  }
  // Zoom 0.5 gives 408 x 528, and the quarter turn swaps it to 528 x 408.
  platform::Bitmap rotated = TkwPDFDocumentExport::ExportToBitmapByZoomFactor(*doc, 0, 0.5, TkwPDFRotationAngle::raPlus90);
  EXPECT_EQ(rotated.Width(), 528);
  EXPECT_EQ(rotated.Height(), 408);
}

TEST(PageExport, PngFilesAndTiff) {
  auto doc = MakeDocument("1 0 0 rg 0 0 50 50 re f");
  std::string dir = testing::TempDir() + "/pagelark-export-test";
  // Clears files from any earlier run, so the existence check below proves this export wrote them.
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(TkwPDFDocumentExport::ExportToBitmaps(*doc, dir, "Image_", 1, TkwPDFRotationAngle::ra0));
  // Page 0 is written as the prefix followed by the page index.
  EXPECT_TRUE(std::filesystem::exists(dir + "/Image_0.png"));
  std::string tiff = dir + "/all.tiff";
  EXPECT_TRUE(TkwPDFDocumentExport::ExportToTIFF(*doc, tiff, 1, TkwPDFRotationAngle::ra0));
  EXPECT_GT(std::filesystem::file_size(tiff), 100u);
  std::filesystem::remove_all(dir);
}

TEST(RenderingDevice, ParallelPagesMatchSerialOnes) {
  std::string fonts = "/Font << /F 5 0 R >> /ExtGState << /Half << /ca 0.5 >> >>";
  std::string extra = "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> endobj\n";
  auto doc = MakeDocument("BT /F 20 Tf 5 50 Td (Parallel) Tj ET /Half gs 1 0 0 rg 10 10 m 90 30 l 50 90 l f", fonts,
                          extra);
  TRendered serial = Render(*doc);
  std::vector<platform::Bitmap> results(4);
  // Two workers render four copies. Worker 0 takes indices 0 and 2 and worker 1 takes 1 and 3, so
  // each slot of results is written by one thread only.
  platform::RunPaintJobs(2, [&](int AWorker) {
    for (int i = AWorker; i < 4; i += 2)
      TkwPDFDocumentExport::RenderPageAtScale(*doc->Pages().Items(0), 1, TkwPDFRotationAngle::ra0, results[size_t(i)]);
  });
  for (const platform::Bitmap& b : results) {
    ASSERT_FALSE(b.IsNull());
    int differ = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) differ += b.GetPixel(x, y) != serial.Bitmap.GetPixel(x, y);
    EXPECT_EQ(differ, 0);
  }
}
