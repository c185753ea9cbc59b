// cmap subtables of every format, the table's look-up and its repair.
#include <gtest/gtest.h>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwFontDataReader.h"

using namespace kw;

namespace {

// A cmap table holding one subtable (3, AEncoding) with the given bytes.
TkwBytes OneSubtable(const TkwBytes& ASubtable, uint16_t APlatform = 3, uint16_t AEncoding = 1) {
  // Header version 0 and one encoding record. Its offset of 12 equals the 4 header bytes plus the
  // 8 record bytes, so the subtable follows directly.
  TkwBytes out;
  kwPutU16(out, 0);
  kwPutU16(out, 1);
  kwPutU16(out, APlatform);
  kwPutU16(out, AEncoding);
  kwPutU32(out, 12);
  kwPutBytes(out, ASubtable);
  return out;
}

TkwBytes Format0(std::map<uint8_t, uint8_t> AGlyphs) {
  TkwBytes t;
  // Length 262 is 6 header bytes plus 256 one-byte glyph ids. Codes that are missing from AGlyphs
  // get glyph 0.
  kwPutU16(t, 0), kwPutU16(t, 262), kwPutU16(t, 0);
  for (int c = 0; c < 256; ++c) kwPutU8(t, AGlyphs.count(uint8_t(c)) ? AGlyphs[uint8_t(c)] : 0);
  return t;
}

// Format 2: byte 0x81 starts two-byte codes 0x8140-0x8142 -> glyphs 10.. (delta 5);
// single bytes 0x20-0x22 -> glyphs 1-3.
TkwBytes Format2() {
  TkwBytes t;
  kwPutU16(t, 2), kwPutU16(t, 0), kwPutU16(t, 0);
  // Writes the format, a length patched below and the language, then 256 subHeaderKeys. The key 8
  // for 0x81 is subheader 1 times 8 bytes; every other byte uses subheader 0, which makes it a
  // one-byte code.
  for (int i = 0; i < 256; ++i) kwPutU16(t, i == 0x81 ? 8 : 0);
  // subheader 0: first 0x20, count 3, delta 0, range offset -> array[0]
  // subheader 1: first 0x40, count 3, delta 5, range offset -> array[3]
  kwPutU16(t, 0x20), kwPutU16(t, 3), kwPutU16(t, 0), kwPutU16(t, 2 + 8);
  kwPutU16(t, 0x40), kwPutU16(t, 3), kwPutU16(t, 5), kwPutU16(t, 2 + 6);
  // Subheader 1 reads 5, 6, 7 and adds delta 5, so 0x8140-0x8142 give glyphs 10-12.
  for (uint16_t g : {1, 2, 3, 5, 6, 7}) kwPutU16(t, g);
  kwSetU16(t, 2, uint16_t(t.size()));
  return t;
}

TkwBytes Format6(uint16_t AFirst, std::vector<uint16_t> AGlyphs) {
  TkwBytes t;
  // Length is 10 header bytes (format, length, language, firstCode, entryCount) plus 2 bytes per
  // glyph.
  kwPutU16(t, 6), kwPutU16(t, uint16_t(10 + 2 * AGlyphs.size())), kwPutU16(t, 0), kwPutU16(t, AFirst);
  kwPutU16(t, uint16_t(AGlyphs.size()));
  for (uint16_t g : AGlyphs) kwPutU16(t, g);
  return t;
}

TkwBytes Groups(uint16_t AFormat, const std::vector<std::array<uint32_t, 3>>& AGroups) {
  TkwBytes t;
  // Writes a 16-bit format, a reserved field, a 32-bit length patched below and a language. Format
  // 8 adds an 8192-byte bitmap, all zeros here, before the group count; each group is start code,
  // end code and glyph. In format 13 every code of a group gets the same glyph.
  kwPutU16(t, AFormat), kwPutU16(t, 0), kwPutU32(t, 0), kwPutU32(t, 0);
  if (AFormat == 8) t.insert(t.end(), 8192, 0);
  kwPutU32(t, uint32_t(AGroups.size()));
  for (const auto& g : AGroups) kwPutU32(t, g[0]), kwPutU32(t, g[1]), kwPutU32(t, g[2]);
  kwSetU32(t, 4, uint32_t(t.size()));
  return t;
}

TkwBytes Format10(uint32_t AFirst, std::vector<uint16_t> AGlyphs) {
  TkwBytes t;
  // The 20-byte header holds format, reserved, length, language, startCharCode and numChars.
  kwPutU16(t, 10), kwPutU16(t, 0), kwPutU32(t, uint32_t(20 + 2 * AGlyphs.size())), kwPutU32(t, 0);
  kwPutU32(t, AFirst), kwPutU32(t, uint32_t(AGlyphs.size()));
  for (uint16_t g : AGlyphs) kwPutU16(t, g);
  return t;
}

// Format 4 with segments 'a'-'c' by delta (glyphs 1-3), 'x'-'y' through
// the glyph array (glyphs 9 and 0), and the final segment.
TkwBytes Format4() {
  TkwBytes t;
  // Three segments: segCountX2 is 6, searchRange is 2 * 2^floor(log2 3) = 4, entrySelector is 1
  // and rangeShift is 6 - 4 = 2. The length at offset 2 is patched at the end.
  kwPutU16(t, 4), kwPutU16(t, 0), kwPutU16(t, 0), kwPutU16(t, 6), kwPutU16(t, 4), kwPutU16(t, 1), kwPutU16(t, 2);
  for (int v : {int('c'), int('y'), 0xFFFF}) kwPutU16(t, v);
  // reservedPad between the endCode and startCode arrays.
  kwPutU16(t, 0);
  for (int v : {int('a'), int('x'), 0xFFFF}) kwPutU16(t, v);
  // idDelta 1 - 'a' makes 'a' glyph 1. For the final segment, 0xFFFF + 1 wraps to glyph 0.
  for (uint16_t v : {uint16_t(1 - 'a'), uint16_t(0), uint16_t(1)}) kwPutU16(t, v);
  // Only the middle segment uses the glyph array. Its idRangeOffset of 4 skips its own field and
  // the last one, so it points at entry 0: 'x' gives 9 and 'y' gives 0.
  for (uint16_t v : {0, 4, 0}) kwPutU16(t, v);
  for (uint16_t v : {9, 0}) kwPutU16(t, v);
  kwSetU16(t, 2, uint16_t(t.size()));
  return t;
}

// Format 14: selector U+FE00 with a default range 0x4E00-0x4E01 and a
// non-default mapping 0x4E02 -> glyph 77.
TkwBytes Format14() {
  TkwBytes t;
  // The length is a 32-bit field at offset 2, patched below; one variation selector record
  // follows.
  kwPutU16(t, 14), kwPutU32(t, 0), kwPutU32(t, 1);
  // The selector is 24 bits (a zero byte, then 0xFE00). The default table starts at 21, which is
  // 10 header bytes plus the 11-byte record; the non-default table starts at 29, which is 21 +
  // 4-byte count + 4-byte range.
  kwPutU8(t, 0x00), kwPutU16(t, 0xFE00), kwPutU32(t, 21), kwPutU32(t, 29);
  // A range of 24-bit start 0x4E00 with additionalCount 1 covers 0x4E00-0x4E01.
  kwPutU32(t, 1), kwPutU8(t, 0), kwPutU16(t, 0x4E00), kwPutU8(t, 1);
  kwPutU32(t, 1), kwPutU8(t, 0), kwPutU16(t, 0x4E02), kwPutU16(t, 77);
  kwSetU32(t, 2, uint32_t(t.size()));
  return t;
}

}  // namespace

TEST(FontFileCMap, EveryFormatMapsAsSpecified) {
  struct Case {
    const char* Name;
    TkwBytes Subtable;
    std::vector<std::pair<uint32_t, uint32_t>> Expected;  // code -> glyph
  };
  // Each case also checks codes just outside the mapped ones, which must give glyph 0. Format 12
  // lists its groups out of order, and format 14 maps no plain code.
  const Case cases[] = {
      {"format 0", Format0({{'A', 3}, {255, 9}}), {{'A', 3}, {255, 9}, {'B', 0}, {300, 0}}},
      {"format 2", Format2(), {{0x20, 1}, {0x22, 3}, {0x23, 0}, {0x8140, 10}, {0x8142, 12}, {0x8143, 0}, {0x8240, 0}}},
      {"format 4", Format4(), {{'a', 1}, {'c', 3}, {'d', 0}, {'x', 9}, {'y', 0}, {0xFFFF, 0}}},
      {"format 6", Format6(0x30, {4, 5, 6}), {{0x2F, 0}, {0x30, 4}, {0x32, 6}, {0x33, 0}}},
      {"format 8", Groups(8, {{0x10000, 0x10002, 20}}), {{0x10000, 20}, {0x10002, 22}, {0x10003, 0}}},
      {"format 10", Format10(0x10400, {7, 8}), {{0x10400, 7}, {0x10401, 8}, {0x10402, 0}}},
      {"format 12", Groups(12, {{0x1F600, 0x1F602, 30}, {'A', 'C', 2}}), {{'B', 3}, {0x1F601, 31}, {0x1F603, 0}}},
      {"format 13", Groups(13, {{0x4E00, 0x9FFF, 5}}), {{0x4E00, 5}, {0x9FFF, 5}, {0xA000, 0}}},
      {"format 14", Format14(), {{0x4E00, 0}}},
  };
  for (const auto& c : cases) {
    TkwFontFileCMapTable table(OneSubtable(c.Subtable));
    ASSERT_EQ(table.FCMapTables.size(), 1u) << c.Name;
    for (auto [code, glyph] : c.Expected) EXPECT_EQ(table.FCMapTables[0]->MapCode(code), glyph) << c.Name << " " << code;
    // Writing gives back a subtable that maps the same.
    table.MarkForWrite();
    TkwFontFileCMapTable again(table.Data());
    ASSERT_EQ(again.FCMapTables.size(), 1u) << c.Name;
    for (auto [code, glyph] : c.Expected) EXPECT_EQ(again.FCMapTables[0]->MapCode(code), glyph) << c.Name << " again";
  }
  // The same format-14 subtable under the Unicode variation record (0, 5).
  TkwFontFileCMapTable variations(OneSubtable(Format14(), 0, 5));
  auto* uvs = dynamic_cast<TkwFontFileCMapUnicodeVariationSequenciesRecord*>(variations.FCMapTables[0].get());
  ASSERT_NE(uvs, nullptr);
  // The test expects -1 for a code in the default range, the glyph for a non-default mapping, and
  // 0 when the selector has no record.
  EXPECT_EQ(uvs->MapVariation(0x4E01, 0xFE00), -1);
  EXPECT_EQ(uvs->MapVariation(0x4E02, 0xFE00), 77);
  EXPECT_EQ(uvs->MapVariation(0x4E02, 0xFE01), 0);
}

TEST(FontFileCMap, SubtablesThatDoNotFitAreLeftOut) {
  TkwBytes groups = Groups(12, {{'A', 'C', 2}});
  // The group count sits at offset 12, after format (2), reserved (2), length (4) and language
  // (4); 0x10000000 groups of 12 bytes each are far more than the data hold.
  kwSetU32(groups, 12, 0x10000000);  // group count far beyond the data
  TkwFontFileCMapTable table(OneSubtable(groups));
  EXPECT_TRUE(table.FCMapTables.empty());
  TkwBytes format4 = Format4();
  // 20 bytes keep the 14-byte header and the three endCodes but nothing after them.
  format4.resize(20);
  TkwFontFileCMapTable cut(OneSubtable(format4));
  EXPECT_TRUE(cut.FCMapTables.empty());
  // A table with no subtables maps every code to glyph 0.
  EXPECT_EQ(cut.MapCode('a'), 0u);
}

TEST(FontFileCMap, TableLookupTakesTheFirstNonZeroGlyph) {
  TkwBytes data;
  kwPutU16(data, 0), kwPutU16(data, 2);
  TkwBytes a = Format6('A', {0, 0}), b = Format0({{'A', 7}, {'B', 8}});
  // The header is 4 bytes and there are two 8-byte records, so the first subtable starts at 20 and
  // the second right after it. The (1,0) format-6 subtable maps 'A' and 'B' to glyph 0, so the
  // look-up has to go on to the (3,1) format-0 one.
  kwPutU16(data, 1), kwPutU16(data, 0), kwPutU32(data, 20);
  kwPutU16(data, 3), kwPutU16(data, 1), kwPutU32(data, uint32_t(20 + a.size()));
  kwPutBytes(data, a), kwPutBytes(data, b);
  TkwFontFileCMapTable table(data);
  EXPECT_EQ(table.MapCode('A'), 7u);
  EXPECT_EQ(table.MapCode('B'), 8u);
  std::array<uint16_t, 256> encoding{};
  // Fills the 256 codes with glyphs through the same first-non-zero look-up.
  table.PopulateEncoding(encoding);
  EXPECT_EQ(encoding['A'], 7);
}

TEST(FontFileCMap, ValidateReplacesOrKeepsTheWindowsSubtable) {
  {  // only format 6: one format-4 subtable with the same mapping
    // Holds only a Macintosh (1,0) format-6 subtable. Validate must replace it with a (3,1)
    // format-4 subtable and mark the table for writing.
    TkwFontFileCMapTable table(OneSubtable(Format6(0x41, {4, 5, 6}), 1, 0));
    auto* kept = table.Validate(false, false);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(table.NeedWrite());
    TkwFontFileCMapTable again(table.Data());
    ASSERT_EQ(again.FCMapTables.size(), 1u);
    EXPECT_EQ(again.FCMapTables[0]->Format(), 4);
    EXPECT_EQ(again.FCMapTables[0]->FEncodingId, 1);
    // 0x41-0x43 map to 4 + (c - 0x41), and the codes on either side map to 0.
    for (uint32_t c = 0x40; c < 0x45; ++c) EXPECT_EQ(again.MapCode(c), c >= 0x41 && c <= 0x43 ? c - 0x41 + 4 : 0u);
  }
  {  // symbolic from format 6: moved to 0xF000
    TkwFontFileCMapTable table(OneSubtable(Format6(0x41, {4}), 1, 0));
    // The second flag asks for a symbolic font: encoding id 0, with each code moved to 0xF000 +
    // code, so 0x41 becomes 0xF041.
    table.Validate(false, true);
    EXPECT_EQ(table.FCMapTables[0]->FEncodingId, 0);
    EXPECT_EQ(table.MapCode(0xF041), 4u);
  }
  {  // Macintosh format 0: codes become Unicode values
    TkwFontFileCMapTable table(OneSubtable(Format0({{0x8E, 3}, {'a', 2}}), 1, 0));
    table.Validate(false, false);
    // Macintosh codes are converted through MacRoman to Unicode, while ASCII codes stay the same.
    EXPECT_EQ(table.MapCode(0x00E9), 3u);  // MacRoman 0x8E is e acute
    EXPECT_EQ(table.MapCode('a'), 2u);
  }
  {  // the (3,1) format-4 subtable is kept; unsorted segments are sorted
    auto rec = TkwFontFileCMapSegmentMappingRecord::CreateFromPairs(1, {{'b', 2}, {'a', 1}});
    // Swapping the built segments makes the written subtable list 'b' before 'a'.
    std::swap(rec->FSegments[0], rec->FSegments[1]);
    TkwFontFileCMapTable table(OneSubtable(rec->Write()));
    ASSERT_EQ(table.FCMapTables.size(), 1u);
    auto* kept = table.Validate(false, false);
    EXPECT_TRUE(table.NeedWrite());
    EXPECT_LT(kept->FSegments[0].EndCode, kept->FSegments[1].EndCode);
    EXPECT_EQ(TkwFontFileCMapTable(table.Data()).MapCode('b'), 2u);
  }
  {  // nothing usable: the default subtable, which maps no character
    // Empty data give no subtables at all.
    TkwFontFileCMapTable table{TkwBytes{}};
    table.Validate(false, false);
    EXPECT_EQ(table.MapCode('A'), 0u);
    EXPECT_EQ(table.FCMapTables.size(), 1u);
  }
}

TEST(FontFileCMap, CharsetSubtableAndGlyphNames) {
  // String ids 34 (A), 66 (a), 8 (quoteright) on glyphs 1-3.
  auto rec = TkwFontFileCMapSegmentMappingRecord::CreateFromCharset({{34, 1}, {66, 2}, {8, 3}});
  EXPECT_EQ(rec->MapCode('A'), 1u);
  EXPECT_EQ(rec->MapCode('a'), 2u);
  EXPECT_EQ(rec->MapCode(0x2019), 3u);
  // The names are indexed by glyph, so glyph 3, "quoteright", maps back to U+2019.
  auto names = rec->CreateGlyphMapping({".notdef", "A", "a", "quoteright"});
  EXPECT_EQ(names.at("quoteright"), 0x2019);
  EXPECT_EQ(rec->GetGlyphRanges().size(), 3u);
}
