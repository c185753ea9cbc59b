// Selections and their text, hit-testing points to words, lines and images,
// and the counting of quick clicks.
#include <gtest/gtest.h>

#include "engine/base/kwPDFTextEncoding.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "engine/text/kwPDFSelection.h"
#include "engine/text/kwPDFTextHitTest.h"
#include "text/kwTextTestSupport.h"

using namespace kw;

namespace {

std::string U8(const std::u16string& AText) { return TkwPDFTextEncoding::ToUTF8(AText); }

const char* kPage =
    "BT /F1 10 Tf 72 700 Td (first line here) Tj 0 -14 Td (second line) Tj ET\n"
    "BT /F2 10 Tf 72 600 Td (\\001ne o\\002ce) Tj ET\n"
    "q 100 0 0 50 300 300 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q";

}  // namespace

TEST(TextSelection, TextOfRangesAcrossLinesAndPages) {
  auto doc = kwtest::TextDocument({kPage, "BT /F1 10 Tf 72 700 Td (page two) Tj ET"});
  TkwPDFPageList& pages = doc->Catalog().Pages();
  struct TCase {
    const char* Name;
    TkwPDFPageTextRanges Ranges;
    const char* Text;
  } cases[] = {
      {"inside a word", {{0, {1, 1}, {1, 4}, false}}, "irs"},
      {"across lines", {{0, {2, 2}, {4, 3}, false}}, "ne here\r\nsec"},
      {"ligatures expanded", {{0, {6, 0}, {7, 4}, false}}, "fine office"},
      {"two pages", {{0, {5, 0}, {5, 4}, false}, {1, {}, {}, true}}, "line\r\npage two"},
      {"a word that is gone", {{0, {40, 0}, {41, 1}, false}}, ""},
      {"a page that is gone", {{7, {}, {}, true}}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwPDFTextSelection selection(c.Ranges);
    EXPECT_EQ(U8(selection.Text(pages)), c.Text);
  }
  EXPECT_EQ(U8(kwSelectAll(pages)->Text(pages)), "first line here\r\nsecond line\r\nfine office\r\npage two");
}

TEST(TextSelection, HighlightRectanglesCoverTheSelectedCharacters) {
  auto doc = kwtest::TextDocument({kPage});
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*doc->PageInfo(0));
  TkwPDFTextHighlight whole({{0, {1, 0}, {1, 5}, false}});
  std::vector<TkwPDFOrientedRect> rects = whole.PageRects(*content, 0);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].Left, 72, 0.01);
  TkwPDFTextHighlight slice({{0, {1, 1}, {1, 3}, false}});
  rects = slice.PageRects(*content, 0);
  ASSERT_EQ(rects.size(), 1u);
  // "i" and "r" of Helvetica after "f": 2.78 + 2.22 + 3.33 points.
  EXPECT_NEAR(rects[0].Left, 72 + 2.78, 0.01);
  EXPECT_NEAR(rects[0].Width, 2.22 + 3.33, 0.01);
  EXPECT_TRUE(slice.PageRects(*content, 1).empty());
}

TEST(TextSelection, PointsHitWordsLinesAndImages) {
  auto doc = kwtest::TextDocument({kPage});
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*doc->PageInfo(0));
  TkwPointF expansion{2, 2};
  std::optional<TkwPDFPageTextRange> word = kwWordRangeAt(0, *content, {100, 703}, expansion);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->StartPosition.WordIndex, 2);  // "line"
  EXPECT_EQ(word->EndPosition.Offset, 4);
  std::optional<TkwPDFPageTextRange> line = kwLineRangeAt(0, *content, {100, 689}, expansion);
  ASSERT_TRUE(line);
  EXPECT_EQ(U8(TkwPDFTextSelection({*line}).Text(doc->Catalog().Pages())), "second line");
  EXPECT_FALSE(kwWordRangeAt(0, *content, {500, 100}, expansion));
  TkwPDFPageTextPosition p = kwFindTextPosition(*content, {72.5, 703}, expansion);
  EXPECT_EQ(p.WordIndex, 1);
  EXPECT_EQ(p.Offset, 0);
  EXPECT_NE(kwImageAt(*content, {350, 320}), nullptr);
  EXPECT_EQ(kwImageAt(*content, {250, 320}), nullptr);
  TkwPDFImageSelection image(0, kwImageAt(*content, {350, 320}));
  EXPECT_EQ(image.HitCode(), 3);
  EXPECT_FLOAT_EQ(image.Bounds({612, 792}).FRight, 400);
}

TEST(TextSelection, DragRangesRunBetweenTwoPositionsInEitherOrder) {
  auto doc = kwtest::TextDocument({kPage, "BT /F1 10 Tf 72 700 Td (page two) Tj ET", kPage});
  TkwPDFPageList& pages = doc->Catalog().Pages();
  TkwPDFPageTextRanges ranges = kwRangesBetween(pages, {2, {1, 2}}, {0, {7, 1}});
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].PageIndex, 0);
  EXPECT_EQ(ranges[0].StartPosition.WordIndex, 7);
  EXPECT_EQ(ranges[1].PageIndex, 1);
  EXPECT_EQ(ranges[2].EndPosition.Offset, 2);
  EXPECT_EQ(U8(TkwPDFTextSelection(ranges).Text(pages)), "ffice\r\npage two\r\nfi");
}

TEST(TextSelection, QuickClicksCountUpToFourAndStartOver) {
  TkwPDFViewerClickController clicks;
  const int64_t interval = 400;
  struct TStep {
    int64_t Time;
    int Button;
    TkwPointF Point;
    int Count;
  } steps[] = {
      {1000, 1, {10, 10}, 1}, {1100, 1, {11, 10}, 2}, {1200, 1, {11, 11}, 3}, {1300, 1, {11, 11}, 4},
      {1400, 1, {11, 11}, 1},   // a fifth click starts over
      {1500, 1, {16, 11}, 1},   // five pixels away
      {1600, 2, {16, 11}, 1},   // another button
      {2100, 2, {16, 11}, 1},   // too late
  };
  for (const TStep& s : steps) EXPECT_EQ(clicks.Click(s.Time, s.Button, s.Point, interval), s.Count) << s.Time;
}
