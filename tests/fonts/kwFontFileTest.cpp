// sfnt files: table directory, tables, repairs, writing and subsetting.
#include <gtest/gtest.h>

#include <random>

#include "engine/fonts/kwFontFileHelper.h"
#include "kwFontFileTestSupport.h"

using namespace kw;
using namespace kwtest;

namespace {

// Tests that need an installed font skip when ReadBytes gives no data for this path.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint32_t U32At(const TkwBytes& AData, size_t AOffset) { return TkwFontDataReader(AData).U32(AOffset); }

// Table tag to (offset, length) from a written file's directory.
std::map<std::string, std::pair<uint32_t, uint32_t>> Directory(const TkwBytes& AData) {
  // numTables is at offset 4 and the records start at 12, 16 bytes each: tag, checksum, offset,
  // length.
  std::map<std::string, std::pair<uint32_t, uint32_t>> out;
  TkwFontDataReader r(AData);
  for (size_t i = 0; i < r.U16(4); ++i) {
    size_t p = 12 + 16 * i;
    out[std::string(AData.begin() + p, AData.begin() + p + 4)] = {r.U32(p + 8), r.U32(p + 12)};
  }
  return out;
}

}  // namespace

TEST(FontFile, ReadsTheTablesOfABuiltFont) {
  TkwBytes data = BuildTrueTypeFont(StandardTestGlyphs());
  TkwFontFile file(data);
  ASSERT_TRUE(file.HeadTable() && file.HheaTable() && file.MaxpTable() && file.HmtxTable() && file.CMapTable() &&
              file.LocaTable() && file.GlyphTable() && file.PostTable() && file.OS2Table());
  EXPECT_TRUE(file.IsTrueTypeFont());
  EXPECT_EQ(file.HeadTable()->FUnitsPerEm, 1000);
  EXPECT_EQ(file.HheaTable()->FAscender, 800);
  EXPECT_EQ(file.GlyphCount(), 6);
  EXPECT_DOUBLE_EQ(file.GetCharacterWidth(2), 600);
  // Glyph 6 is past the last index of a six-glyph font, so its width is 0.
  EXPECT_DOUBLE_EQ(file.GetCharacterWidth(6), 0);
  EXPECT_EQ(file.CMapTable()->MapCode('C'), 3u);
  EXPECT_EQ(file.GlyphTable()->FGlyphs.at(3).Components, (std::vector<uint16_t>{1, 2}));
  // Glyph 0 gets no entry in FGlyphs.
  EXPECT_EQ(file.GlyphTable()->FGlyphs.count(0), 0u);
  EXPECT_FALSE(file.GlyphTable()->NeedWrite());
  EXPECT_GT(FreeTypeGlyphCount(data), 0);
}

TEST(FontFile, WritesTheDirectoryWithSearchFieldsAndChecksums) {
  TkwBytes data = BuildTrueTypeFont(StandardTestGlyphs());
  TkwFontFile file(data);
  TkwBytes out = file.GetData();
  TkwFontDataReader r(out);
  ASSERT_EQ(r.U16(4), 9);
  // With 9 tables, searchRange is 16 * 8 = 128, entrySelector is log2 8 = 3 and rangeShift is 9 *
  // 16 - 128 = 16.
  EXPECT_EQ(r.U16(6), 128);
  EXPECT_EQ(r.U16(8), 3);
  EXPECT_EQ(r.U16(10), 16);
  std::string previous;
  for (size_t i = 0; i < 9; ++i) {
    size_t p = 12 + 16 * i;
    std::string tag(out.begin() + p, out.begin() + p + 4);
    // Records must be sorted by tag, and every table must start on a 4-byte boundary.
    EXPECT_LT(previous, tag);
    previous = tag;
    uint32_t offset = r.U32(p + 8), length = r.U32(p + 12);
    EXPECT_EQ(offset % 4, 0u) << tag;
    uint32_t sum = 0;
    // Sums 32-bit words over the length rounded up to 4, so the zero padding after each table
    // counts toward its checksum.
    for (uint32_t k = 0; k < ((length + 3) & ~3u); k += 4) sum += U32At(out, offset + k);
    EXPECT_EQ(sum, r.U32(p + 4)) << tag;
  }
  EXPECT_EQ(FreeTypeGlyphCount(out), 6);
}

TEST(FontFile, SkipsRecordsOutsideTheFileAndBitmapLocations) {
  TkwBytes data = BuildTrueTypeFont(StandardTestGlyphs());
  // Turn the post record into an EBLC record and the OS/2 record into one
  // that runs past the end.
  TkwFontDataReader r(data);
  for (size_t i = 0; i < r.U16(4); ++i) {
    size_t p = 12 + 16 * i;
    std::string tag(data.begin() + p, data.begin() + p + 4);
    // EBLC locates bitmap glyphs; the test expects the file to drop that record, as it drops the
    // OS/2 record that runs past the end.
    if (tag == "post") std::copy_n("EBLC", 4, data.begin() + p);
    if (tag == "OS/2") kwSetU32(data, p + 12, uint32_t(data.size()));
  }
  TkwFontFile file(data);
  EXPECT_EQ(file.Table("EBLC"), nullptr);
  EXPECT_EQ(file.OS2Table(), nullptr);
  auto written = Directory(file.GetData());
  EXPECT_EQ(written.count("EBLC") + written.count("OS/2"), 0u);
  // Nine tables minus the two dropped ones leaves seven.
  EXPECT_EQ(written.size(), 7u);
}

TEST(FontFile, GlyfRecordOfLengthZeroReadsToTheEnd) {
  TkwBytes data = BuildTrueTypeFont(StandardTestGlyphs());
  auto dir = Directory(data);
  // Move glyf to the end of the file so that "the rest" is exactly the table.
  auto [offset, length] = dir["glyf"];
  TkwBytes glyf(data.begin() + offset, data.begin() + offset + length);
  TkwFontDataReader r(data);
  for (size_t i = 0; i < r.U16(4); ++i) {
    size_t p = 12 + 16 * i;
    if (std::string(data.begin() + p, data.begin() + p + 4) == "glyf") {
      // Points the record at the copy appended below; length 0 must then be read as "up to the end
      // of the file".
      kwSetU32(data, p + 8, uint32_t(data.size()));
      kwSetU32(data, p + 12, 0);
    }
  }
  kwPutBytes(data, glyf);
  TkwFontFile file(data);
  ASSERT_NE(file.GlyphTable(), nullptr);
  EXPECT_EQ(file.GlyphTable()->RawData(), glyf);
  // Six glyphs, without the entry-less glyph 0, give five.
  EXPECT_EQ(file.GlyphTable()->FGlyphs.size(), 5u);
}

TEST(FontFile, RepairsUnsortedAndBrokenGlyphLocations) {
  auto glyphs = StandardTestGlyphs();
  glyphs[3] = TkwBytes{0, 1, 0, 0};  // shorter than a glyph header: dropped
  glyphs[4][10] = 0xFF;                // end point beyond the data: invalid, dropped
  glyphs[4][11] = 0xFF;
  TkwFontFile file(BuildTrueTypeFont(glyphs));
  ASSERT_NE(file.GlyphTable(), nullptr);
  // Dropped glyphs mark the glyf table for writing. After a rewrite, reading again finds nothing
  // left to repair.
  EXPECT_TRUE(file.GlyphTable()->NeedWrite());
  EXPECT_EQ(file.GlyphTable()->FGlyphs.count(4), 0u);
  EXPECT_EQ(file.GlyphTable()->FGlyphs.count(5), 0u);
  EXPECT_EQ(file.GlyphTable()->FGlyphs.count(3), 1u);
  TkwBytes out = file.GetData();
  TkwFontFile again(out);
  EXPECT_EQ(again.GlyphTable()->FGlyphs.size(), 3u);
  EXPECT_FALSE(again.GlyphTable()->NeedWrite());
  EXPECT_EQ(FreeTypeGlyphCount(out), 6);
}

TEST(FontFile, SubsetKeepsIndicesAndCompositeComponents) {
  TkwFontFile file(BuildTrueTypeFont(StandardTestGlyphs()));
  // Maps glyph to code. Glyph 3 is a composite of 1 and 2 (see above), so those must be kept
  // without being asked for, while glyph 4 is left out.
  auto subset = file.CreateSubset({{3, 0}, {5, 0}});
  EXPECT_EQ(subset->DataType(), 1);
  TkwFontFile parsed(subset->Data());
  // Kept glyphs stay at their indices, so the count remains 6; cmap and OS/2 are not carried into
  // the subset.
  EXPECT_EQ(parsed.GlyphCount(), 6);
  EXPECT_EQ(parsed.CMapTable(), nullptr);
  EXPECT_EQ(parsed.OS2Table(), nullptr);
  auto* glyf = parsed.GlyphTable();
  ASSERT_NE(glyf, nullptr);
  for (int g : {1, 2, 3, 5}) {
    ASSERT_EQ(glyf->FGlyphs.count(g), 1u) << g;
    EXPECT_EQ(glyf->FGlyphs.at(g).Data, file.GlyphTable()->FGlyphs.at(g).Data) << g;
  }
  EXPECT_EQ(glyf->FGlyphs.count(4), 0u);
  EXPECT_EQ(FreeTypeGlyphCount(subset->Data()), 6);
}

TEST(FontFile, SubsetOfAnInstalledFontLoads) {
  TkwBytes data = ReadBytes(kDejaVu);
  if (data.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  TkwFontFile file(data);
  ASSERT_NE(file.CMapTable(), nullptr);
  std::map<uint16_t, uint16_t> mapping;
  // A range-for over the string literal includes its terminating zero, so code 0 is mapped too.
  // emplace keeps the first character for a glyph that several characters share.
  for (char16_t c : u"Hello, wörld ÅǺ") mapping.emplace(uint16_t(file.CMapTable()->MapCode(c)), c);
  auto subset = file.CreateSubset(mapping);
  // Only a handful of glyphs survive, so the subset must be less than a quarter of the full file.
  EXPECT_LT(subset->Data().size(), data.size() / 4);
  TkwFontFile parsed(subset->Data());
  EXPECT_EQ(parsed.GlyphCount(), file.GlyphCount());
  for (auto [glyph, c] : mapping) {
    if (file.GlyphTable()->FGlyphs.count(glyph)) {
      EXPECT_EQ(parsed.GlyphTable()->FGlyphs.at(glyph).Data, file.GlyphTable()->FGlyphs.at(glyph).Data);
    }
  }
  EXPECT_EQ(FreeTypeGlyphCount(subset->Data()), file.GlyphCount());
}

TEST(FontFile, NamesPostNamesAndMetrics) {
  TkwBytes data = ReadBytes(kDejaVu);
  if (data.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  TkwFontFile file(data);
  EXPECT_EQ(file.NameTable()->FamilyName(), u"DejaVu Sans");
  EXPECT_EQ(file.NameTable()->PostScriptName(), u"DejaVuSans");
  int a = file.PostTable()->FindGlyph("A");
  EXPECT_EQ(uint32_t(a), file.CMapTable()->MapCode('A'));
  auto metrics = file.GetFontMetrics();
  EXPECT_TRUE(metrics.HasMetrics);
  EXPECT_GT(metrics.Ascent, 0.7);
  EXPECT_GE(metrics.LineSpacing, metrics.Ascent + metrics.Descent);
  EXPECT_LT(metrics.FEmBBox[0], 0);

  // Windows metrics (no typographic flag) on the built font: ascent 900,
  // descent 250, gap from hhea: 100 + 800 + 200 - 1150 = -50, so none.
  TkwFontFile built(BuildTrueTypeFont(StandardTestGlyphs()));
  auto m = built.GetFontMetrics();
  EXPECT_DOUBLE_EQ(m.Ascent, 0.9);
  EXPECT_DOUBLE_EQ(m.Descent, 0.25);
  EXPECT_DOUBLE_EQ(m.LineSpacing, 1.15);
  // Setting bit 7 (USE_TYPO_METRICS) makes the metrics come from the typographic ascender and line
  // gap instead.
  built.OS2Table()->FSelection = 0x80;
  m = built.GetFontMetrics();
  EXPECT_DOUBLE_EQ(m.Ascent, 0.75);
  EXPECT_DOUBLE_EQ(m.LineSpacing, 1.05);
}

TEST(FontFile, PreparedForRegistrationDrawsByGlyphIndexUnderTheUniqueName) {
  TkwFontFile file(BuildTrueTypeFont(StandardTestGlyphs()));
  // Zero hhea values must not reach the output; the written font has an ascender of 1.
  file.HheaTable()->FAscender = 0;
  file.HheaTable()->FDescender = 0;
  std::array<double, 4> box{0, -50, 1000, 1950};
  // The cmap is replaced so that no character maps to a glyph (drawing goes by glyph index), and
  // the unique name is written as name id 6, platform 3, encoding 1, language 1033.
  TkwBytes out = TkwFontFileHelper::PrepareForRegistration(file, "ABCDEF+KwUnique", false, &box);
  TkwFontFile again(out);
  EXPECT_EQ(again.CMapTable()->MapCode('A'), 0u);
  EXPECT_EQ(again.CMapTable()->FCMapTables.size(), 1u);
  EXPECT_EQ(again.NameTable()->FindName(3, 1, 1033, 6), u"ABCDEF+KwUnique");
  EXPECT_EQ(again.HheaTable()->FAscender, 1);
  EXPECT_EQ(again.OS2Table()->WinAscent(), 975);  // 1000 / 2000 * 1950 raises 900
  EXPECT_EQ(again.OS2Table()->WinDescent(), 250);  // 1000 / 2000 * 50 leaves 250
  EXPECT_EQ(FreeTypeGlyphCount(out), 6);
}

TEST(FontFile, HostileBytesNeverCrash) {
  TkwBytes data = BuildTrueTypeFont(StandardTestGlyphs());
  // A fixed seed makes every run damage the same bytes.
  std::mt19937 random(7);
  // Whatever survives is written back within the size of what was read
  // (plus a rebuilt table directory and padding).
  const size_t bound = 2 * data.size() + 4096;
  int written = 0;
  for (int round = 0; round < 400; ++round) {
    TkwBytes bad = data;
    // Odd rounds also cut the file short at a random length.
    if (round % 2)
      bad.resize(random() % data.size());
    for (int k = 0; k < 8; ++k) bad[random() % bad.size()] = uint8_t(random());
    try {
      TkwFontFile file(bad);
      EXPECT_LE(file.GetData().size(), bound) << round;
      auto subset = file.CreateSubset({{1, 0}, {3, 0}});
      if (subset) {
        EXPECT_LE(subset->Data().size(), bound) << round;
      }
      if (file.CMapTable()) file.CMapTable()->MapCode('A');
      file.GetFontMetrics();
      ++written;
    } catch (const EkwPDFException&) {
    }
  }
  // Eight damaged bytes leave most whole fonts readable.
  EXPECT_GT(written, 100);
}

TEST(FontFile, SimpleFontMappingThroughTheCMap) {
  // A one-character glyph name stands for its own code; every other name has no Unicode value.
  auto unicodeOf = [](const std::string& AName, uint16_t& AValue) {
    if (AName.size() != 1) return false;
    AValue = uint16_t(AName[0]);
    return true;
  };
  TkwGlyphNameArray names;
  names['A'] = "A";
  names['B'] = "B";
  // 'Z' is named .notdef, so every case must leave it at glyph 0.
  names['Z'] = ".notdef";
  struct Case {
    const char* Name;
    uint16_t Encoding;
    std::map<uint16_t, uint16_t> Pairs;
    bool Symbolic;
    uint16_t ExpectedA, ExpectedB;
  } cases[] = {
      // Only (3,0), not symbolic: the first subtable is asked for the code.
      {"(3,0) by code", 0, {{'A', 1}, {'B', 2}}, false, 1, 2},
      // Symbolic (3,0) fonts often map the byte moved to 0xF000.
      {"(3,0) symbolic", 0, {{0xF041, 4}, {0xF042, 5}}, true, 4, 5},
      // (3,1): the Unicode value of the glyph name.
      {"(3,1) by name", 1, {{'A', 3}, {'B', 1}}, false, 3, 1},
  };
  for (const auto& c : cases) {
    TkwFontFile file(BuildTrueTypeFont(StandardTestGlyphs()));
    // Leaves only one segment-mapping subtable with the case's encoding id.
    file.CMapTable()->Clear();
    file.CMapTable()->Add(TkwFontFileCMapSegmentMappingRecord::CreateFromPairs(c.Encoding, c.Pairs).get());
    auto mapping = TkwFontFileHelper::GetSimpleMapping(file, names, c.Symbolic, unicodeOf);
    EXPECT_EQ(mapping.Glyphs['A'], c.ExpectedA) << c.Name;
    EXPECT_EQ(mapping.Glyphs['B'], c.ExpectedB) << c.Name;
    EXPECT_EQ(mapping.Glyphs['Z'], 0) << c.Name;
  }
  // Without any cmap the code is the glyph index.
  TkwFontFile bare(BuildTrueTypeFont(StandardTestGlyphs()));
  bare.RemoveTable("cmap");
  EXPECT_EQ(TkwFontFileHelper::GetSimpleMapping(bare, names, false, unicodeOf).Glyphs['B'], 'B');
}
