// CMap and ToUnicode parsing, the byte trie, embedded and predefined CMaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/fonts/kwPDFCharacterMapping.h"
#include "engine/fonts/kwPDFPredefinedCMaps.h"
#include "engine/fonts/kwPDFFontEncoding.h"

using namespace kw;

namespace {

// Copies each character of the string into TkwBytes unchanged, so CMap source text and raw code
// bytes can be written as string literals.
TkwBytes B(const std::string& S) { return TkwBytes(S.begin(), S.end()); }

// Wraps a body in the usual prologue and epilogue of a CMap resource, so each test writes only the
// sections it checks; a false result from Create is what the tests treat as an unusable CMap.
TkwPDFCharacterMappingRef Parse(const std::string& ABody) {
  return TkwPDFCharacterMapping::Create(B("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + ABody +
                                          "\nendcmap CMapName currentdict /CMap defineresource pop end end"));
}

}  // namespace

TEST(CMapParser, BfRangesWithStringAndArrayDestinations) {
  // The first range counts up from U+0061, so 0x43 gives 0x0061 + 2 = 'c'. The second takes
  // destinations from the array in order: 0x01 gets <0066006C> ("fl") and 0x02 gets <0066>. The
  // third starts from a surrogate pair.
  auto map = Parse(
      "2 beginbfrange\n<41> <43> <0061>\n<01> <02> [<0066006C> <0066>]\nendbfrange\n"
      "1 beginbfrange <10> <11> <D835DC00> endbfrange");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->MapCode({0x41}), u"a");
  EXPECT_EQ(map->MapCode({0x43}), u"c");
  EXPECT_EQ(map->MapCode({0x01}), u"fl");
  EXPECT_EQ(map->MapCode({0x02}), u"f");
  // The last unit counts up, so surrogate pairs stay whole.
  EXPECT_EQ(map->MapCode({0x11}), std::u16string(u"\xD835\xDC01"));
}

TEST(CMapParser, CidEntriesAndMixedCodeLengths) {
  // The two code space ranges give one-byte codes 00-80 and two-byte codes 8140-9FFC. The first
  // cidrange maps the two-byte codes 0000-00FF from CID 100, and the second maps 8140-817E from
  // CID 633.
  auto map = Parse(
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "1 begincidchar <20> 5 endcidchar\n"
      "2 begincidrange <0000> <00FF> 100 <8140> <817E> 633 endcidrange");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->FindCode({0x20}, 0).CID, 5);
  // 0x0001 is one step into the range that starts at CID 100, so its CID is 100 + 1 = 101.
  EXPECT_EQ(map->FindCode({0x00, 0x01}, 0).CID, 101);
  // 0x8141 is the second code of the range that starts at 633, so it takes two bytes and gets CID
  // 634.
  auto r = map->FindCode({0x81, 0x41}, 0);
  EXPECT_EQ(r.CodeLength, 2);
  EXPECT_EQ(r.CID, 634);
  ASSERT_EQ(map->CodeSpaceRanges().size(), 2u);
  // 0x90 lies in 81-9F and 0x50 lies in 40-FC, so the two-byte range gives length 2; 0x20 lies in
  // 00-80 and gives length 1.
  EXPECT_EQ(map->CodeSpaceLength(TkwBytes{0x90, 0x50}.data(), 2, 0), 2u);
  EXPECT_EQ(map->CodeSpaceLength(TkwBytes{0x20}.data(), 1, 0), 1u);
}

TEST(CMapParser, BadRangesAreBoundedOrSkipped) {
  // Holds three malformed entries: a bfrange whose end (0x40) is below its start (0x50), a
  // cidrange over the whole four-byte space, and a bfchar whose destination is a name instead of a
  // string.
  auto map = Parse(
      "1 beginbfrange <0050> <0040> <0041> endbfrange\n"
      "1 begincidrange <00000000> <FFFFFFFF> 0 endcidrange\n"
      "1 beginbfchar <7A> /notastring endbfchar");
  ASSERT_TRUE(map);
  EXPECT_FALSE(map->FindCode({0x00, 0x50}, 0).Found());  // inverted: nothing
  // The full four-byte range would cover 2^32 codes, and the test requires the stored count to
  // stay within kMaxRangeCodes.
  EXPECT_LE(map->CodeCount(), size_t(TkwPDFCharacterMapping::kMaxRangeCodes));
  EXPECT_FALSE(map->FindCode({0x7A}, 0).Found());
  // An array destination with too few elements makes the CMap unusable.
  EXPECT_FALSE(Parse("1 beginbfrange <01> <03> [<0041>] endbfrange"));
}

TEST(CMapParser, WalkIntoInnerNodeFindsNothing) {
  // A single two-byte code gives a path two bytes deep, where 0x81 leads to an inner node and 0x40
  // leads to the leaf.
  auto map = Parse("1 beginbfchar <8140> <4E00> endbfchar");
  ASSERT_TRUE(map);
  // 0x81 0x41 shares the first byte of the stored code but reaches no leaf.
  EXPECT_FALSE(map->FindCode({0x81, 0x41}, 0).Found());
  EXPECT_FALSE(map->FindCode({0x81}, 0).Found());  // the data end inside the tree
  // The second argument is the offset where the look-up starts; from offset 1 the bytes 81 40 form
  // the two-byte code.
  EXPECT_EQ(map->FindCode({0x00, 0x81, 0x40}, 1).CodeLength, 2);
}

TEST(CMapParser, EmbeddedCMapSplitsShownStrings) {
  TkwPDFCustomCompositeFontEncoding encoding;
  // The stream body has no resource prologue, only begincmap...endcmap; ReadStream must still find
  // the code space and CID sections.
  TkwBytes data = B(
      "begincmap 2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "1 begincidchar <41> 34 endcidchar 1 begincidrange <8140> <817E> 633 endcidrange endcmap");
  TkwPDFRef<TkwPDFDictionary> dict(new TkwPDFDictionary());
  TkwPDFRef<TkwPDFStream> stream(new TkwPDFStream(data, dict.get()));
  encoding.ReadStream(dict.get(), stream.get(), 0);
  // One offset per input byte. The test expects the result to keep the offset at the first byte of
  // each code (1, 2, 4, 6), followed by a final 0.
  std::vector<double> offsets{1, 2, 3, 4, 5, 6, 7};
  // The last byte 0x81 starts a two-byte range, but the data end after it, so it ends up as a
  // one-byte code of its own.
  TkwPDFStringCommandData s = encoding.GetStringData({0x41, 0x81, 0x40, 0x81, 0x41, 0x81}, &offsets);
  ASSERT_EQ(s.FCharCodes.size(), 4u);
  EXPECT_EQ(s.FStr, std::u16string(u"\x22\x0279\x027A "));  // 34, 633, 634, then an unmapped 0x81 as 32
  EXPECT_EQ(s.FCharCodes[1].Start, 1u);  // 81 40
  EXPECT_EQ(s.FCharCodes[1].Length, 2u);
  EXPECT_EQ(s.FCharCodes[3].Start, 5u);  // 81
  EXPECT_EQ(s.FCharCodes[3].Length, 1u);
  EXPECT_EQ(s.FOffsets, (std::vector<double>{1, 2, 4, 6, 0}));
}

TEST(CMapParser, WritesToUnicodeCMaps) {
  // Entries with one UTF-16 unit are written as bfchar and longer ones as a one-code bfrange, with
  // codes as four hex digits and the name in CMapName. Parsing the result again must give back
  // "ffi".
  TkwBytes data = TkwPDFCharacterMapping::CreateCharacterMappingData({{1, u"A"}, {2, u"ffi"}}, "F1");
  std::string text(data.begin(), data.end());
  EXPECT_NE(text.find("1 beginbfchar\n<0001> <0041>\nendbfchar\n"), std::string::npos);
  EXPECT_NE(text.find("1 beginbfrange\n<0002><0002><006600660069>\nendbfrange\n"), std::string::npos);
  EXPECT_NE(text.find("/CMapName /F1 def"), std::string::npos);
  auto map = TkwPDFCharacterMapping::Create(data);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->MapCode({0x00, 0x02}), u"ffi");
}

TEST(PredefinedCMaps, UseCMapCyclesAndUnsafeNamesEnd) {
  // Two predefined CMaps in a temporary collection directory include each other through usecmap.
  // Loading must end that cycle and still merge the entries of both.
  auto dir = std::filesystem::temp_directory_path() / "kw-cmap-test";
  std::filesystem::create_directories(dir / "Test-Loop");
  std::ofstream(dir / "Test-Loop" / "LoopA-H") << "/LoopB-H usecmap begincmap 1 begincidchar <41> 7 endcidchar endcmap";
  std::ofstream(dir / "Test-Loop" / "LoopB-H") << "/LoopA-H usecmap begincmap 1 begincidchar <42> 8 endcidchar endcmap";
  // The CMap directory comes from this environment variable; it is unset right after Load so that
  // later tests use the system resources.
  setenv("PAGELARK_CMAP_DIR", dir.c_str(), 1);
  std::string collection;
  auto map = TkwPDFPredefinedCMaps::Load("LoopA-H", &collection);
  unsetenv("PAGELARK_CMAP_DIR");
  ASSERT_TRUE(map);
  // The collection reported is the name of the directory in which the CMap was found.
  EXPECT_EQ(collection, "Test-Loop");
  EXPECT_EQ(map->FindCode({0x41}, 0).CID, 7);
  EXPECT_EQ(map->FindCode({0x42}, 0).CID, 8);  // from the base
  // Names with path separators or ".." are rejected, both by IsSafeName and by Load.
  EXPECT_FALSE(TkwPDFPredefinedCMaps::IsSafeName("../../etc/passwd"));
  EXPECT_FALSE(TkwPDFPredefinedCMaps::Load("../Test-Loop/LoopA-H"));
  std::filesystem::remove_all(dir);
}

TEST(PredefinedCMaps, SystemCMapsGiveCIDsAndText) {
  // Needs CMap resources installed on the system; the test is skipped when the GBK CMap does not
  // load.
  TkwPDFPredefinedCompositeFontEncoding gbk(nullptr, "GBK-EUC-H");
  if (!gbk.CharacterMapping()) GTEST_SKIP() << "no system CMap resources";
  // "中" is D6 D0 in GBK; an ASCII byte is a one-byte code.
  TkwPDFStringCommandData s = gbk.GetStringData({0xD6, 0xD0, 0x41}, nullptr);
  ASSERT_EQ(s.FCharCodes.size(), 2u);
  EXPECT_EQ(gbk.Collection(), "Adobe-GB1");
  // FStr holds CIDs, so the collection's CID-to-Unicode table, indexed by the first CID, must give
  // back U+4E2D.
  const auto& toUnicode = TkwPDFPredefinedCMaps::CIDToUnicode("Adobe-GB1");
  ASSERT_GT(toUnicode.size(), size_t(s.FStr[0]));
  EXPECT_EQ(toUnicode[s.FStr[0]], u'\x4E2D');
  TkwPDFPredefinedCompositeFontEncoding jis(nullptr, "UniJIS-UCS2-H");
  // In a UCS2 CMap the code bytes are the UTF-16 value, so 4E 2D converts to U+4E2D.
  EXPECT_EQ(jis.CodeToUnicode({0x4E, 0x2D}), u"\x4E2D");
  EXPECT_FALSE(jis.IsVertical());
  // The -V variant of the same CMap is vertical and the -H variant is not.
  EXPECT_TRUE(TkwPDFPredefinedCompositeFontEncoding(nullptr, "UniJIS-UCS2-V").IsVertical());
}

TEST(PredefinedCMaps, WithoutDataEveryTwoBytesFormACodeWithCIDZero) {
  TkwPDFPredefinedCompositeFontEncoding none(nullptr, "NoSuch-CMap-H");
  // No CMap by this name exists, so the encoding falls back. The test expects a single code from
  // these three bytes and a CID of 0 in FStr.
  TkwPDFStringCommandData s = none.GetStringData({1, 2, 3}, nullptr);
  ASSERT_EQ(s.FCharCodes.size(), 1u);
  EXPECT_EQ(s.FCharCodes[0].Length, 0u);
  EXPECT_EQ(s.FStr[0], 0);
}
