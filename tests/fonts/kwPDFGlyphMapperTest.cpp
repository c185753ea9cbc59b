// Mapping Unicode text to the glyphs of a font program: cmap look-up,
// advances, kerning, characters the font lacks.
#include <gtest/gtest.h>

#include "engine/fonts/kwPDFGlyphMapper.h"
#include "fonts/kwFontFileTestSupport.h"
#include "platform/fonts/kwInstalledFonts.h"

using namespace kw;

namespace {

// A kern table (version 0, one horizontal format-0 subtable) of the pairs.
TkwBytes KernTable(const std::vector<std::tuple<uint16_t, uint16_t, int16_t>>& APairs) {
  TkwBytes t;
  kwPutU16(t, 0);
  kwPutU16(t, 1);
  kwPutU16(t, 0);
  kwPutU16(t, uint16_t(14 + 6 * APairs.size()));
  kwPutU16(t, 0x0001);
  kwPutU16(t, uint16_t(APairs.size()));
  for (int i = 0; i < 3; ++i) kwPutU16(t, 0);
  for (auto [l, r, v] : APairs) kwPutU16(t, l), kwPutU16(t, r), kwPutU16(t, uint16_t(v));
  return t;
}

std::vector<int32_t> Indices(const TkwPDFGlyphRun& ARun) {
  std::vector<int32_t> out;
  for (const TkwPDFGlyph& g : ARun.Glyphs()) out.push_back(g.FIndex);
  return out;
}

// The test font: 'A'..'E' are glyphs 1..5, 600 units wide at 1000 units per
// em; A followed by B is kerned by -80 units, B followed by A by +20.
struct TTestFont {
  TkwFontFile File{kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs())};
  TTestFont() { File.AddTable(new TkwFontFileKernTable(KernTable({{1, 2, -80}, {2, 1, 20}}))); }
};

}  // namespace

TEST(GlyphMapper, MapsTextOfAnEmbeddedProgramWithWidthsAndKerning) {
  TTestFont font;
  TkwPDFEmbeddedGlyphMapper mapper(&font.File);
  EXPECT_DOUBLE_EQ(mapper.Factor(), 1.0);
  TkwPDFGlyphMappingResult plain = mapper.MapString(u"ABAC", uint32_t(TkwPDFGlyphMappingFlag::mfNone));
  ASSERT_TRUE(plain.FGlyphRun);
  EXPECT_EQ(plain.FGlyphRun->BytesPerCode(), 2);
  EXPECT_NE(dynamic_cast<TkwPDFCompositeFontGlyphRun2*>(plain.FGlyphRun.get()), nullptr);
  EXPECT_EQ(Indices(*plain.FGlyphRun), (std::vector<int32_t>{1, 2, 1, 3}));
  for (const TkwPDFGlyph& g : plain.FGlyphRun->Glyphs()) {
    EXPECT_DOUBLE_EQ(g.FWidth, 600);
    EXPECT_DOUBLE_EQ(g.FOffset, 0);
  }
  EXPECT_DOUBLE_EQ(plain.FGlyphRun->Width(), 2400);
  EXPECT_EQ(plain.FGlyphRun->TextData(), (TkwBytes{0, 1, 0, 2, 0, 1, 0, 3}));
  EXPECT_EQ(plain.FMapping, (std::map<int32_t, std::u16string>{{1, u"A"}, {2, u"B"}, {3, u"C"}}));

  // Kerning: a tighter pair gets a positive (leftward) offset, a looser one a negative.
  TkwPDFGlyphMappingResult kerned = mapper.MapString(u"ABAC", uint32_t(TkwPDFGlyphMappingFlag::mfUseKerning));
  std::vector<double> offsets;
  for (const TkwPDFGlyph& g : kerned.FGlyphRun->Glyphs()) offsets.push_back(g.FOffset);
  EXPECT_EQ(offsets, (std::vector<double>{0, 80, -20, 0}));
  EXPECT_DOUBLE_EQ(kerned.FGlyphRun->Width(), 2400 - 80 + 20);
}

TEST(GlyphMapper, CharactersTheFontLacksBecomeGlyphZero) {
  TTestFont font;
  TkwPDFFullTrustGlyphMapper mapper(&font.File);
  // 'Z' and a character outside the BMP (a surrogate pair, one glyph) are not in the font.
  TkwPDFGlyphMappingResult r = mapper.MapString(u"AZ\U0001F600B", uint32_t(TkwPDFGlyphMappingFlag::mfUseKerning));
  EXPECT_EQ(Indices(*r.FGlyphRun), (std::vector<int32_t>{1, 0, 0, 2}));
  EXPECT_EQ(r.FMapping.at(0), u"Z");  // the first text seen for glyph 0
  EXPECT_EQ(mapper.GetGlyphIndex('E'), 5);
  EXPECT_EQ(mapper.GetGlyphIndex(0x263A), 0);
  // The cache answers the same the second time.
  EXPECT_EQ(mapper.GetGlyphIndex('E'), 5);
}

TEST(GlyphMapper, RightToLeftTextComesInVisualOrder) {
  TTestFont font;
  TkwPDFEmbeddedGlyphMapper mapper(&font.File);
  TkwPDFGlyphMappingResult r = mapper.MapString(
      u"BAD", TkwPDFGlyphMappingFlag::mfDirectionRightToLeft | TkwPDFGlyphMappingFlag::mfUseKerning);
  EXPECT_EQ(Indices(*r.FGlyphRun), (std::vector<int32_t>{4, 1, 2}));
  EXPECT_DOUBLE_EQ(r.FGlyphRun->Glyphs()[2].FOffset, 80);  // A then B, as drawn
}

TEST(GlyphMapper, SubtablesAreAskedInPriorityOrder) {
  struct TCase {
    uint16_t Platform, Encoding;
    bool Format4, Symbolic;
    int Priority;
  };
  const TCase cases[] = {
      {3, 1, true, false, 0},   {3, 1, false, false, 1},  {3, 0, true, false, 10},  {3, 0, true, true, 0},
      {3, 1, true, true, 10},   {3, 10, false, false, 21}, {2, 1, true, false, 100}, {0, 3, true, false, 220},
      {1, 0, false, false, 211},
  };
  for (const TCase& c : cases) {
    TkwPDFRef<TkwFontFileCMapCustomFormatRecord> table;
    if (c.Format4)
      table = TkwFontFileCMapSegmentMappingRecord::CreateDefault(c.Encoding);
    else
      table = kwMake<TkwFontFileCMapByteEncodingRecord>(c.Platform, c.Encoding);
    table->FPlatformId = c.Platform;
    table->FEncodingId = c.Encoding;
    EXPECT_EQ(TkwPDFFullTrustGlyphMapper::CMapTablePriority(*table, c.Symbolic), c.Priority)
        << c.Platform << "/" << c.Encoding;
  }
}

TEST(GlyphMapper, MapsTextOfAnInstalledSystemFont) {
  auto face = platform::InstalledFonts::Match("DejaVu Sans");
  if (!face || !face->FamilyMatched) GTEST_SKIP() << "DejaVu Sans is not installed";
  std::vector<uint8_t> data = platform::InstalledFonts::ReadFaceData(*face);
  ASSERT_FALSE(data.empty());
  TkwFontFile file(TkwBytes(data.begin(), data.end()));
  TkwPDFEmbeddedGlyphMapper mapper(&file);
  EXPECT_DOUBLE_EQ(mapper.Factor(), 1000.0 / file.HeadTable()->FUnitsPerEm);
  TkwPDFGlyphMappingResult r = mapper.MapString(u"AV\u00e9\u4e2d", uint32_t(TkwPDFGlyphMappingFlag::mfUseKerning));
  const TkwPDFGlyphList& glyphs = r.FGlyphRun->Glyphs();
  ASSERT_EQ(glyphs.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(glyphs[i].FIndex, 0) << i;
    EXPECT_DOUBLE_EQ(glyphs[i].FWidth, file.GetCharacterWidth(glyphs[i].FIndex));
    EXPECT_GT(glyphs[i].FWidth, 300);
  }
  EXPECT_EQ(glyphs[3].FIndex, 0);  // no CJK in this family
  EXPECT_EQ(file.CMapTable()->MapCode('A'), uint32_t(glyphs[0].FIndex));
  if (file.KernTable()) {
    int16_t kern = file.KernTable()->GetKerning(uint16_t(glyphs[0].FIndex), uint16_t(glyphs[1].FIndex));
    EXPECT_DOUBLE_EQ(glyphs[1].FOffset, -kern * mapper.Factor());
  }
}
