// Words and lines built from small pages: spacing, several strings on one
// line, fake bold, raised text, hyphenation, rotation, right-to-left text,
// ligatures, CJK, the crop box, hostile input and the page's cache.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/kwPDFTextEncoding.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "text/kwTextTestSupport.h"

using namespace kw;

namespace {

std::string U8(const std::u16string& AText) { return TkwPDFTextEncoding::ToUTF8(AText); }

TkwPDFRecognizedContentRef Recognize(const std::string& AContent, const std::string& APageEntries = "") {
  static std::vector<std::unique_ptr<TkwPDFDocument>> keep;  // the content refers to the document's fonts
  keep.push_back(kwtest::TextDocument({AContent}, APageEntries));
  return kwGetRecognizedContent(*keep.back()->PageInfo(0));
}

std::vector<std::string> LineTexts(const TkwPDFRecognizedContent& AContent) {
  std::vector<std::string> lines;
  for (const TkwPDFTextLineRef& line : AContent.Lines().Items()) lines.push_back(U8(line->Text()));
  return lines;
}

std::vector<std::string> WordTexts(const TkwPDFRecognizedContent& AContent) {
  std::vector<std::string> words;
  for (const TkwPDFTextWordRef& word : AContent.Words()) words.push_back(U8(word->Text()));
  return words;
}

}  // namespace

TEST(TextRecognition, LinesAndWordsOfPlainText) {
  struct TCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Lines;
  } cases[] = {
      {"two lines", "BT /F1 10 Tf 72 700 Td (Hello world) Tj 0 -14 Td (second line) Tj ET", {"Hello world", "second line"}},
      {"several Tj on one line", "BT /F1 10 Tf 72 700 Td (one ) Tj (two) Tj ( three) Tj ET", {"one two three"}},
      {"TJ kerning and a gap", "BT /F1 10 Tf 72 700 Td [(Hel) -20 (lo) -400 (world)] TJ ET", {"Hello world"}},
      {"words placed apart", "BT /F1 10 Tf 72 700 Td (left) Tj 100 0 Td (right) Tj ET", {"left right"}},
      {"punctuation ends a word", "BT /F1 10 Tf 72 700 Td (at the end.) Tj ET", {"at the end."}},
      {"letter-spaced text", "BT /F1 10 Tf 3 Tc 72 700 Td (spaced out) Tj ET", {"spaced out"}},
      {"no text", "0 0 10 10 re f", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwPDFRecognizedContentRef content = Recognize(c.Content);
    EXPECT_EQ(LineTexts(*content), c.Lines);
  }
}

TEST(TextRecognition, WordsAreNumberedWithCharacterBoxes) {
  TkwPDFRecognizedContentRef content = Recognize("BT /F1 10 Tf 72 700 Td (Hello world) Tj ET");
  ASSERT_EQ(WordTexts(*content), (std::vector<std::string>{"Hello", "world"}));
  const TkwPDFTextWord& hello = *content->Word(1);
  EXPECT_EQ(hello.Index(), 1);
  EXPECT_EQ(content->Word(2)->Index(), 2);
  TkwPDFTextCharacters chars = hello.Characters();
  ASSERT_EQ(chars.size(), 5u);
  // H is 722 units of Helvetica: 7.22 points at 10 points.
  EXPECT_NEAR(chars[0].Bounds.Width, 7.22, 0.01);
  EXPECT_NEAR(chars[0].Bounds.Left, 72, 0.01);
  EXPECT_NEAR(chars[1].Bounds.Left, 79.22, 0.01);
  EXPECT_GT(chars[0].Bounds.Top, 700);
  EXPECT_LT(chars[0].Bounds.Top - chars[0].Bounds.Height, 700);  // the box reaches below the baseline
  EXPECT_FLOAT_EQ(chars[0].FontSize, 10);
}

TEST(TextRecognition, FakeBoldGivesOneWord) {
  TkwPDFRecognizedContentRef content =
      Recognize("BT /F1 10 Tf 72 700 Td (Bold) Tj ET BT /F1 10 Tf 72.3 700 Td (Bold) Tj ET");
  EXPECT_EQ(WordTexts(*content), (std::vector<std::string>{"Bold"}));
}

TEST(TextRecognition, RaisedTextStaysOnItsLineUnlessAFullLineHigher) {
  TkwPDFRecognizedContentRef superscript =
      Recognize("BT /F1 12 Tf 72 700 Td (x) Tj /F1 8 Tf 4 Ts (2) Tj /F1 12 Tf 0 Ts ( plus) Tj ET");
  EXPECT_EQ(LineTexts(*superscript).size(), 1u);
  TkwPDFRecognizedContentRef above = Recognize("BT /F1 12 Tf 72 700 Td (x) Tj /F1 8 Tf 14 Ts (2) Tj ET");
  EXPECT_EQ(LineTexts(*above).size(), 2u);
}

TEST(TextRecognition, HyphenatedWordSpansTwoLines) {
  TkwPDFRecognizedContentRef content =
      Recognize("BT /F1 10 Tf 72 700 Td (a hyphen-) Tj 0 -14 Td (ated word) Tj ET");
  ASSERT_EQ(content->Words().size(), 3u);
  const TkwPDFTextWord& word = *content->Word(2);
  ASSERT_EQ(word.WordParts().size(), 2u);
  EXPECT_EQ(U8(word.Text()), "hyphen-ated");
  EXPECT_EQ(word.WordParts()[1]->WrapOffset(), 7);
  EXPECT_FALSE(word.WordParts()[0]->WordEnded());
  EXPECT_EQ(LineTexts(*content), (std::vector<std::string>{"a hyphen-", "ated word"}));
  // The range of the first line reaches into the next line's part.
  std::u16string text = TkwPDFRecognizedTextUtils::ConvertToString(content->Lines(), {1, 0}, {2, 11});
  EXPECT_EQ(U8(text), "a hyphen-\r\nated");
}

TEST(TextRecognition, RotatedTextCarriesItsAngle) {
  for (int degrees : {90, 180, 270, 30}) {
    SCOPED_TRACE(degrees);
    double a = degrees * M_PI / 180;
    char matrix[120];
    std::snprintf(matrix, sizeof matrix, "%.6f %.6f %.6f %.6f 300 400 Tm", std::cos(a), std::sin(a), -std::sin(a),
                  std::cos(a));
    TkwPDFRecognizedContentRef content =
        Recognize(std::string("BT /F1 10 Tf ") + matrix + " (turned text) Tj 0 -14 Td (next) Tj ET");
    ASSERT_EQ(LineTexts(*content), (std::vector<std::string>{"turned text", "next"}));
    float angle = content->Word(1)->WordParts()[0]->Bounds().Angle;
    EXPECT_NEAR(std::remainder(angle - a, 2 * M_PI), 0, 1e-4);
  }
}

TEST(TextRecognition, RightToLeftTextIsReadInLogicalOrder) {
  // Drawn left to right as the eye sees it: final mem, vav, lamed, shin.
  TkwPDFRecognizedContentRef content = Recognize("BT /F3 10 Tf 72 700 Td (ABCD) Tj ET");
  EXPECT_EQ(LineTexts(*content), (std::vector<std::string>{"\u05e9\u05dc\u05d5\u05dd"}));
  TkwBiDiStringBuilder builder;
  for (char16_t c : std::u16string(u"(1) \u05DD\u05D5\u05DC\u05E9 12 \u05D0")) builder.Append(c);
  EXPECT_EQ(U8(builder.EndCurrentLineAndGetString()), "(1) \u05d0 12 \u05e9\u05dc\u05d5\u05dd");
}

TEST(TextRecognition, LigaturesReadAsTheirLetters) {
  TkwPDFRecognizedContentRef content =
      Recognize("BT /F2 10 Tf 72 700 Td (\\001nd) Tj ( o\\002ce) Tj ET");
  EXPECT_EQ(LineTexts(*content), (std::vector<std::string>{"find office"}));
}

TEST(TextRecognition, EachCJKCharacterIsAWord) {
  TkwPDFRecognizedContentRef content = Recognize("BT /F3 10 Tf 72 700 Td (EF) Tj ET");
  EXPECT_EQ(WordTexts(*content), (std::vector<std::string>{"\u4e2d", "\u6587"}));
}

TEST(TextRecognition, CharactersOutsideTheCropBoxAreLeftOut) {
  TkwPDFRecognizedContentRef content =
      Recognize("BT /F1 10 Tf 72 700 Td (inside) Tj ET BT /F1 10 Tf 400 700 Td (outside) Tj ET",
                "/CropBox [50 600 300 792]");
  EXPECT_EQ(WordTexts(*content), (std::vector<std::string>{"inside"}));
  // Positions are relative to the crop box.
  EXPECT_NEAR(content->Word(1)->WordParts()[0]->Bounds().Left, 22, 0.01);
}

TEST(TextRecognition, InvisibleTextAndImagesAreRecognized) {
  TkwPDFRecognizedContentRef content = Recognize(
      "q 100 0 0 50 20 30 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q BT 3 Tr /F1 10 Tf 72 700 Td (hidden) Tj ET");
  EXPECT_EQ(WordTexts(*content), (std::vector<std::string>{"hidden"}));
  ASSERT_EQ(content->Images().size(), 1u);
  const TkwPDFRectangle& r = content->Images()[0]->Bounds();
  EXPECT_FLOAT_EQ(r.FLeft, 20);
  EXPECT_FLOAT_EQ(r.FBottom, 30);
  EXPECT_FLOAT_EQ(r.FRight, 120);
  EXPECT_FLOAT_EQ(r.FTop, 80);
}

TEST(TextRecognition, HostileGeometryGivesSaneWords) {
  struct TCase {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"zero font size", "BT /F1 0 Tf 72 700 Td (nothing) Tj ET"},
      {"singular matrix", "BT /F1 10 Tf 0 0 0 0 72 700 Tm (flat) Tj ET"},
      {"huge matrix", "BT /F1 10 Tf 1e30 0 0 1e30 72 700 Tm (huge) Tj ET"},
      {"huge spacing", "BT /F1 10 Tf 1e38 Tc 72 700 Td (spread) Tj ET"},
      {"horizontal scaling zero", "BT /F1 10 Tf 0 Tz 72 700 Td (squeezed) Tj ET"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwPDFRecognizedContentRef content = Recognize(c.Content);
    for (const TkwPDFTextWordRef& word : content->Words())
      for (const TkwPDFOrientedRect& r : word->BoundsList()) EXPECT_TRUE(r.IsFinite());
  }
}

TEST(TextRecognition, ManyGlyphsOnOnePageStayBounded) {
  std::string content = "BT /F1 1 Tf ";
  for (int row = 0; row < 200; ++row) {
    content += "1 0 0 1 0 " + std::to_string(row * 3 + 10) + " Tm (";
    for (int i = 0; i < 400; ++i) content += "ab ";
    content += ") Tj ";
  }
  content += "ET";
  TkwPDFRecognizedContentRef recognized = Recognize(content);
  EXPECT_EQ(recognized->Lines().Count(), 200u);
  EXPECT_EQ(recognized->Words().size(), 200u * 400u);
}

TEST(TextRecognition, ThePageKeepsItsContentUntilPacked) {
  auto doc = kwtest::TextDocument({"BT /F1 10 Tf 72 700 Td (cached) Tj ET"});
  TkwPDFPage& page = *doc->PageInfo(0);
  TkwPDFRecognizedContentRef first = kwGetRecognizedContent(page);
  EXPECT_EQ(kwGetRecognizedContent(page).get(), first.get());
  page.Pack();
  TkwPDFRecognizedContentRef second = kwGetRecognizedContent(page);
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(U8(second->Text()), "cached");
  kwPackRecognizedContent(page);
  EXPECT_NE(kwGetRecognizedContent(page).get(), second.get());
}
