#pragma once
// Finding text in a document word by word over the pages' recognized words:
// the sequential search keeps its place between calls (forwards, backwards,
// wrapping round the document); the continuous search collects every match.
// Only the page being searched holds recognized content.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/model/kwPDFPageTreeObject.h"
#include "engine/text/kwPDFSearchText.h"
#include "engine/text/kwPDFText.h"

namespace kw {

enum class TkwPDFDocumentTextSearchDirection : uint8_t { tsdForward, tsdBackward };
enum class TkwPDFDocumentTextSearchStatus : uint8_t { tssFound, tssNotFound, tssFinished };

struct TkwPDFDocumentTextSearchOptions {
  bool CaseSensitive = false;
  TkwPDFDocumentTextSearchDirection Direction = TkwPDFDocumentTextSearchDirection::tsdForward;
  bool WholeWords = false;
  // "resume" finds "résumé"; false compares letters with their marks.
  bool IgnoreDiacritics = true;
  static TkwPDFDocumentTextSearchOptions Default() { return {}; }
  // Packed into one integer: case in the low byte, direction in the second,
  // whole words in the third, exact diacritics in the fourth.
  int32_t Pack() const;
  static TkwPDFDocumentTextSearchOptions Unpack(int32_t AValue);
};

struct TkwPDFDocumentTextSearchResult {
  TkwPDFPageTextRange Range;
  TkwPDFDocumentTextSearchStatus Status = TkwPDFDocumentTextSearchStatus::tssNotFound;
};

class TkwPDFDocumentSequentialTextSearch {
public:
  virtual ~TkwPDFDocumentSequentialTextSearch() = default;
  // Continues the search of AText in APages from where the last call ended,
  // or starts anew at APageIndex when the pages, the text or the options
  // (other than the direction) changed. Changing only the direction goes on
  // from the current match the other way.
  TkwPDFDocumentTextSearchStatus Find(TkwPDFPageList& APages, const std::u16string& AText,
                                      TkwPDFDocumentTextSearchResult& AResult, int APageIndex,
                                      const TkwPDFDocumentTextSearchOptions& AOptions);
  // Forgets the running search (the next Find starts anew).
  void Reset();
  bool Completed() const { return FCompleted; }
  bool Aborted() const { return FAborted; }
  const TkwPDFDocumentTextSearchResult& LastSearchResult() const { return FLastSearchResult; }

  // Progress after each page passed: page index and percent of the pages.
  // Throwing EkwPDFAbortException from it cancels the search quietly.
  std::function<void(int APageIndex, int APercent)> OnProgress;
  // Told whenever the search becomes completed or starts again.
  std::function<void(bool ACompleted)> OnComplete;

protected:
  // One page's words in search form: each word split by the search rules,
  // every code unit remembering the character it came from.
  struct TToken {
    std::u16string Text;
    std::vector<TkwPDFPageTextPosition> Places;
  };

private:
  void Start(TkwPDFPageList& APages, int APageIndex);
  bool LoadPage(int APageIndex);
  void ReleasePage();
  // Steps one word in the search direction; false after a full cycle
  // without a match.
  bool MoveNext();
  void PageDone();
  bool TryMatch(TkwPDFPageTextRange& ARange) const;
  void SetCompleted(bool AValue);
  TkwPDFDocumentTextSearchStatus RunLoop(TkwPDFDocumentTextSearchResult& AResult);

  TkwPDFPageList* FDocument = nullptr;
  std::u16string FSearchString;
  std::vector<std::u16string> FSearchWords;
  TkwPDFDocumentTextSearchOptions FOptions;
  int FPageIndex = 0, FWordIndex = -1;
  int FStartPageIndex = 0, FStartWordIndex = -1;
  int FCallPageIndex = 0, FCallWordIndex = -1, FPageSteps = 0;
  bool FCallOutside = true;
  std::vector<TToken> FPageWords;
  int FRecognizedContentPageIndex = -1;
  std::set<int> FProcessedPageIndexes;
  bool FStarted = false, FHasResults = false, FCompleted = false, FAborted = false;
  TkwPDFDocumentTextSearchResult FLastSearchResult;
};

// Collects every match of the document from the starting page on.
class TkwPDFDocumentContinuousTextSearch : public TkwPDFDocumentSequentialTextSearch {
public:
  // Runs the search to its end; the list holds every match and, last, the
  // record that ended it (not found or finished).
  void Run(TkwPDFPageList& APages, const std::u16string& AText, int APageIndex,
           const TkwPDFDocumentTextSearchOptions& AOptions);
  // Moves to the next result in the direction (wrapping) and returns it.
  TkwPDFDocumentTextSearchResult Next(TkwPDFDocumentTextSearchDirection ADirection);
  const std::vector<TkwPDFDocumentTextSearchResult>& Results() const { return FSearchResultList; }
  TkwPDFPageTextRanges GetFoundRanges() const;

private:
  std::vector<TkwPDFDocumentTextSearchResult> FSearchResultList;
  int FCurrentResultIndex = -1;
  int FNotFoundRecordIndex = -1;
};

}  // namespace kw
