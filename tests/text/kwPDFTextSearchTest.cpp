// Search over small documents: options, diacritics, ligatures, hyphenated
// words, wrap-around, direction changes, progress and cancellation; the
// facade's collect-all search.
#include <gtest/gtest.h>

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFTextEncoding.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "engine/text/kwPDFSelection.h"
#include "text/kwTextTestSupport.h"

using namespace kw;
using TStatus = TkwPDFDocumentTextSearchStatus;
using TDirection = TkwPDFDocumentTextSearchDirection;

namespace {

std::string Line(const std::string& AText, int AY = 700) {
  return "BT /F1 10 Tf 72 " + std::to_string(AY) + " Td (" + AText + ") Tj ET\n";
}

TkwPDFDocumentTextSearchOptions Options(bool AWhole = false, bool ACase = false, bool AIgnoreDiacritics = true) {
  TkwPDFDocumentTextSearchOptions o;
  o.WholeWords = AWhole;
  o.CaseSensitive = ACase;
  o.IgnoreDiacritics = AIgnoreDiacritics;
  return o;
}

// The matched text of a result.
std::string Matched(TkwPDFDocument& ADoc, const TkwPDFDocumentTextSearchResult& AResult) {
  TkwPDFTextSelection selection({AResult.Range});
  return TkwPDFTextEncoding::ToUTF8(selection.Text(ADoc.Catalog().Pages()));
}

}  // namespace

TEST(TextSearch, OptionsDecideWhatMatches) {
  auto doc = kwtest::TextDocument({Line("at the end.") + Line("R\351sum\351 of the other Office", 680) +
                                   Line("a well-known students' text", 660) + Line("don't stop: \\(12\\)", 640)});
  struct TCase {
    const char* Text;
    TkwPDFDocumentTextSearchOptions Options;
    const char* Match;  // "" for none
  } cases[] = {
      {"the end", Options(), "the end"},
      {"the end", Options(true), ""},          // the page word keeps its period
      {"THE END", Options(false, true), ""},
      {"resume", Options(), "R\u00e9sum\u00e9"},
      {"resume", Options(false, false, false), ""},
      {"r\u00e9sum\u00e9", Options(false, false, false), "R\u00e9sum\u00e9"},
      {"the", Options(true), "the"},
      {"other", Options(), "other"},
      {"her", Options(), "her"},               // inside "other"
      {"her", Options(true), ""},
      {"office", Options(false, true), ""},
      {"well", Options(true), "well"},         // a dash ends a word
      {"known", Options(true), "known"},
      {"students", Options(true), "students"}, // an apostrophe after it does not count
      {"don", Options(true), ""},              // an apostrophe inside does
      {"\u0661\u0662", Options(), "12"},       // Arabic-Indic digits
      {"", Options(), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    doc->TextSearch().Reset();
    TkwPDFDocumentTextSearchResult r = doc->FindText(TkwPDFTextEncoding::FromUTF8(c.Text), c.Options);
    if (*c.Match) {
      ASSERT_EQ(r.Status, TStatus::tssFound);
      EXPECT_EQ(Matched(*doc, r), c.Match);
    } else {
      EXPECT_EQ(r.Status, TStatus::tssNotFound);
    }
  }
}

TEST(TextSearch, LigaturesAndHyphenatedWordsAreFoundWhole) {
  auto doc = kwtest::TextDocument({"BT /F2 10 Tf 72 700 Td (o\\002ce \\001nd) Tj ET\n" + Line("a hyphen-", 680) +
                                   Line("ated word", 666)});
  for (const char* text : {"office", "find", "hyphenated", "hyphenated word"}) {
    SCOPED_TRACE(text);
    doc->TextSearch().Reset();
    EXPECT_EQ(doc->FindText(TkwPDFTextEncoding::FromUTF8(text), Options(true)).Status, TStatus::tssFound);
  }
}

TEST(TextSearch, WrapsAroundAfterReportingTheEnd) {
  auto doc = kwtest::TextDocument({Line("one match"), Line("nothing"), Line("match two match")});
  std::u16string text = u"match";
  std::vector<std::pair<int, int>> found;  // page, word
  std::vector<TStatus> statuses;
  for (int i = 0; i < 6; ++i) {
    TkwPDFDocumentTextSearchResult r = doc->FindText(text);
    statuses.push_back(r.Status);
    found.push_back({r.Range.PageIndex, r.Range.StartPosition.WordIndex});
  }
  std::vector<TStatus> expected = {TStatus::tssFound, TStatus::tssFound, TStatus::tssFound,
                                   TStatus::tssFinished, TStatus::tssFound, TStatus::tssFound};
  EXPECT_EQ(statuses, expected);
  EXPECT_EQ(found[0], std::make_pair(0, 2));
  EXPECT_EQ(found[1], std::make_pair(2, 1));
  EXPECT_EQ(found[2], std::make_pair(2, 3));
  EXPECT_EQ(found[4], std::make_pair(0, 2));
  EXPECT_EQ(found[5], std::make_pair(2, 1));
}

TEST(TextSearch, ChangingTheDirectionGoesBackFromTheMatch) {
  auto doc = kwtest::TextDocument({Line("a b a"), Line("a")});
  TkwPDFDocumentTextSearchOptions forward = Options(true);
  TkwPDFDocumentTextSearchOptions backward = forward;
  backward.Direction = TDirection::tsdBackward;
  EXPECT_EQ(doc->FindText(u"a", forward).Range.StartPosition.WordIndex, 1);
  TkwPDFDocumentTextSearchResult second = doc->FindText(u"a", forward);
  EXPECT_EQ(second.Range.StartPosition.WordIndex, 3);
  TkwPDFDocumentTextSearchResult back = doc->FindText(u"a", backward);
  EXPECT_EQ(back.Status, TStatus::tssFound);
  EXPECT_EQ(back.Range.PageIndex, 0);
  EXPECT_EQ(back.Range.StartPosition.WordIndex, 1);
  // Backward from the first word wraps to the last page.
  TkwPDFDocumentTextSearchResult wrapped = doc->FindText(u"a", backward);
  EXPECT_EQ(wrapped.Range.PageIndex, 1);
}

TEST(TextSearch, NotFoundCompletesAndEmptyDocumentsFindNothing) {
  auto doc = kwtest::TextDocument({Line("alpha"), "", Line("beta")});
  bool completed = false;
  doc->TextSearch().OnComplete = [&](bool AValue) { completed = AValue; };
  EXPECT_EQ(doc->FindText(u"gamma").Status, TStatus::tssNotFound);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(doc->TextSearch().Completed());
  TkwPDFDocument empty;
  EXPECT_EQ(empty.FindText(u"alpha").Status, TStatus::tssNotFound);
}

TEST(TextSearch, CollectsEveryMatchWithProgressAndCancels) {
  auto doc = kwtest::TextDocument({Line("x y x"), Line("y"), Line("x")});
  std::vector<int> percents;
  doc->OnSearchProgress = [&](TkwPDFDocument&, int, int APercent) { percents.push_back(APercent); };
  TkwPDFPageTextRanges ranges;
  doc->FindText(u"x", Options(true), ranges);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].PageIndex, 0);
  EXPECT_EQ(ranges[1].PageIndex, 0);
  EXPECT_EQ(ranges[2].PageIndex, 2);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // Cancelling after the first page keeps what was found there.
  doc->OnSearchProgress = [&](TkwPDFDocument&, int, int) { throw EkwPDFAbortException(); };
  doc->FindText(u"x", Options(true), ranges);
  EXPECT_EQ(ranges.size(), 2u);
  // An aborted incremental search starts anew.
  EXPECT_EQ(doc->FindText(u"y").Status, TStatus::tssFound);
  EXPECT_EQ(doc->FindText(u"y").Status, TStatus::tssFound);  // on to page 2: progress aborts
  EXPECT_TRUE(doc->TextSearch().Aborted());
  doc->OnSearchProgress = nullptr;
  TkwPDFDocumentTextSearchResult again = doc->FindText(u"y");
  EXPECT_EQ(again.Range.PageIndex, 0);
}

TEST(TextSearch, OptionsPackIntoOneInteger) {
  TkwPDFDocumentTextSearchOptions o = Options(true, true, false);
  o.Direction = TDirection::tsdBackward;
  EXPECT_EQ(o.Pack(), 0x01010101);
  TkwPDFDocumentTextSearchOptions back = TkwPDFDocumentTextSearchOptions::Unpack(o.Pack());
  EXPECT_TRUE(back.CaseSensitive && back.WholeWords && !back.IgnoreDiacritics);
  EXPECT_EQ(back.Direction, TDirection::tsdBackward);
  EXPECT_EQ(TkwPDFDocumentTextSearchOptions::Default().Pack(), 0);
}
