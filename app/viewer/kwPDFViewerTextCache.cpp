#include "app/viewer/kwPDFViewerTextCache.h"

#include <algorithm>

#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFPageTextRecognition.h"

namespace kw {

TkwPDFViewerTextCache::TkwPDFViewerTextCache(QObject* AParent) : QObject(AParent), FWorker(this) {}

TkwPDFViewerTextCache::~TkwPDFViewerTextCache() { FWorker.CancelAll(true); }

void TkwPDFViewerTextCache::SetDocument(TkwPDFDocument* ADocument) {
  FWorker.CancelAll(true);
  FPages.clear();
  FOrder.clear();
  FRequested.clear();
  FDocument = ADocument;
}

void TkwPDFViewerTextCache::Keep(int APageIndex, TkwPDFRecognizedContentRef AContent) {
  if (FPages.count(APageIndex)) std::erase(FOrder, APageIndex);
  FPages[APageIndex] = std::move(AContent);
  FOrder.push_back(APageIndex);
  while (FOrder.size() > kLimit) {
    FPages.erase(FOrder.front());
    FOrder.pop_front();
  }
}

TkwPDFRecognizedContentRef TkwPDFViewerTextCache::Peek(int APageIndex, bool ARequest) {
  auto found = FPages.find(APageIndex);
  if (found != FPages.end()) return found->second;
  if (!ARequest || !FDocument || APageIndex < 0 || APageIndex >= FDocument->PageCount()) return nullptr;
  if (!FRequested.insert(APageIndex).second) return nullptr;
  TkwPDFPage* page = FDocument->PageWalkingTo(APageIndex);
  if (!page) return nullptr;
  FWorker.Post([this, page, APageIndex](const TkwPDFViewerWorker::TCanceled& ACanceled) {
    if (ACanceled()) return;
    // Recognition reports what it could not read as the document's warning
    // and answers an empty content; it does not throw.
    TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*page);
    FWorker.Deliver([this, APageIndex, content] {
      FRequested.erase(APageIndex);
      Keep(APageIndex, content);
      emit Ready(APageIndex);
    });
  });
  return nullptr;
}

TkwPDFRecognizedContentRef TkwPDFViewerTextCache::Get(int APageIndex) {
  if (TkwPDFRecognizedContentRef content = Peek(APageIndex, false)) return content;
  if (!FDocument || APageIndex < 0 || APageIndex >= FDocument->PageCount()) return nullptr;
  TkwPDFPage* page = FDocument->PageWalkingTo(APageIndex);
  if (!page) return nullptr;
  // A recognition of the same page on the worker holds the page's lock: this
  // waits for it and then takes its result.
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*page);
  Keep(APageIndex, content);
  return content;
}

}  // namespace kw
