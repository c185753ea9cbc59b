// Shadings and patterns on small pages with known pixels: every shading type
// through `sh`, extends, boxes and backgrounds, tiling patterns of both paint
// types, shading patterns, and bad input that must paint a defined result.
#include <gtest/gtest.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFPage.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using platform::Argb;

namespace {

// A page of 100 x 100 points at scale 1: the content with the resources
// given, and object 5 (AObject) for them to refer to.
struct TPage {
  platform::Bitmap Bitmap;
  std::vector<std::string> Warnings;

  // The pixel whose square starts at (X, Y) of page space (y up).
  Argb At(int X, int Y) const { return Bitmap.GetPixel(X, 99 - Y) & 0xFFFFFFu; }
  int Painted() const {
    int n = 0;
    for (int y = 0; y < Bitmap.Height(); ++y)
      for (int x = 0; x < Bitmap.Width(); ++x) n += (Bitmap.GetPixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    return n;
  }
  bool Warned(const std::string& AText) const {
    for (const std::string& w : Warnings)
      if (w.find(AText) != std::string::npos) return true;
    return false;
  }
};

TPage Paint(const std::string& AContent, const std::string& AResources, const std::string& AObject = "") {
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >> endobj\n"
                     "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + AResources +
                     " >> >> endobj\n"
                     "4 0 obj << /Length @LENGTH >>\nstream\n" + AContent + "\nendstream\nendobj\n" + AObject;
  std::string file = kwtest::BuildPDF(body);
  TkwPDFDocument doc;
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  platform::EnsurePaintRuntime();
  TPage page;
  TkwPDFDocumentExport::RenderPageAtScale(*doc.Pages().Items(0), 1, TkwPDFRotationAngle::ra0, page.Bitmap, nullptr,
                                          &page.Warnings);
  for (const TkwPDFWarning& w : doc.Warnings().Items()) page.Warnings.push_back(w.Message);
  return page;
}

// `sh` of a shading dictionary given inline.
TPage PaintShading(const std::string& AShading) { return Paint("/Sh0 sh", "/Shading << /Sh0 " + AShading + " >>"); }

// A mesh shading stream (object 5) with hex data, painted by `sh`.
TPage PaintMesh(const std::string& AKeys, const std::string& AHex) {
  return Paint("/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
               "5 0 obj << " + AKeys + " /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\n" + AHex +
                   ">\nendstream\nendobj\n");
}

// A tiling pattern (object 5) filling the page.
TPage PaintTiling(const std::string& AKeys, const std::string& ACell, const std::string& AColor = "/Pattern cs /P0 scn",
                  const std::string& AResources = "") {
  return Paint(AColor + " 0 0 100 100 re f", "/Pattern << /P0 5 0 R >> " + AResources,
               std::string("5 0 obj << /PatternType 1 /TilingType 1 ") +
                   (AKeys.find("/Resources") == std::string::npos ? "/Resources << >> " : "") + AKeys +
                   " /Length @LENGTH >>\nstream\n" + ACell + "\nendstream\nendobj\n");
}

int Channel(Argb C, int AShift) { return int((C >> AShift) & 255); }
::testing::AssertionResult Near(Argb AActual, Argb AExpected, int ATolerance = 10) {
  for (int s : {0, 8, 16})
    if (std::abs(Channel(AActual, s) - Channel(AExpected, s)) > ATolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << AActual << " is not near 0x" << std::hex << AExpected;
  return ::testing::AssertionSuccess();
}

constexpr Argb kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

const char* kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

struct TProbe {
  int X, Y;
  Argb Color;
};

void ExpectProbes(const TPage& APage, std::initializer_list<TProbe> AProbes, const std::string& ACase) {
  for (const TProbe& p : AProbes) EXPECT_TRUE(Near(APage.At(p.X, p.Y), p.Color)) << ACase << " at " << p.X << "," << p.Y;
}

}  // namespace

TEST(Shadings, AxialAndRadialWithAndWithoutExtend) {
  const std::string axial = std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 80 0] ") + kRedToBlue;
  const std::string radial = std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] ") + kRedToBlue;
  struct TCase {
    std::string Shading;
    std::initializer_list<TProbe> Probes;
  } cases[] = {
      // 61 samples from x = 20 to 80; nothing beyond the ends.
      {axial + " >>", {{10, 50, kWhite}, {20, 50, kRed}, {50, 10, 0x800080}, {79, 90, kBlue}, {90, 50, kWhite}}},
      {axial + " /Extend [true true] >>", {{0, 50, kRed}, {10, 50, kRed}, {50, 50, 0x800080}, {99, 50, kBlue}}},
      {axial + " /Extend [false true] >>", {{10, 50, kWhite}, {95, 50, kBlue}}},
      // A domain other than [0 1] is what the function sees.
      {std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 80 0] /Domain [0.5 1] ") + kRedToBlue +
           " >>",
       {{20, 50, 0x800080}, {79, 50, kBlue}}},
      {radial + " >>", {{50, 50, kRed}, {70, 50, 0x800080}, {50, 89, kBlue}, {95, 50, kWhite}, {5, 5, kWhite}}},
      {radial + " /Extend [false true] >>", {{50, 50, kRed}, {95, 50, kBlue}, {2, 2, kBlue}}},
      // A cone from a point: outside it, extended at the large end only.
      {std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [20 50 0 60 50 30] /Extend [false false] ") +
           kRedToBlue + " >>",
       {{60, 50, 0x6B0094}, {88, 50, kBlue}, {10, 50, kWhite}, {20, 90, kWhite}}},
  };
  for (const TCase& c : cases) ExpectProbes(PaintShading(c.Shading), c.Probes, c.Shading);
}

TEST(Shadings, SeveralFunctionsGiveOneComponentEach) {
  TPage page = PaintShading(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >> ] >>");
  ExpectProbes(page, {{0, 50, 0x00FF80}, {50, 50, 0x808080}, {99, 50, 0xFF0080}}, "three functions");
}

TEST(Shadings, BoundingBoxLimitsShAndBackgroundIsForPatternsOnly) {
  std::string shading = std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 80 0] /BBox [30 30 70 70] "
                                    "/Background [0 1 0] ") + kRedToBlue + " >>";
  // sh paints the shading inside its box and nothing else (no background).
  TPage sh = PaintShading(shading);
  ExpectProbes(sh, {{25, 50, kWhite}, {50, 50, 0x800080}, {50, 75, kWhite}}, "sh");
  EXPECT_EQ(sh.Painted(), 40 * 40);
  // As a pattern the background fills the box where the shading does not reach.
  TPage pattern = Paint("/Pattern cs /P0 scn 0 0 100 100 re f", "/Pattern << /P0 << /PatternType 2 /Shading " +
                                                                       shading + " >> >>");
  ExpectProbes(pattern, {{25, 50, kWhite}, {50, 50, 0x800080}, {50, 75, kWhite}}, "pattern");
  TPage background = Paint("/Pattern cs /P0 scn 0 0 100 100 re f",
                           std::string("/Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace "
                                       "/DeviceRGB /Coords [20 0 80 0] /Background [0 1 0] ") + kRedToBlue + " >> >> >>");
  ExpectProbes(background, {{10, 50, kGreen}, {50, 50, 0x800080}, {90, 50, kGreen}}, "background");
}

TEST(Shadings, ShadingPatternFillsInPatternSpace) {
  // The pattern matrix scales the axis to 40..160: the page shows its first half.
  TPage page = Paint("2 0 0 2 0 0 cm /Pattern cs /P0 scn 0 0 50 50 re f",
                     std::string("/Pattern << /P0 << /PatternType 2 /Matrix [2 0 0 2 0 0] /Shading << /ShadingType 2 "
                                 "/ColorSpace /DeviceRGB /Coords [20 0 80 0] ") + kRedToBlue + " >> >> >>");
  // Pattern space is the page's, whatever the CTM at the fill.
  ExpectProbes(page, {{20, 50, kWhite}, {40, 50, kRed}, {99, 50, 0x800080}}, "matrix");
}

TEST(Shadings, FunctionBased) {
  std::string fn = "/Function << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length @LENGTH >>\nstream\n{ 0 }\nendstream";
  auto shading = [&](const std::string& ADomain) {
    return Paint("/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
                 "5 0 obj << /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [100 0 0 100 0 0] " + ADomain +
                     " /Function 6 0 R >> endobj\n6 0 obj << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] "
                     "/Length @LENGTH >>\nstream\n{ 0 }\nendstream\nendobj\n");
  };
  // (x, y) of the domain is red and green.
  ExpectProbes(shading(""), {{25, 75, 0x41C100}, {75, 25, 0xC14100}, {0, 0, 0x000000}}, "whole domain");
  // Outside a smaller domain nothing is painted.
  ExpectProbes(shading("/Domain [0 0.5 0 1]"), {{25, 75, 0x41C100}, {75, 50, kWhite}}, "half domain");
}

TEST(Shadings, GouraudTriangleMeshes) {
  const std::string freeForm = "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                               "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]";
  // (10, 10) red, (90, 10) green, (10, 90) blue.
  const std::string triangle = "000A0AFF0000 005A0A00FF00 000A5A0000FF";
  TPage one = PaintMesh(freeForm, triangle);
  ExpectProbes(one, {{11, 11, kRed}, {87, 11, kGreen}, {11, 87, kBlue}, {36, 36, 0x555555}, {80, 80, kWhite}},
               "one triangle");
  // Flag 1 continues along the edge (b, c): a white corner at (90, 90).
  TPage two = PaintMesh(freeForm, triangle + " 015A5AFFFFFF");
  ExpectProbes(two, {{11, 11, kRed}, {88, 88, kWhite}, {70, 70, 0x83C1C1}}, "flag 1");
  EXPECT_GT(two.Painted(), one.Painted() + 2500);
  // A vertex cut short paints what came before it and is reported.
  TPage cut = PaintMesh(freeForm, triangle + " 015A5A");
  EXPECT_EQ(cut.Painted(), one.Painted());
  EXPECT_TRUE(cut.Warned("truncated"));

  // A lattice of two rows of two: black on the left, white on the right.
  TPage lattice = PaintMesh("/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                            "/VerticesPerRow 2 /Decode [0 255 0 255 0 1]",
                            "0A0A00 5A0AFF 0A5A00 5A5AFF");
  ExpectProbes(lattice, {{10, 50, 0x040404}, {50, 50, 0x808080}, {50, 12, 0x808080}, {5, 50, kWhite}}, "lattice");
}

TEST(Shadings, CoonsAndTensorPatches) {
  // A square patch 10..90 with straight edges: c00 red at (10, 10), c03 green at
  // (10, 90), c33 blue at (90, 90), c30 white at (90, 10).
  const std::string boundary = "000A0A 0A250A3F0A5A 255A3F5A5A5A 5A3F5A255A0A 3F0A250A";
  const std::string colors = "FF0000 00FF00 0000FF FFFFFF";
  const std::string keys = "/ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                           "/Decode [0 255 0 255 0 1 0 1 0 1]";
  for (const std::string& kind : {std::string("6"), std::string("7")}) {
    std::string inner = kind == "7" ? " 2525 253F 3F3F 3F25 " : " ";
    TPage page = PaintMesh("/ShadingType " + kind + " " + keys, boundary + inner + colors);
    ExpectProbes(page,
                 {{10, 10, kRed}, {10, 89, kGreen}, {89, 89, kBlue}, {89, 10, kWhite}, {50, 50, 0x808080},
                  {5, 50, kWhite}},
                 "type " + kind);
    EXPECT_NEAR(page.Painted(), 80 * 80, 200) << kind;
  }
  // With a function the corners carry t.
  TPage parametric = PaintMesh(std::string("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                                           "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1] ") + kRedToBlue,
                               boundary + " 00 00 FF FF");
  ExpectProbes(parametric, {{11, 50, kRed}, {88, 50, kBlue}, {50, 50, 0x800080}}, "with a function");
}

TEST(Patterns, TilingCellsInBothPaintTypes) {
  const std::string cell = "0 0 5 5 re f";
  struct TCase {
    std::string Name, Keys, Cell, Color, Resources;
    std::initializer_list<TProbe> Probes;
  } cases[] = {
      {"coloured", "/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10", "1 0 0 rg " + cell, "/Pattern cs /P0 scn", "",
       {{2, 2, kRed}, {7, 7, kWhite}, {12, 2, kRed}, {52, 42, kRed}, {97, 97, kWhite}}},
      // Uncoloured: the cell's own colour is ignored; the colour comes with scn.
      {"uncoloured", "/PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10", "1 0 0 rg " + cell, "/CS0 cs 0 0 1 /P0 scn",
       "/ColorSpace << /CS0 [/Pattern /DeviceRGB] >>", {{2, 2, kBlue}, {7, 7, kWhite}, {62, 82, kBlue}}},
      {"matrix", "/PaintType 1 /Matrix [2 0 0 2 0 0] /BBox [0 0 10 10] /XStep 10 /YStep 10", "1 0 0 rg " + cell,
       "/Pattern cs /P0 scn", "", {{7, 7, kRed}, {12, 12, kWhite}, {27, 7, kRed}}},
      // A step larger than the box leaves gaps; content beyond the box is cut.
      {"gaps", "/PaintType 1 /BBox [0 0 5 5] /XStep 20 /YStep 20", "1 0 0 rg 0 0 10 10 re f", "/Pattern cs /P0 scn", "",
       {{2, 2, kRed}, {7, 2, kWhite}, {12, 2, kWhite}, {22, 22, kRed}}},
      // Content that reaches over the cell's edge shows in the next cell.
      {"overlap", "/PaintType 1 /BBox [0 0 20 10] /XStep 10 /YStep 10", "1 0 0 rg 8 0 4 10 re f",
       "/Pattern cs /P0 scn", "", {{9, 5, kRed}, {11, 5, kRed}, {13, 5, kWhite}, {21, 5, kRed}, {5, 5, kWhite}}},
      // Steps far beyond any tile bitmap: the cells that meet the page are drawn one by one.
      {"enormous step", "/PaintType 1 /BBox [0 0 10 10] /XStep 1000000000 /YStep 1000000000", "1 0 0 rg " + cell,
       "/Pattern cs /P0 scn", "", {{0, 0, kRed}, {4, 4, kRed}, {6, 6, kWhite}, {12, 2, kWhite}, {50, 50, kWhite}}},
      {"one row of cells", "/PaintType 1 /BBox [0 0 10 10] /XStep 20 /YStep 1000000000", "1 0 0 rg " + cell,
       "/Pattern cs /P0 scn", "", {{2, 2, kRed}, {22, 2, kRed}, {82, 2, kRed}, {12, 2, kWhite}, {2, 22, kWhite}}},
      {"enormous step, shifted", "/PaintType 1 /Matrix [1 0 0 1 -15 30] /BBox [0 0 10 10] /XStep 20 /YStep 1000000000",
       "1 0 0 rg 0 0 10 10 re f", "/Pattern cs /P0 scn", "",
       {{7, 32, kRed}, {2, 32, kWhite}, {27, 37, kRed}, {22, 32, kWhite}, {7, 42, kWhite}, {7, 2, kWhite}}},
      {"enormous step, uncoloured", "/PaintType 2 /BBox [0 0 10 10] /XStep 1000000000 /YStep 1000000000",
       "1 0 0 rg " + cell, "/CS0 cs 0 0 1 /P0 scn", "/ColorSpace << /CS0 [/Pattern /DeviceRGB] >>",
       {{2, 2, kBlue}, {7, 7, kWhite}}},
  };
  for (const TCase& c : cases) ExpectProbes(PaintTiling(c.Keys, c.Cell, c.Color, c.Resources), c.Probes, c.Name);
}

TEST(Patterns, HatchingWithAFractionalStepStaysDark) {
  // One-unit bars every 3.3 units: the tile bitmap is 3 pixels wide and is
  // placed 10 % larger. Resampled smoothly, the bars would fade to grey.
  TPage page = PaintTiling("/PaintType 2 /BBox [0 0 3.3 3.3] /XStep 3.3 /YStep 3.3", "0 0 1 3.3 re f",
                           "/CS0 cs 0 0 0 /P0 scn", "/ColorSpace << /CS0 [/Pattern /DeviceRGB] >>");
  int bars = 0, dark = 0;
  bool inBar = false;
  for (int x = 0; x < 99; ++x) {
    bool isDark = Channel(page.At(x, 50), 8) < 64;
    dark += isDark;
    bars += isDark && !inBar;
    inBar = isDark;
  }
  EXPECT_GE(bars, 28);
  EXPECT_LE(dark, 45);  // bars, not a grey wash
}

TEST(Patterns, TextAndStrokesTakeThePattern) {
  const std::string pattern = "5 0 obj << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                              "/YStep 10 /Resources << >> /Length @LENGTH >>\nstream\n1 0 0 rg 0 0 10 5 re f\n"
                              "endstream\nendobj\n";
  TPage stroke = Paint("/Pattern CS /P0 SCN 6 w 0 0 m 100 0 l S 0 52 m 100 52 l S", "/Pattern << /P0 5 0 R >>", pattern);
  // The strokes show the red lower half of each cell they cross.
  ExpectProbes(stroke, {{50, 1, kRed}, {50, 51, kRed}, {50, 49, kWhite}, {50, 56, kWhite}, {50, 70, kWhite}}, "stroke");
  TPage text = Paint("/Pattern cs /P0 scn BT /F1 60 Tf 10 20 Td (H) Tj ET",
                     "/Pattern << /P0 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>",
                     pattern);
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += Near(text.At(x, y), kRed) ? 1 : 0;
  // The glyph is painted where the cells are red: its lower halves.
  EXPECT_GT(red, 200);
  EXPECT_GT(text.Painted(), red);
  // Stroked text takes the stroking pattern.
  TPage outline = Paint("/Pattern CS /P0 SCN 2 w BT 1 Tr /F1 60 Tf 10 20 Td (H) Tj ET",
                        "/Pattern << /P0 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>",
                        pattern);
  int outlineRed = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) outlineRed += Near(outline.At(x, y), kRed) ? 1 : 0;
  EXPECT_GT(outlineRed, 50);
  EXPECT_FALSE(Near(outline.At(17, 22), kRed));  // the stroke only: inside the stem stays unpainted
  // A stencil mask takes the fill pattern: a 2 x 2 mask (opaque top-left and bottom-right) on 0..40.
  TPage stencil = Paint("/Pattern cs /P0 scn q 40 0 0 40 0 0 cm BI /W 2 /H 2 /IM true /BPC 1 /D [1 0] ID \x80\x40 EI Q",
                        "/Pattern << /P0 5 0 R >>", pattern);
  ExpectProbes(stencil, {{2, 22, kRed}, {2, 27, kWhite}, {22, 2, kRed}, {2, 2, kWhite}, {22, 22, kWhite}, {50, 2, kWhite}},
               "stencil");
  // The left stem: red in a lower half of a cell, unpainted in an upper half.
  EXPECT_EQ(text.At(17, 22), kRed);
  EXPECT_EQ(text.At(17, 27), kWhite);
}

TEST(ShadingsAndPatterns, BadInputPaintsADefinedResult) {
  const std::string axialStart = "<< /ShadingType 2 /ColorSpace /DeviceRGB ";
  struct TCase {
    const char* Name;
    std::function<TPage()> Paint;
    int MaxPainted;
  } cases[] = {
      {"two outputs into RGB",
       [&] { return PaintShading(axialStart + "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >> >>"); }, 0},
      {"two functions into RGB",
       [&] { return PaintShading(axialStart + "/Coords [0 0 100 0] /Function [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>] >>"); }, 0},
      {"no function", [&] { return PaintShading(axialStart + "/Coords [0 0 100 0] >>"); }, 0},
      {"odd Domain", [&] { return PaintShading(axialStart + "/Coords [0 0 100 0] /Domain [0] " + kRedToBlue + " >>"); }, 0},
      {"short Coords", [&] { return PaintShading(axialStart + "/Coords [0 0 100] /Extend [true true] " + kRedToBlue + " >>"); }, 0},
      {"zero radii",
       [&] { return PaintShading("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 60 60 0] /Extend [true true] " + std::string(kRedToBlue) + " >>"); }, 0},
      {"function-based with a short Domain",
       [&] { return PaintShading("<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >>"); }, 0},
      {"absurd row length",
       [&] { return PaintMesh("/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 2000000000 /Decode [0 255 0 255 0 1]", "0A0A00 5A0AFF 0A5A00 5A5AFF"); }, 0},
      {"bad coordinate size",
       [&] { return PaintMesh("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 7 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]", "000A0A00 005A0AFF 000A5A00"); }, 0},
      {"short Decode",
       [&] { return PaintMesh("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]", "000A0AFF0000 005A0A00FF00 000A5A0000FF"); }, 0},
      {"patch cut short",
       [&] { return PaintMesh("/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]", "000A0A0A250A3F0A5A"); }, 0},
      {"zero step", [&] { return PaintTiling("/PaintType 1 /BBox [0 0 10 10] /XStep 0 /YStep 10", "0 0 5 5 re f"); }, 0},
      {"empty cell", [&] { return PaintTiling("/PaintType 1 /BBox [0 0 0 0] /XStep 10 /YStep 10", "0 0 5 5 re f"); }, 0},
      {"a step beyond the page", [&] { return PaintTiling("/PaintType 1 /BBox [0 0 10 10] /XStep 1000 /YStep 1000", "0 0 5 5 re f"); }, 25},
      {"tiny step", [&] { return PaintTiling("/PaintType 1 /BBox [0 0 10 10] /XStep 0.001 /YStep 0.001", "0 0 5 5 re f"); }, 10000},
      {"a cell painted with its own pattern",
       [&] { return PaintTiling("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << /Pattern << /P0 5 0 R >> >>", "/Pattern cs /P0 scn 0 0 5 5 re f 0 g 5 5 5 5 re f"); }, 2500},
      {"a pattern colour without a pattern", [&] { return Paint("/Pattern cs /P9 scn 0 0 100 100 re f", ""); }, 0},
  };
  for (const TCase& c : cases) {
    TPage page = c.Paint();
    EXPECT_LE(page.Painted(), c.MaxPainted) << c.Name;
  }
}
