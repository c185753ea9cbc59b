// The document's search operations: the incremental search kept between
// calls and the collection of every match.
#include "engine/document/kwPDFDocument.h"

namespace kw {

TkwPDFDocumentTextSearchResult TkwPDFDocument::FindText(const std::u16string& AText,
                                                        const TkwPDFDocumentTextSearchOptions& AOptions,
                                                        int APageIndex) {
  TkwPDFDocumentTextSearchResult result;
  FTextSearch.OnProgress = [this](int APage, int APercent) {
    if (OnSearchProgress) OnSearchProgress(*this, APage, APercent);
  };
  FTextSearch.Find(FCatalog->Pages(), AText, result, APageIndex, AOptions);
  return result;
}

void TkwPDFDocument::FindText(const std::u16string& AText, const TkwPDFDocumentTextSearchOptions& AOptions,
                              TkwPDFPageTextRanges& AFoundRanges) {
  TkwPDFDocumentContinuousTextSearch search;
  search.OnProgress = [this](int APage, int APercent) {
    if (OnSearchProgress) OnSearchProgress(*this, APage, APercent);
  };
  TkwPDFDocumentTextSearchOptions options = AOptions;
  options.Direction = TkwPDFDocumentTextSearchDirection::tsdForward;
  search.Run(FCatalog->Pages(), AText, 0, options);
  AFoundRanges = search.GetFoundRanges();
}

}  // namespace kw
