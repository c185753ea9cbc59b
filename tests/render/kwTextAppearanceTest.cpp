// How text looks on small pages: the colour of Type 3 glyphs that declare
// themselves uncoloured, and the other text fixes of the rendering device.
#include <gtest/gtest.h>

#include <string>

#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFPage.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using platform::Argb;

namespace {

// Renders a one-page document of 100 x 100 points at 72 dpi.
struct TPage {
  platform::Bitmap Bitmap;
  explicit TPage(const std::string& AContent, const std::string& AResources = "", const std::string& AObjects = "",
                 double AScale = 1) {
    std::string file = kwtest::BuildPDF(
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + AResources + " >> >> endobj\n"
        "4 0 obj << /Length @LENGTH >>\nstream\n" + AContent + "\nendstream\nendobj\n" + AObjects);
    TkwPDFDocument doc;
    doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
    platform::EnsurePaintRuntime();
    TkwPDFDocumentExport::RenderPageAtScale(*doc.Pages().Items(0), AScale, TkwPDFRotationAngle::ra0, Bitmap);
  }
  Argb At(int X, int Y) const { return Bitmap.GetPixel(X, Y) & 0xFFFFFFu; }
  // Pixel (X, Y) of page space (y up) at scale 1.
  Argb AtPage(int X, int Y) const { return At(X, 99 - Y); }
  int Count(Argb AColor) const {
    int n = 0;
    for (int y = 0; y < Bitmap.Height(); ++y)
      for (int x = 0; x < Bitmap.Width(); ++x) n += At(x, y) == AColor;
    return n;
  }
};

constexpr Argb kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

}  // namespace

TEST(TextAppearance, Type3GlyphColourComesFromTheTextUnlessTheGlyphIsColoured) {
  // Glyph A is declared with d1 and sets red: the red is ignored. Glyph B is
  // declared with d0 and keeps its own green.
  std::string objects =
      "5 0 obj << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
      " /CharProcs << /shape 6 0 R /coloured 7 0 R >> /Encoding << /Differences [65 /shape /coloured] >>"
      " /FirstChar 65 /LastChar 66 /Widths [1000 1000] >> endobj\n"
      "6 0 obj << /Length @LENGTH >>\nstream\n1000 0 0 0 1000 1000 d1 1 0 0 rg 1 0 0 RG 0 0 1000 1000 re f\n"
      "endstream\nendobj\n"
      "7 0 obj << /Length @LENGTH >>\nstream\n1000 0 d0 0 1 0 rg 0 0 1000 1000 re f\nendstream\nendobj\n";
  TPage page("0 0 1 rg BT /T 20 Tf 10 10 Td (AB) Tj ET 10 60 20 20 re f", "/Font << /T 5 0 R >>", objects);
  EXPECT_EQ(page.AtPage(20, 20), kBlue);
  EXPECT_EQ(page.AtPage(40, 20), kGreen);
  EXPECT_EQ(page.Count(kRed), 0);
  // The page's colour after the text is its own, not the glyph's.
  EXPECT_EQ(page.AtPage(20, 70), kBlue);
  EXPECT_EQ(page.AtPage(60, 20), kWhite);
}

TEST(TextAppearance, SubstituteGlyphsKeepWithinTheWidthsOfTheirFont) {
  // A font without a program whose H is half as wide as the substitute's:
  // the four glyphs stay within their advances instead of running together.
  std::string widths = "/FirstChar 72 /LastChar 72 /Widths [361]";
  auto font = [&](const std::string& AName) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /" + AName + " /Encoding /WinAnsiEncoding " + widths +
           " /FontDescriptor << /Type /FontDescriptor /FontName /" + AName +
           " /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700"
           " /StemV 80 >> >>";
  };
  std::string objects = "5 0 obj " + font("SomeNarrowSans") + " endobj\n";
  TPage page("BT /F 40 Tf 5 20 Td (HHHH) Tj ET", "/Font << /F 5 0 R >>", objects);
  int right = -1, inked = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (page.At(x, y) != kWhite) right = std::max(right, x), ++inked;
  if (inked == 0) GTEST_SKIP() << "no substitute font installed";
  // Four advances of 14.4 points from x = 5 end at 62.8; Helvetica's H would reach past 70.
  EXPECT_LE(right, 64);
  EXPECT_GT(right, 55);
  // Each glyph keeps its two stems apart: above the crossbar, eight stems
  // with white between them.
  int y = 99 - 43, gaps = 0;
  for (int x = 6; x < 63; ++x) gaps += page.At(x, y) == kWhite && page.At(x - 1, y) != kWhite;
  EXPECT_GE(gaps, 7);
}

TEST(TextAppearance, LeadingAdjustmentOfAStringFollowsHorizontalScaling) {
  // With Tz 50, an adjustment of -1000 before the first glyph moves it by half
  // an em of a 20-point font: 10 points, the same as starting 10 points later
  // (and so does the text that follows).
  std::string resources = "/Font << /F 5 0 R >>";
  std::string objects = "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  TPage adjusted("BT /F 20 Tf 50 Tz 10 20 Td [-1000 (H)] TJ (I) Tj ET", resources, objects);
  TPage moved("BT /F 20 Tf 50 Tz 20 20 Td (H) Tj (I) Tj ET", resources, objects);
  ASSERT_GT(100 * 100 - moved.Count(kWhite), 50);
  int differing = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) differing += adjusted.At(x, y) != moved.At(x, y);
  EXPECT_EQ(differing, 0);
}
