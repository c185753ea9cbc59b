// CFF programs: parsing name-keyed and CID-keyed programs, mappings, the
// writer, subsetting, the OpenType wrapper, and hostile data.
#include <gtest/gtest.h>

#include <random>

#include "engine/fonts/kwFontFileHelper.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"
#include "kwFontFileTestSupport.h"

using namespace kw;
using namespace kwtest;

namespace {

const char* const kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kNotoCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Returns no bytes when the font file cannot be read or has no CFF table, so the installed-font
// tests below can skip instead of fail.
TkwBytes CFFOf(const char* APath) {
  TkwBytes data = ReadBytes(APath);
  if (data.empty()) return {};
  TkwFontFile file(data);
  return file.CFFTable() ? file.CFFTable()->RawData() : TkwBytes();
}

// A minimal name-keyed program: glyphs .notdef, A (sid 34), B (sid 35),
// custom encoding 65 -> A, 66 -> B, and a subroutine that calls itself.
TkwBytes SmallCFF(bool ARecursiveSubr) {
  // The charstrings are Type 2 bytes: a byte b from 32 to 246 pushes b − 139, and 14 is endchar. A
  // lone operand before endchar is a width delta, so glyph 1 (139 + 50) is 50 units over
  // nominalWidthX.
  auto program = kwMake<TkwType1FontCompactFontProgram>();
  program->FFontName = "Small";
  // Top DICT operator 5 is FontBBox; the round-trip test reads its fourth value, 900, back.
  program->FTopDict.Set(5, {0, -200, 800, 900});
  program->FCharStrings = {TkwBytes{139 + 100, 14}, TkwBytes{139 + 50, 14}, TkwBytes{139 + 60, 14}};
  if (ARecursiveSubr) {
    // 139 − 107 pushes −107, and callsubr adds the bias of 107 for a small subroutine INDEX, so it
    // calls subroutine 0. That subroutine does the same before its return (11), so it recurses
    // without end.
    program->FCharStrings[2] = TkwBytes{139 - 107, 10, 14};  // callsubr 0
    program->FPrivateData.FSubrs = {TkwBytes{139 - 107, 10, 11}};
  }
  auto charset = kwMake<TkwType1FontArrayCharset>();
  charset->FGlyphToSID = {0, 34, 35};
  program->FCharset = charset;
  // Charset format 0: a format byte, then one big-endian SID per glyph after .notdef, here 34 and
  // 35.
  program->FCharsetData = {0, 0, 34, 0, 35};
  auto encoding = kwMake<TkwType1FontArrayEncoding>();
  encoding->FCodeToGlyph[65] = 1;
  encoding->FCodeToGlyph[66] = 2;
  program->FEncoding = encoding;
  // Encoding format 0: format byte, code count 2, then the codes for glyphs 1 and 2.
  program->FEncodingData = {0, 2, 65, 66};
  // Private DICT operators 20 and 21 are defaultWidthX and nominalWidthX. They give 700 for glyph
  // 0 (600 + 100) and 650 for glyph 1.
  program->FPrivateData.FDict.Set(20, {500});
  program->FPrivateData.FDict.Set(21, {600});
  return program->Write();
}

}  // namespace

TEST(CFF, SmallProgramRoundTrips) {
  TkwBytes data = SmallCFF(false);
  auto program = TkwType1FontCompactFontProgram::Parse(data);
  ASSERT_TRUE(program);
  EXPECT_FALSE(program->IsCIDFont());
  EXPECT_EQ(program->FFontName, "Small");
  EXPECT_EQ(program->FCharStrings.size(), 3u);
  EXPECT_EQ(program->FontBBox()[3], 900);
  EXPECT_EQ(program->GetCharsetMapping(), (std::map<uint16_t, uint16_t>{{34, 1}, {35, 2}}));
  auto info = program->GetGlyphInfo(1);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Width, 650);  // nominal 600 + 50
  EXPECT_EQ(program->GetGlyphInfo(0)->Width, 700);
  EXPECT_EQ(program->Write(), data);

  TkwGlyphNameArray names;
  names[65] = "B";
  names[66] = "A";
  names[67] = "C";
  // With the program's own encoding, 65 and 66 follow its code table whatever the names say, and
  // the extra pair sends 67 to glyph A. Looked up by name instead, 65 ("B") gives glyph 2 and 67
  // ("C", absent) gives 0.
  auto embedded = program->GetSimpleMapping(names, true, {{67, "A"}});
  EXPECT_EQ(embedded[65], 1);
  EXPECT_EQ(embedded[66], 2);
  EXPECT_EQ(embedded[67], 1);
  auto byName = program->GetSimpleMapping(names, false, {});
  EXPECT_EQ(byName[65], 2);
  EXPECT_EQ(byName[66], 1);
  EXPECT_EQ(byName[67], 0);
}

TEST(CFF, CharstringInterpretationIsBounded) {
  auto program = TkwType1FontCompactFontProgram::Parse(SmallCFF(true));
  ASSERT_TRUE(program);
  // The self-calling subroutine must end in no result rather than endless recursion.
  EXPECT_FALSE(program->GetGlyphInfo(2).has_value());
  // Byte 139 pushes 0, and 100 pushes exceed the Type 2 argument stack of 48.
  program->FCharStrings[1] = TkwBytes(100, 139);  // 100 operands: over the stack limit
  EXPECT_FALSE(program->GetGlyphInfo(1).has_value());
}

TEST(CFF, MalformedStructuresAreRejected) {
  TkwBytes good = SmallCFF(false);
  struct Case {
    const char* Name;
    std::function<void(TkwBytes&)> Damage;
  } cases[] = {
      {"not version 1", [](TkwBytes& d) { d[0] = 2; }},
      {"name INDEX offset size 5", [](TkwBytes& d) { d[6] = 5; }},
      {"name INDEX count beyond the data", [](TkwBytes& d) { d[4] = 0xFF; }},
      {"truncated", [](TkwBytes& d) { d.resize(d.size() / 2); }},
      {"empty", [](TkwBytes& d) { d.clear(); }},
      {"only a header", [](TkwBytes& d) { d.resize(4); }},
  };
  for (const auto& c : cases) {
    TkwBytes bad = good;
    c.Damage(bad);
    EXPECT_FALSE(TkwType1FontCompactFontProgram::Parse(bad)) << c.Name;
  }
  // A fixed seed makes the damage, and so the count of parsed programs, the same on every run.
  std::mt19937 random(3);
  // A program that parses writes back within the size of what was read (plus
  // rebuilt offsets), and has no more glyphs than the input could hold.
  int parsed = 0;
  for (int round = 0; round < 500; ++round) {
    TkwBytes bad = good;
    for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = uint8_t(random());
    if (auto p = TkwType1FontCompactFontProgram::Parse(bad)) {
      ++parsed;
      EXPECT_LE(p->Write().size(), 2 * good.size() + 1024) << round;
      EXPECT_LE(p->FCharStrings.size(), good.size()) << round;
      // The results are ignored; each glyph is only interpreted, to show that damaged charstrings
      // still return.
      for (size_t g = 0; g < p->FCharStrings.size(); ++g) p->GetGlyphInfo(g);
    }
  }
  // Four damaged bytes leave some programs readable (23 of the 500 here): the
  // checks above ran on real output.
  EXPECT_GE(parsed, 20);
}

TEST(CFF, InstalledProgramRewriteAndWrapperLoad) {
  TkwBytes cff = CFFOf(kNimbus);
  if (cff.empty()) GTEST_SKIP() << "URW base 35 OpenType fonts not installed";
  auto program = TkwType1FontCompactFontProgram::Parse(cff);
  ASSERT_TRUE(program);
  EXPECT_FALSE(program->IsCIDFont());
  EXPECT_EQ(program->FFontName, "NimbusSans-Regular");
  uint16_t a = program->GlyphOfName("A");
  EXPECT_GT(a, 0);
  TkwGlyphNameArray names;
  names['A'] = "A";
  EXPECT_EQ(program->GetSimpleMapping(names, false, {})['A'], a);
  // True selects the program's built-in encoding, here StandardEncoding, where code 65 is "A".
  EXPECT_EQ(program->GetSimpleMapping(names, true, {})['A'], a);  // StandardEncoding
  auto width = program->GetGlyphInfo(a);
  ASSERT_TRUE(width);
  EXPECT_NEAR(width->Width, 667, 1);

  TkwBytes rewritten = program->Write();
  auto again = TkwType1FontCompactFontProgram::Parse(rewritten);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FCharStrings, program->FCharStrings);
  EXPECT_EQ(again->GetCharsetMapping(), program->GetCharsetMapping());

  TkwOpenTypeFileParameters parameters;
  parameters.UniqueName = "KWTEST+NimbusSans";
  // Wraps the bare CFF in an OpenType file, whose cmap and name tables are checked next.
  TkwBytes wrapped = TkwFontFileHelper::CreateOpenTypeFile(rewritten, parameters);
  EXPECT_EQ(FreeTypeGlyphCount(wrapped), int(program->FCharStrings.size()));
  TkwFontFile file(wrapped);
  EXPECT_EQ(file.CMapTable()->MapCode('A'), a);
  EXPECT_EQ(file.NameTable()->PostScriptName(), u"KWTEST+NimbusSans");
  EXPECT_NEAR(file.GetCharacterWidth(a), 667, 1);

  // The whole OpenType file subset to two glyphs still loads, with every index.
  TkwFontFile original(ReadBytes(kNimbus));
  auto subset = original.CreateSubset({{a, 'A'}});
  EXPECT_EQ(subset->DataType(), 2);
  // The subset keeps every glyph index, so the count matches the full program; the charstrings of
  // unkept glyphs become a lone endchar (14), as glyph a + 1 shows.
  EXPECT_EQ(FreeTypeGlyphCount(subset->Data()), int(program->FCharStrings.size()));
  auto cut = TkwType1FontCompactFontProgram::Parse(TkwFontFile::GetCFFData(subset->Data()));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->FCharStrings[a], program->FCharStrings[a]);
  EXPECT_EQ(cut->FCharStrings[a + 1], TkwBytes{14});
}

TEST(CFF, CIDKeyedProgram) {
  TkwBytes cff = CFFOf(kNotoCJK);
  if (cff.empty()) GTEST_SKIP() << "Noto CJK not installed";
  auto program = TkwType1FontCompactFontProgram::Parse(cff);
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->IsCIDFont());
  auto* cid = static_cast<TkwType1FontCompactCIDFontProgram*>(program.get());
  EXPECT_GT(cid->FGlyphGroupData.size(), 1u);
  // FDSelect holds one font dict index per glyph.
  EXPECT_EQ(cid->FGlyphGroupSelector.size(), cid->FCharStrings.size());
  auto mapping = cid->GetCompositeMapping({});
  auto charset = cid->GetCharsetMapping();
  // Takes the 1001st CID-to-glyph pair of the charset as the sample.
  auto [someCid, someGlyph] = *std::next(charset.begin(), 1000);
  EXPECT_EQ(mapping.Map(someCid), someGlyph);
  // Given a list, code i maps through CID element i: code 1 reaches someCid, and code 2, beyond
  // the list, gives glyph 0.
  auto throughMap = cid->GetCompositeMapping({0, someCid});
  EXPECT_EQ(throughMap.Map(1), someGlyph);
  EXPECT_EQ(throughMap.Map(2), 0);

  // Font dicts take the top matrix when it is explicit and differs.
  cid->FTopDict.Set(1207, {0.002, 0, 0, 0.002, 0, 0});
  // The first call reports a change, and the second finds nothing left to adjust.
  EXPECT_TRUE(cid->Validate());
  EXPECT_FALSE(cid->Validate());
  // Removed again so that the rewrite below is compared against the program as parsed.
  cid->FTopDict.Remove(1207);

  TkwBytes rewritten = program->Write();
  auto again = TkwType1FontCompactFontProgram::Parse(rewritten);
  ASSERT_TRUE(again && again->IsCIDFont());
  EXPECT_EQ(again->FCharStrings.size(), program->FCharStrings.size());
  EXPECT_EQ(static_cast<TkwType1FontCompactCIDFontProgram*>(again.get())->FGlyphGroupSelector, cid->FGlyphGroupSelector);
  TkwOpenTypeFileParameters parameters;
  parameters.UniqueName = "KWTEST+NotoCJK";
  EXPECT_EQ(FreeTypeGlyphCount(TkwFontFileHelper::CreateOpenTypeFile(rewritten, parameters)),
            int(program->FCharStrings.size()));
}
