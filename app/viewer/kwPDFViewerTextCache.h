#pragma once
// The recognized text of the pages the viewer works with (hover, selection,
// highlights), recognized on a worker thread so that moving the pointer or
// painting never waits for a page's text, and kept for a bounded number of
// recently used pages (the renderer may release it on the pages themselves).
#include <deque>
#include <map>
#include <set>

#include <QObject>

#include "app/viewer/kwPDFViewerWorker.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/text/kwPDFRecognizedObject.h"

namespace kw {

class TkwPDFViewerTextCache : public QObject {
  Q_OBJECT
public:
  explicit TkwPDFViewerTextCache(QObject* AParent = nullptr);
  ~TkwPDFViewerTextCache() override;

  // Forgets everything (waiting for a running recognition) and works on ADocument.
  void SetDocument(TkwPDFDocument* ADocument);
  // The page's text when it is at hand; otherwise nullptr, and with
  // ARequest its recognition is started in the background (Ready follows).
  TkwPDFRecognizedContentRef Peek(int APageIndex, bool ARequest = true);
  // The page's text, recognized now on the calling thread when not at hand.
  TkwPDFRecognizedContentRef Get(int APageIndex);
  // Pages kept at most.
  static constexpr size_t kLimit = 24;

signals:
  void Ready(int APageIndex);

private:
  void Keep(int APageIndex, TkwPDFRecognizedContentRef AContent);

  TkwPDFDocument* FDocument = nullptr;
  TkwPDFViewerWorker FWorker;
  std::map<int, TkwPDFRecognizedContentRef> FPages;
  std::deque<int> FOrder;  // oldest first
  std::set<int> FRequested;
};

}  // namespace kw
