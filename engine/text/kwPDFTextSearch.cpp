#include "engine/text/kwPDFTextSearch.h"

#include <cmath>

#include "engine/base/kwPDFExceptions.h"
#include "engine/text/kwPDFPageTextRecognition.h"

namespace kw {

using TDirection = TkwPDFDocumentTextSearchDirection;
using TStatus = TkwPDFDocumentTextSearchStatus;

int32_t TkwPDFDocumentTextSearchOptions::Pack() const {
  return (CaseSensitive ? 1 : 0) | (static_cast<int32_t>(Direction) << 8) | ((WholeWords ? 1 : 0) << 16) |
         ((IgnoreDiacritics ? 0 : 1) << 24);
}

TkwPDFDocumentTextSearchOptions TkwPDFDocumentTextSearchOptions::Unpack(int32_t AValue) {
  TkwPDFDocumentTextSearchOptions o;
  o.CaseSensitive = (AValue & 0xFF) != 0;
  o.Direction = ((AValue >> 8) & 0xFF) ? TDirection::tsdBackward : TDirection::tsdForward;
  o.WholeWords = ((AValue >> 16) & 0xFF) != 0;
  o.IgnoreDiacritics = ((AValue >> 24) & 0xFF) == 0;
  return o;
}

// ---- TkwPDFDocumentSequentialTextSearch ----

void TkwPDFDocumentSequentialTextSearch::Reset() {
  ReleasePage();
  FDocument = nullptr;
  FStarted = false;
  FSearchString.clear();
  FSearchWords.clear();
  FLastSearchResult = {};
  FProcessedPageIndexes.clear();
}

void TkwPDFDocumentSequentialTextSearch::SetCompleted(bool AValue) {
  if (FCompleted == AValue) return;
  FCompleted = AValue;
  if (OnComplete) OnComplete(AValue);
}

void TkwPDFDocumentSequentialTextSearch::ReleasePage() {
  if (FDocument && FRecognizedContentPageIndex >= 0 && FRecognizedContentPageIndex < FDocument->Count())
    FDocument->GetPage(FRecognizedContentPageIndex)->PackRecognizedContent();
  FRecognizedContentPageIndex = -1;
  FPageWords.clear();
}

bool TkwPDFDocumentSequentialTextSearch::LoadPage(int APageIndex) {
  if (FRecognizedContentPageIndex == APageIndex) return !FPageWords.empty();
  ReleasePage();
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*FDocument->GetPage(APageIndex));
  FRecognizedContentPageIndex = APageIndex;
  TkwPDFSearchTextOptions options{FOptions.CaseSensitive, FOptions.IgnoreDiacritics};
  static const std::u16string kSpace = u" ";
  for (const TkwPDFTextWordRef& word : content->Words()) {
    TToken all;
    const auto& parts = word->WordParts();
    int offset = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
      const TkwPDFTextCharacters& chars = parts[p]->Characters();
      for (size_t c = 0; c < chars.size(); ++c, ++offset) {
        const std::u16string& text = chars[c].Text;
        // The hyphen of a word broken at a line end is not part of the word.
        if (p + 1 < parts.size() && c + 1 == chars.size() && text.size() == 1 && TkwPDFBaseTextUtils::IsWrapSymbol(text[0]))
          continue;
        TkwPDFSearchText::AppendNormalized(all.Text, text.empty() ? kSpace : text, options);
        all.Places.resize(all.Text.size(), TkwPDFPageTextPosition{word->Index(), offset});
      }
    }
    // Split like the asked text, each piece keeping its places.
    TToken current;
    auto flush = [&] {
      if (!current.Text.empty()) FPageWords.push_back(std::move(current));
      current = {};
    };
    for (size_t i = 0; i < all.Text.size(); ++i) {
      char16_t u = all.Text[i];
      if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n') {
        flush();
        continue;
      }
      current.Text.push_back(u);
      current.Places.push_back(all.Places[i]);
      if (TkwPDFSearchText::IsWordDelimiter(u) || TkwPDFBaseTextUtils::IsCJK(u)) flush();
    }
    flush();
  }
  return !FPageWords.empty();
}

void TkwPDFDocumentSequentialTextSearch::Start(TkwPDFPageList& APages, int APageIndex) {
  ReleasePage();
  FDocument = &APages;
  FStarted = true;
  FAborted = false;
  FHasResults = false;
  SetCompleted(false);
  FProcessedPageIndexes.clear();
  FLastSearchResult = {};
  FPageIndex = std::clamp(APageIndex, 0, APages.Count() - 1);
  LoadPage(FPageIndex);
  // Before the first word going forward, after the last going backward.
  FWordIndex = FOptions.Direction == TDirection::tsdForward ? -1 : static_cast<int>(FPageWords.size());
  FStartPageIndex = FPageIndex;
  FStartWordIndex = FWordIndex;
}

void TkwPDFDocumentSequentialTextSearch::PageDone() {
  FProcessedPageIndexes.insert(FPageIndex);
  int count = FDocument->Count();
  int percent = static_cast<int>(std::lround(100.0 * static_cast<double>(FProcessedPageIndexes.size()) / count));
  int page = FPageIndex;
  ReleasePage();
  if (OnProgress) OnProgress(page, std::min(percent, 100));
}

bool TkwPDFDocumentSequentialTextSearch::MoveNext() {
  int count = FDocument->Count();
  if (count == 0) return false;
  bool forward = FOptions.Direction == TDirection::tsdForward;
  // Starting outside a page's words, one full cycle ends back on that page;
  // starting at a word, the cycle ends at that word (checked by the caller).
  FWordIndex += forward ? 1 : -1;
  while (FWordIndex < 0 || FWordIndex >= static_cast<int>(FPageWords.size())) {
    PageDone();
    FPageIndex = forward ? (FPageIndex + 1) % count : (FPageIndex + count - 1) % count;
    ++FPageSteps;
    LoadPage(FPageIndex);
    FWordIndex = forward ? 0 : static_cast<int>(FPageWords.size()) - 1;
    if (FPageSteps > count || (FCallOutside && FPageSteps >= count)) return false;
  }
  return true;
}

bool TkwPDFDocumentSequentialTextSearch::TryMatch(TkwPDFPageTextRange& ARange) const {
  size_t n = FSearchWords.size();
  if (FWordIndex < 0 || n == 0 || static_cast<size_t>(FWordIndex) + n > FPageWords.size()) return false;
  const TToken* page = &FPageWords[FWordIndex];
  bool whole = FOptions.WholeWords;
  size_t a = 0, b = 0;
  const std::u16string& first = FSearchWords.front();
  if (n == 1) {
    if (whole) {
      if (!TkwPDFSearchText::SameWord(page[0].Text, first, a, b)) return false;
    } else {
      size_t at = page[0].Text.find(first);
      if (at == std::u16string::npos) return false;
      a = at;
      b = at + first.size();
    }
  } else {
    size_t unused = 0;
    if (whole) {
      if (!TkwPDFSearchText::SameWord(page[0].Text, first, a, unused)) return false;
    } else {
      if (!TkwPDFBaseTextUtils::EndsWith(page[0].Text, first)) return false;
      a = page[0].Text.size() - first.size();
    }
    for (size_t i = 1; i + 1 < n; ++i) {
      size_t s = 0, e = 0;
      if (whole ? !TkwPDFSearchText::SameWord(page[i].Text, FSearchWords[i], s, e) : page[i].Text != FSearchWords[i])
        return false;
    }
    const std::u16string& last = FSearchWords.back();
    if (whole) {
      if (!TkwPDFSearchText::SameWord(page[n - 1].Text, last, unused, b)) return false;
    } else {
      if (!TkwPDFBaseTextUtils::StartsWith(page[n - 1].Text, last)) return false;
      b = last.size();
    }
  }
  if (b == 0 || a >= page[0].Places.size() || b > page[n - 1].Places.size()) return false;
  ARange.PageIndex = FPageIndex;
  ARange.WholePage = false;
  ARange.StartPosition = page[0].Places[a];
  ARange.EndPosition = page[n - 1].Places[b - 1];
  ++ARange.EndPosition.Offset;
  return true;
}

TStatus TkwPDFDocumentSequentialTextSearch::RunLoop(TkwPDFDocumentTextSearchResult& AResult) {
  FCallPageIndex = FPageIndex;
  FCallWordIndex = FWordIndex;
  FCallOutside = FWordIndex < 0 || FWordIndex >= static_cast<int>(FPageWords.size());
  FPageSteps = 0;
  while (MoveNext()) {
    bool atStart = FPageIndex == FStartPageIndex && FWordIndex == FStartWordIndex;
    if (FHasResults && atStart) {
      // All the way round: the next call finds this first match again.
      FWordIndex += FOptions.Direction == TDirection::tsdForward ? -1 : 1;
      break;
    }
    bool atCallStart = !FCallOutside && FPageIndex == FCallPageIndex && FWordIndex == FCallWordIndex;
    TkwPDFPageTextRange range;
    if (TryMatch(range)) {
      if (!FHasResults) {
        FHasResults = true;
        FStartPageIndex = FPageIndex;
        FStartWordIndex = FWordIndex;
      }
      FLastSearchResult = {range, TStatus::tssFound};
      AResult = FLastSearchResult;
      return TStatus::tssFound;
    }
    if (atCallStart) break;
  }
  SetCompleted(true);
  FLastSearchResult.Status = FHasResults ? TStatus::tssFinished : TStatus::tssNotFound;
  AResult = FLastSearchResult;
  return AResult.Status;
}

TStatus TkwPDFDocumentSequentialTextSearch::Find(TkwPDFPageList& APages, const std::u16string& AText,
                                                  TkwPDFDocumentTextSearchResult& AResult, int APageIndex,
                                                  const TkwPDFDocumentTextSearchOptions& AOptions) {
  if (AText.empty() || APages.Count() == 0) {
    AResult = {};
    return AResult.Status;
  }
  try {
    bool restart = !FStarted || FAborted || &APages != FDocument || AText != FSearchString ||
                   AOptions.CaseSensitive != FOptions.CaseSensitive || AOptions.WholeWords != FOptions.WholeWords ||
                   AOptions.IgnoreDiacritics != FOptions.IgnoreDiacritics;
    if (restart) {
      FOptions = AOptions;
      FSearchString = AText;
      FSearchWords = TkwPDFSearchText::SplitWords(
          TkwPDFSearchText::Normalize(AText, {AOptions.CaseSensitive, AOptions.IgnoreDiacritics}));
      if (FSearchWords.empty()) {
        FStarted = false;
        AResult = {};
        return AResult.Status;
      }
      Start(APages, APageIndex);
    } else if (AOptions.Direction != FOptions.Direction) {
      // The other way from the current match.
      FOptions.Direction = AOptions.Direction;
      FHasResults = false;
      SetCompleted(false);
    } else if (FCompleted) {
      // A new round after the end was reported.
      FHasResults = false;
      SetCompleted(false);
    }
    if (FRecognizedContentPageIndex != FPageIndex) LoadPage(FPageIndex);
    return RunLoop(AResult);
  } catch (const EkwPDFAbortException&) {
    FAborted = true;
    ReleasePage();
    AResult = FLastSearchResult;
    return AResult.Status;
  }
}

// ---- TkwPDFDocumentContinuousTextSearch ----

void TkwPDFDocumentContinuousTextSearch::Run(TkwPDFPageList& APages, const std::u16string& AText, int APageIndex,
                                             const TkwPDFDocumentTextSearchOptions& AOptions) {
  FSearchResultList.clear();
  Reset();
  TkwPDFDocumentTextSearchResult result;
  while (true) {
    Find(APages, AText, result, APageIndex, AOptions);
    if (Aborted()) break;
    FSearchResultList.push_back(result);
    if (result.Status != TStatus::tssFound) break;
  }
  Reset();
  FNotFoundRecordIndex = static_cast<int>(FSearchResultList.size()) - 1;
  FCurrentResultIndex = -1;
}

TkwPDFDocumentTextSearchResult TkwPDFDocumentContinuousTextSearch::Next(TDirection ADirection) {
  int n = static_cast<int>(FSearchResultList.size());
  if (n == 0) return {};
  if (ADirection == TDirection::tsdForward)
    FCurrentResultIndex = (FCurrentResultIndex + 1) % n;
  else
    FCurrentResultIndex = FCurrentResultIndex <= 0 ? n - 1 : FCurrentResultIndex - 1;
  return FSearchResultList[FCurrentResultIndex];
}

TkwPDFPageTextRanges TkwPDFDocumentContinuousTextSearch::GetFoundRanges() const {
  TkwPDFPageTextRanges ranges;
  for (const TkwPDFDocumentTextSearchResult& r : FSearchResultList)
    if (r.Status == TStatus::tssFound) ranges.push_back(r.Range);
  return ranges;
}

}  // namespace kw
