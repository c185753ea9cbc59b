// Words and lines built from small pages: spacing, several strings on one
// line, fake bold, raised text, hyphenation, rotation, right-to-left text,
// ligatures, CJK, the crop box, hostile input and the page's cache.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/kwPDFTextEncoding.h"
#include "engine/text/kwPDFDocumentContentRecognizer.h"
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

TEST(TextRecognition, ColumnsAreReadOneAfterTheOther) {
  // Two columns drawn row by row across the gutter, the footer drawn first.
  std::string rows = "BT /F1 8 Tf 290 40 Td (page 7) Tj ET BT /F1 16 Tf 72 740 Td (A title over both) Tj ET BT /F1 10 Tf ";
  const char* left[] = {"the left column", "reads down first", "to its last row"};
  const char* right[] = {"then the right", "column follows", "to the end"};
  for (int row = 0; row < 3; ++row)
    rows += std::string(row == 0 ? "72 700 Td (" : "-248 -14 Td (") + left[row] + ") Tj 248 0 Td (" + right[row] + ") Tj ";
  rows += "ET";
  TkwPDFRecognizedContentRef content = Recognize(rows);
  EXPECT_EQ(LineTexts(*content),
            (std::vector<std::string>{"A title over both", "the left column", "reads down first", "to its last row",
                                      "then the right", "column follows", "to the end", "page 7"}));
  // Words are numbered in that order.
  EXPECT_EQ(U8(content->Word(6)->Text()), "left");
  EXPECT_EQ(content->Lines()[1]->Words().front()->Index(), 5);
  // Words apart on one row, table cells and list marks stay on their rows.
  TkwPDFRecognizedContentRef table = Recognize(
      "BT /F1 10 Tf 72 700 Td (1.) Tj 30 0 Td (first item) Tj -30 -14 Td (2.) Tj 30 0 Td (second item) Tj "
      "-30 -14 Td (Total) Tj 200 0 Td (42) Tj ET");
  EXPECT_EQ(LineTexts(*table), (std::vector<std::string>{"1. first item", "2. second item", "Total 42"}));
}

TEST(TextRecognition, ColumnsOfRightToLeftTextAreReadFromTheRight) {
  // F3 draws Hebrew letters; two columns drawn row by row, the left one first.
  const char* left[] = {"ABCD AB", "BA DCBA", "CD AAB"};
  const char* right[] = {"DDC BCA", "ABD CC", "BBA DA"};
  auto column = [](const char* const* ARows, int AX) {
    std::string content = "BT /F3 10 Tf ";
    for (int row = 0; row < 3; ++row)
      content += "1 0 0 1 " + std::to_string(AX) + " " + std::to_string(700 - 14 * row) + " Tm (" + ARows[row] + ") Tj ";
    return content + "ET";
  };
  std::string both = "BT /F3 10 Tf ";
  for (int row = 0; row < 3; ++row) {
    std::string y = std::to_string(700 - 14 * row);
    both += "1 0 0 1 72 " + y + " Tm (" + left[row] + ") Tj 1 0 0 1 320 " + y + " Tm (" + right[row] + ") Tj ";
  }
  both += "ET";
  std::vector<std::string> expected = LineTexts(*Recognize(column(right, 320)));
  ASSERT_EQ(expected.size(), 3u);
  std::vector<std::string> leftLines = LineTexts(*Recognize(column(left, 72)));
  expected.insert(expected.end(), leftLines.begin(), leftLines.end());
  EXPECT_EQ(LineTexts(*Recognize(both)), expected);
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
  // A copy drawn later, after text elsewhere on the page (a shadow, a title
  // drawn twice), still counts once; the same words elsewhere stay.
  TkwPDFRecognizedContentRef later = Recognize(
      "BT /F1 10 Tf 72 700 Td (Ned the) Tj ET BT /F1 10 Tf 72 600 Td (in the) Tj ET "
      "BT /F1 10 Tf 72.4 699.6 Td (Ned the) Tj ET");
  EXPECT_EQ(LineTexts(*later), (std::vector<std::string>{"Ned the", "in the"}));
  // An outline drawn as copies set 1.5 points around the text, then the text.
  std::string outline = "BT /F1 10 Tf ";
  for (int i = 0; i <= 8; ++i) {
    double a = i * M_PI / 4, r = i == 8 ? 0 : 1.5;
    outline += "1 0 0 1 " + std::to_string(72 + r * std::cos(a)) + " " + std::to_string(700 + r * std::sin(a)) +
               " Tm (whiteout-outline) Tj ";
  }
  EXPECT_EQ(LineTexts(*Recognize(outline + "ET")), (std::vector<std::string>{"whiteout-outline"}));
  // Labels drawn two points above each other (two axes meeting) are two labels.
  TkwPDFRecognizedContentRef ticks =
      Recognize("BT /F1 7 Tf 1 0 0 1 264 639.6 Tm (10000) Tj 1 0 0 1 264 637.6 Tm (10000) Tj ET");
  EXPECT_EQ(WordTexts(*ticks).size(), 2u);
  // Dots of a leader row, each a word a little wider than its gap, all stay.
  TkwPDFRecognizedContentRef leader = Recognize("BT /F1 10 Tf 72 700 Td (. . . . .) Tj ET");
  EXPECT_EQ(WordTexts(*leader).size(), 5u);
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

TEST(TextRecognition, VerticalTextReadsDownColumnsFromRightToLeft) {
  // Two columns of 20-point text: the right one drawn first at x 500, the
  // left one at x 470 whose "A" has its own advance of 0.6 em.
  TkwPDFRecognizedContentRef content = Recognize(
      "BT /F4 20 Tf 1 0 0 1 500 700 Tm <000100020003> Tj 1 0 0 1 470 700 Tm <00040005> Tj <0001> Tj ET");
  ASSERT_EQ(LineTexts(*content).size(), 2u);
  // Each ideograph is a word; a letter after one joins it, as in horizontal text.
  EXPECT_EQ(WordTexts(*content), (std::vector<std::string>{"\u7e26", "\u66f8", "\u304d", "\u4e2dA", "\u7e26"}));
  // Each character's box is the em square below its pen position (the "A"
  // as long as its advance), turned to the column's direction.
  TkwPDFTextCharacters chars;
  for (const TkwPDFTextWordRef& word : content->Words())
    for (const TkwPDFTextCharacter& c : word->Characters()) chars.push_back(c);
  struct TBox {
    float Left, Right, Top, Bottom;
  } boxes[] = {{490, 510, 700, 680}, {490, 510, 680, 660}, {490, 510, 660, 640},
               {460, 480, 700, 680}, {460, 480, 680, 668}, {460, 480, 668, 648}};
  ASSERT_EQ(chars.size(), std::size(boxes));
  for (size_t i = 0; i < chars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(chars[i].Bounds.Angle, -M_PI / 2, 1e-4);
    TkwPDFRectangle box = chars[i].Bounds.BoundingBox();
    EXPECT_NEAR(box.FLeft, boxes[i].Left, 0.01);
    EXPECT_NEAR(box.FRight, boxes[i].Right, 0.01);
    EXPECT_NEAR(box.FTop, boxes[i].Top, 0.01);
    EXPECT_NEAR(box.FBottom, boxes[i].Bottom, 0.01);
  }
  // The word's box spans its characters down the column.
  TkwPDFRectangle word = content->Word(4)->WordParts()[0]->Bounds().BoundingBox();
  EXPECT_NEAR(word.FTop, 700, 0.01);
  EXPECT_NEAR(word.FBottom, 668, 0.01);
  // Ruby drawn between the characters it annotates becomes a row of its own.
  TkwPDFRecognizedContentRef ruby = Recognize(
      "BT /F4 20 Tf 1 0 0 1 500 700 Tm <0001> Tj /F4 8 Tf 1 0 0 1 514 700 Tm <00030003> Tj "
      "/F4 20 Tf 1 0 0 1 500 680 Tm <0002> Tj /F4 8 Tf 1 0 0 1 514 680 Tm <0003> Tj ET");
  EXPECT_EQ(LineTexts(*ruby), (std::vector<std::string>{"\u7e26\u66f8", "\u304d\u304d \u304d"}));  // apart by 4 points
  // Upright Latin text in a vertical column keeps its letters together.
  TkwPDFRecognizedContentRef latin = Recognize("BT /F4 20 Tf 1 0 0 1 500 700 Tm <000500050005> Tj ET");
  EXPECT_EQ(WordTexts(*latin), (std::vector<std::string>{"AAA"}));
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

TEST(TextRecognition, ControlCharactersOfAFontAreNoText) {
  // G maps to a form feed: it would start a new page in extracted text.
  TkwPDFRecognizedContentRef content = Recognize("BT /F3 10 Tf 72 700 Td (EGF) Tj ET");
  EXPECT_EQ(U8(content->Text()).find('\f'), std::string::npos);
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

TEST(TextRecognition, AnnotationAppearancesAreReadAfterThePage) {
  // A free-text annotation whose appearance shows its text, and a hidden one.
  const std::string objects =
      "100 0 obj << /Type /Annot /Subtype /FreeText /Rect [300 500 400 520] /Contents (note text) /AP << /N 101 0 R >> >> endobj\n"
      "101 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 3 0 R >> >>"
      " /Length @LENGTH >>\nstream\nBT /F1 10 Tf 2 6 Td (note text) Tj ET q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q\nendstream\nendobj\n"
      "102 0 obj << /Type /Annot /Subtype /FreeText /F 2 /Rect [300 400 400 420] /AP << /N 101 0 R >> >> endobj\n";
  auto doc = kwtest::TextDocument({"BT /F1 10 Tf 72 700 Td (page text) Tj ET"}, "/Annots [100 0 R 102 0 R]", objects);
  TkwPDFPage& page = *doc->PageInfo(0);
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(page);
  EXPECT_EQ(LineTexts(*content), (std::vector<std::string>{"page text", "note text"}));
  EXPECT_NEAR(content->Word(3)->WordParts()[0]->Bounds().Left, 302, 0.01);
  EXPECT_TRUE(content->Images().empty());  // images of appearances are not the page's images
  auto recognize = [&](TkwPDFRecognitionObjects AObjects) {
    TkwPDFRecognizedContentRef result(new TkwPDFRecognizedContent());
    TkwPDFDocumentContentRecognizer recognizer(*result, AObjects);
    page.RunLocked([&] { recognizer.Recognize(page); });
    return LineTexts(*result);
  };
  const TkwPDFRecognitionObjects text = kwRecognitionObject(TkwPDFRecognitionObject::rmText);
  const TkwPDFRecognitionObjects annotations = kwRecognitionObject(TkwPDFRecognitionObject::rmAnnotations);
  const TkwPDFRecognitionObjects fields = kwRecognitionObject(TkwPDFRecognitionObject::rmExcludeField);
  EXPECT_EQ(recognize(text), (std::vector<std::string>{"page text"}));
  EXPECT_EQ(recognize(text | annotations | fields), (std::vector<std::string>{"page text"}));
}

TEST(TextRecognition, ImagesAreDecodedOnlyWhenAskedFor) {
  // A 2 x 1 image whose data is not even valid Flate: recognition must not care.
  const std::string objects =
      "100 0 obj << /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"
      " /Filter /FlateDecode /Length 4 >>\nstream\njunk\nendstream\nendobj\n"
      "101 0 obj << /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"
      " /Length 2 >>\nstream\n\x10\xf0\nendstream\nendobj\n";
  auto doc = kwtest::TextDocument({"q 50 0 0 20 10 10 cm /Im1 Do Q q 40 0 0 40 100 100 cm /Im2 Do Q"},
                                  "/Resources << /XObject << /Im1 100 0 R /Im2 101 0 R >> >>", objects);
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*doc->PageInfo(0));
  ASSERT_EQ(content->Images().size(), 2u);
  EXPECT_EQ(doc->Warnings().Count(), 0u);
  // Last drawn first.
  EXPECT_FLOAT_EQ(content->Images()[0]->Bounds().FLeft, 100);
  TkwPDFDecodedImageRef pixels = content->Images()[0]->Bitmap();
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->Width, 2);
  EXPECT_EQ(pixels->Height, 1);
  EXPECT_EQ(content->Images()[0]->Bitmap(), pixels);  // decoded once
  EXPECT_FALSE(content->Images()[1]->Bitmap());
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
