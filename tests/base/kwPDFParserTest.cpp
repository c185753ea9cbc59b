#include <gtest/gtest.h>

#include "engine/base/kwPDFObjectParser.h"

using namespace kw;

namespace {

TkwPDFBaseRef Parse(const std::string& AText, int64_t* APosition = nullptr) {
  TkwPDFStructureParser parser(nullptr, reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
  TkwPDFBaseRef object = parser.ReadObject();
  if (APosition) *APosition = parser.Position();
  return object;
}

std::string Syntax(const std::string& AText) {
  TkwPDFBaseRef object = Parse(AText);
  return object ? kwPDFToString(object.get()) : "<none>";
}

}  // namespace

TEST(ObjectParser, ReadsEachSyntaxTolerantly) {
  struct TCase {
    std::string Input, Expected;
  } cases[] = {
      {"1 0 R", "1 0 R"},
      {"1 0 R>>", "1 0 R"},
      {"1 0 RG", "1"},
      {"-.5", "-0.5"},
      {"--3", "-3"},
      {"4.", "4"},
      {"3,5", "3.5"},
      {"1.5E2", "150"},
      {"1.0E40", "0"},
      {"0.1234567", "0.123457"},
      // Reals are held in single precision and written back as the file had them.
      {"470.88", "470.88"},
      {"595.276", "595.276"},
      {"-841.89", "-841.89"},
      {"0.0001", "0.0001"},
      {"12.3456789", "12.345679"},
      {"12345678901", "-539222987"},  // wraps to 32 bits
      {"-2147483648", "-2147483648"},
      {"-2147483649", "2147483647"},
      {"1.5-3", "1.5"},
      {"(\\053)", "(+)"},
      {"(\\9)", "(9)"},     // not an escape: the backslash is dropped
      {"(\\628)", "(28)"},  // octal stops at the first digit that is not octal
      {"(\\1011)", "(A1)"},  // at most three digits
      {"(a\\\r\nb)", "(ab)"},
      {"(a\r\nb)", "(a\\nb)"},
      {"(a(b)c)", "(a\\(b\\)c)"},
      {"(unclosed", "()"},
      {"<48656C6C6F>", "(Hello)"},
      {"<4 8 6>", "(H`)"},
      {"/A#20B", "/A#20B"},
      {"/A#2", "/A#232"},
      {"/ ", "/"},
      {"[1 2 /N (s) [true null]]", "[1 2 /N (s) [true null]]"},
      // Damaged syntax inside arrays and dictionaries: the readable part stands.
      {"[1 2", "[1 2]"},
      {"[1 ) 2 junk >> 3]", "[1 2 3]"},
      {"<< /A", "<<>> "},
      {"<< /A 1 junk /B 2 >>", "<</A 1 /B 2>> "},
      {"<< /A 1 (s) /B 2 >>", "<</A 1 /B 2>> "},
      {"<< /A <12zz> /B 2 >>", "<</A (\022) /B 2>> "},
      {"<4G>", "(@)"},
      {"<< /A 1 endobj", "<</A 1>> "},
      {"<< /A 1 /A 2 >>", "<</A 2>> "},
      {"<< /A /B>>", "<</A /B>> "},
      {"<< /K ] /L 1 >>", "<</L 1>> "},
      {"truex", "true"},
      {"% only a comment", "% only a comment"},
      {"% note\n42", "42"},
      {")", "<none>"},
  };
  for (auto& c : cases) EXPECT_EQ(Syntax(c.Input), c.Expected) << c.Input;
}

TEST(ObjectParser, AbortsWhereNoReadingExists) {
  for (std::string input : {"+", "/", "(abc\\", "1.0E", "1.0E1.5"})
    EXPECT_THROW(Parse(input), EkwPDFAbortException) << input;
}

TEST(ObjectParser, StreamsTrustLengthOnlyWhenEndstreamFollows) {
  // Length 10 but endstream 12 bytes after the data start: found by scanning.
  TkwPDFBaseRef s = Parse("<< /Length 10 >>\nstream\n0123456789A\nendstream");
  ASSERT_TRUE(kwAsStream(s.get()));
  EXPECT_EQ(kwAsStream(s.get())->Data().size(), 11u);

  s = Parse("<< /Length 4 >>stream\r\nab\ncendstream\n");
  ASSERT_TRUE(kwAsStream(s.get()));
  EXPECT_EQ(kwAsStream(s.get())->Data(), (TkwBytes{'a', 'b', '\n', 'c'}));

  s = Parse("<< /Length 0 >>\nstream\nxyz\nendstream ");
  EXPECT_EQ(kwAsStream(s.get())->Data(), (TkwBytes{'x', 'y', 'z'}));

  // "endstream" followed by another byte does not end the data.
  s = Parse("<< >>\nstream\nendstreamX\nendstream\n");
  EXPECT_EQ(kwAsStream(s.get())->Data().size(), 10u);

  EXPECT_THROW(Parse("<< /Length 3 >>stream abc endstream"), EkwPDFAbortException);
}

TEST(ObjectParser, DeepNestingIsBounded) {
  // Nesting past the limit is skipped as damage: the result is at most kMaxDepth deep.
  std::string deep(100000, '[');
  TkwPDFBaseRef outer = Parse(deep);
  int depth = 0;
  for (TkwPDFBase* a = outer.get(); kwAsArray(a); a = kwAsArray(a)->Count() ? kwAsArray(a)->GetElement(0) : nullptr)
    ++depth;
  EXPECT_LE(depth, TkwPDFBaseParser::kMaxDepth);
  std::string dicts;
  for (int i = 0; i < 50000; ++i) dicts += "<< /A ";
  EXPECT_NO_THROW(Parse(dicts));
}

TEST(ObjectParser, PanoseHexDigitsStandAlone) {
  TkwPDFBaseRef d = Parse("<< /Panose <0 1 2 > >>");
  std::string panose;
  ASSERT_TRUE(kwAsDictionary(d.get())->TryGetString("Panose", panose));
  EXPECT_EQ(panose, std::string("\x00\x01\x02", 3));
}
