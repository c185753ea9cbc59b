// Colour spaces to RGB, against values worked out by hand from the
// definitions of the families.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFIndexedColorSpace.h"

using namespace kw;

namespace {

TkwPDFBaseRef ParseObject(const std::string& AText) {
  TkwBytes bytes(AText.begin(), AText.end());
  TkwPDFStructureParser parser(nullptr, bytes);
  return parser.ReadObject();
}

TkwPDFColorSpaceRef Space(const std::string& AText) {
  TkwPDFBaseRef object = ParseObject(AText);
  return TkwPDFColorSpaceFactory::CreateColorSpace(nullptr, object.get());
}

// An array whose element AIndex is a stream with the given dictionary and data.
TkwPDFColorSpaceRef SpaceWithStream(const std::string& AFamily, const std::string& ADictionary,
                                    const std::string& AData, const std::string& ATail = {}) {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  array->AddName(AFamily);
  TkwPDFBaseRef dictionary = ParseObject(ADictionary);
  array->Add(new TkwPDFStream(TkwBytes(AData.begin(), AData.end()), kwAsDictionary(dictionary.get())));
  if (!ATail.empty()) {
    TkwPDFBaseRef tail = ParseObject("[" + ATail + "]");
    for (const auto& e : kwAsArray(tail.get())->Elements()) array->Add(e.get());
  }
  return TkwPDFColorSpaceFactory::CreateColorSpace(nullptr, array.get());
}

void ExpectRGB(const TkwPDFCustomColorSpace& ASpace, const std::vector<double>& AComponents, double R, double G,
               double B, double ATolerance = 1e-3) {
  TkwPDFARGBColor c = ASpace.ToARGB(AComponents);
  EXPECT_NEAR(c.FRed, R, ATolerance) << ASpace.GetTypeName();
  EXPECT_NEAR(c.FGreen, G, ATolerance) << ASpace.GetTypeName();
  EXPECT_NEAR(c.FBlue, B, ATolerance) << ASpace.GetTypeName();
}

}  // namespace

TEST(DeviceColorSpaces, ConvertAndClamp) {
  struct Case {
    std::string Space;
    std::vector<double> Components;
    double R, G, B;
  } cases[] = {
      {"/DeviceGray", {0.5}, 0.5, 0.5, 0.5},
      {"/G", {2}, 1, 1, 1},
      {"/DeviceRGB", {1, 0, 0.25}, 1, 0, 0.25},
      {"/RGB", {-1, 0.5, 3}, 0, 0.5, 1},
      // Corners of the 16-corner CMYK table hit exactly.
      {"/DeviceCMYK", {0, 0, 0, 0}, 1, 1, 1},
      {"/CMYK", {0, 0, 0, 1}, 0.1373, 0.1216, 0.1255},
      {"/DeviceCMYK", {1, 0, 0, 0}, 0, 0.6784, 0.9373},
      {"/DeviceCMYK", {1, 1, 1, 1}, 0, 0, 0},
      // Half cyan: the average of the white and cyan corners.
      {"/DeviceCMYK", {0.5, 0, 0, 0}, 0.5, 0.8392, 0.96865},
      // C = K = 0.5: a quarter each of white, cyan, black (0.1373 0.1216 0.1255) and
      // cyan+black (0 0.0588 0.1412), worked out by hand.
      {"/DeviceCMYK", {0.5, 0, 0, 0.5}, 0.284325, 0.4647, 0.551},
  };
  for (const auto& c : cases) {
    TkwPDFColorSpaceRef s = Space(c.Space);
    ASSERT_TRUE(s) << c.Space;
    ExpectRGB(*s, c.Components, c.R, c.G, c.B);
  }
}

TEST(DeviceColorSpaces, CMYKBytes) {
  uint8_t rgb[3];
  // 0 0 0 1 k paints (35, 31, 32) after rounding; an image pixel with K = 255 is black.
  TkwPDFARGBColor black = TkwPDFARGBColor::CreateFromCMYK(0, 0, 0, 1);
  EXPECT_EQ(kwConvertToByte(black.FRed * 255), 35);
  EXPECT_EQ(kwConvertToByte(black.FGreen * 255), 31);
  EXPECT_EQ(kwConvertToByte(black.FBlue * 255), 32);
  TkwPDFARGBColor::ConvertToBytes(0, 0, 0, 255, rgb);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
  TkwPDFARGBColor::ConvertToBytes(0, 0, 0, 0, rgb);
  EXPECT_EQ(rgb[0], 255);
  TkwPDFARGBColor::ConvertToBytes(255, 0, 0, 0, rgb);  // cyan corner (0, 0.6784, 0.9373) × 255, truncated
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[1], 172);
  EXPECT_EQ(rgb[2], 239);
}

TEST(CIEBasedColorSpaces, CalGrayCalRGBLab) {
  // CalGray, gamma 1, no black point: 0.5 gives (116 × 0.5^(1/3) − 16) / 100.
  TkwPDFColorSpaceRef gray = Space("[/CalGray <</WhitePoint [0.9505 1 1.089]>>]");
  ASSERT_TRUE(gray);
  double level = (116 * std::cbrt(0.5) - 16) / 100;
  ExpectRGB(*gray, {0.5}, level, level, level, 1e-9);
  EXPECT_NEAR(level, 0.7607, 1e-4);

  // CalRGB with the identity matrix: (1, 1, 1) is XYZ (1, 1, 1), which the
  // D65 matrix makes linear (1.2048, 0.9484, 0.9087); through the sRGB curve
  // (and clamped) that is (1, 0.97697, 0.95874).
  TkwPDFColorSpaceRef rgb = Space("[/CalRGB <</WhitePoint [0.9505 1 1.089]>>]");
  ASSERT_TRUE(rgb);
  ExpectRGB(*rgb, {1, 1, 1}, 1, 0.97697, 0.95874, 1e-4);
  ExpectRGB(*rgb, {0, 0, 0}, 0, 0, 0, 1e-9);
  // With a matrix: X = 0.5 XA, Y = 0.5 YA, Z = 0.5 ZA for (0.5, 0, 0).
  TkwPDFColorSpaceRef matrix =
      Space("[/CalRGB <</WhitePoint [0.9505 1 1.089] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>]");
  // Linear sRGB red scaled by 0.5 is (0.5, 0, 0) up to the rounding of the matrices: 0.5 → 0.7354 after the curve.
  ExpectRGB(*matrix, {0.5, 0, 0}, 0.7354, 0, 0, 0.01);

  // Lab: L = 100, a = b = 0 at the D65 white point is X = 0.9505, Y = 1, Z = 1.089: white.
  TkwPDFColorSpaceRef lab = Space("[/Lab <</WhitePoint [0.9505 1 1.089]>>]");
  ASSERT_TRUE(lab);
  ExpectRGB(*lab, {100, 0, 0}, 1, 1, 1, 0.01);
  ExpectRGB(*lab, {0, 0, 0}, 0, 0, 0, 0.01);
  // A Range of [-128 127] maps a* = 127 onto 100, the same as a* = 100 in the default range.
  TkwPDFColorSpaceRef wide = Space("[/Lab <</WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127]>>]");
  TkwPDFARGBColor a = wide->ToARGB({50, 127, -128});
  TkwPDFARGBColor b = lab->ToARGB({50, 100, -100});
  EXPECT_NEAR(a.FRed, b.FRed, 1e-9);
  EXPECT_NEAR(a.FBlue, b.FBlue, 1e-9);
  EXPECT_EQ(wide->CreateDefaultDecodeArray(8)[1].FMin, -128);
}

TEST(CIEBasedColorSpaces, MalformedDictionariesAbort) {
  const char* bad[] = {"[/CalGray <</WhitePoint [0.9505 0.5 1.089]>>]", "[/CalRGB <<>>]", "[/CalGray]",
                       "[/Lab <</WhitePoint [0.9505 1 1.089] /Range [10 -10 0 1]>>]"};
  for (const char* text : bad) EXPECT_THROW(Space(text), EkwPDFAbortException) << text;
}

TEST(IndexedColorSpace, LooksUpPaletteEntries) {
  TkwPDFColorSpaceRef s = Space("[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]");
  ASSERT_TRUE(s);
  ExpectRGB(*s, {0}, 1, 0, 0);
  ExpectRGB(*s, {1.4}, 0, 1, 0);
  ExpectRGB(*s, {9}, 0, 0, 1);  // clamped into the table
  EXPECT_EQ(s->CreateDefaultDecodeArray(4)[0].FMax, 15);
  uint8_t source[3] = {0, 2, 1}, rgb[9];
  s->TransformScanline(source, 3, rgb);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 9), (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 0, 255, 0}));
}

TEST(IndexedColorSpace, HivalIsClampedAndShortTablesPadded) {
  TkwPDFColorSpaceRef s = Space("[/I /RGB 300 <FFFFFF>]");
  auto* indexed = dynamic_cast<TkwPDFIndexedColorSpace*>(s.get());
  ASSERT_TRUE(indexed);
  EXPECT_EQ(indexed->MaxIndex(), 255);
  EXPECT_EQ(indexed->LookupTable().size(), 256u * 3);
  ExpectRGB(*s, {0}, 1, 1, 1);
  ExpectRGB(*s, {200}, 0, 0, 0);
}

TEST(ICCBasedColorSpace, UsesTheAlternateOrADefault) {
  TkwPDFColorSpaceRef cmyk = SpaceWithStream("ICCBased", "<</N 4>>", "profile");
  ASSERT_TRUE(cmyk);
  EXPECT_EQ(cmyk->ComponentCount(), 4);
  ExpectRGB(*cmyk, {0, 0, 0, 1}, 0.1373, 0.1216, 0.1255);
  // N 2: the alternate is DeviceRGB, the two components pass through, and paint black.
  TkwPDFColorSpaceRef two = SpaceWithStream("ICCBased", "<</N 2>>", "profile");
  EXPECT_EQ(two->Transform(std::vector<double>{0.3, 0.6}).size(), 2u);
  ExpectRGB(*two, {0.3, 0.6}, 0, 0, 0);
  TkwPDFColorSpaceRef ranged = SpaceWithStream("ICCBased", "<</N 1 /Range [1 0] /Alternate /DeviceGray>>", "p");
  EXPECT_EQ(ranged->CreateDefaultDecodeArray(8)[0].FMax, 1);
  EXPECT_THROW(SpaceWithStream("ICCBased", "<</N 3 /Range [0 1]>>", "p"), EkwPDFAbortException);
  EXPECT_THROW(SpaceWithStream("ICCBased", "<</N 100000>>", "p"), EkwPDFAbortException);
}

TEST(SpecialColorSpaces, SeparationAndDeviceNThroughTheirTints) {
  TkwPDFColorSpaceRef separation =
      Space("[/Separation /Spot /DeviceCMYK <</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1>>]");
  ASSERT_TRUE(separation);
  ExpectRGB(*separation, {1}, 0, 0.6784, 0.9373);
  ExpectRGB(*separation, {0}, 1, 1, 1);

  TkwPDFColorSpaceRef deviceN = Space(
      "[/DeviceN [/A /B] /DeviceRGB <</FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]>>]");
  // A calculator tint needs data: without it the space still reads, and evaluation fails.
  ASSERT_TRUE(deviceN);
  EXPECT_EQ(deviceN->ComponentCount(), 2);

  // The tint's output count must match the alternate.
  EXPECT_THROW(Space("[/Separation /S /DeviceRGB <</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>]"),
               EkwPDFAbortException);
  // A type 0 tint of 12 bits cannot be read, so the space is not made.
  EXPECT_THROW(SpaceWithStream("Separation", "<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12>>",
                               "abc"),
               EkwPDFAbortException);
}

TEST(PatternColorSpace, UnderlyingSpace) {
  TkwPDFColorSpaceRef plain = Space("/Pattern");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ComponentCount(), 3);
  TkwPDFColorSpaceRef uncoloured = Space("[/Pattern /DeviceGray]");
  EXPECT_EQ(uncoloured->ComponentCount(), 1);
  ExpectRGB(*uncoloured, {0.25}, 0.25, 0.25, 0.25);
}

TEST(ColorSpaceFactory, UnknownAndNestedDefinitions) {
  EXPECT_FALSE(Space("/Nonsense"));
  EXPECT_FALSE(Space("[/Nonsense 1]"));
  EXPECT_FALSE(Space("12"));
  // Nesting beyond the bound is refused rather than recursing.
  std::string nested = "/DeviceRGB";
  for (int i = 0; i < 20; ++i) nested = "[/Pattern " + nested + "]";
  EXPECT_THROW(Space(nested), EkwPDFAbortException);
}
