#pragma once
// The background renderer of a page view: it keeps the wanted pages (the
// visible rows and a prefetch row on each side) rendered at the view's factor,
// one page at a time in ascending order, through a background service, and
// stores the results in the two-level cache.
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include <QObject>
#include <QTimer>

#include "app/viewer/kwPDFBackgroundService.h"
#include "app/viewer/kwPDFDocumentViewerCacheStorage.h"

namespace kw {

class TkwPDFDocumentViewerAsyncRenderer : public QObject {
  Q_OBJECT
public:
  explicit TkwPDFDocumentViewerAsyncRenderer(QObject* AParent = nullptr);
  ~TkwPDFDocumentViewerAsyncRenderer() override;

  // Page index → render factor (the zoom factor / 100, or a thumbnail width).
  std::function<double(int)> OnGetRenderFactor;
  // Makes the body of the render task of a page at a factor.
  std::function<TkwPDFBackgroundService::TWork(int, double)> OnCreateRenderWork;
  // A page's bitmap changed: repaint it.
  std::function<void(int)> OnPageChanged;
  // The renderer became idle: the document may release parsed page contents.
  std::function<void(const std::set<int>&)> OnReleasePageContents;
  // Milliseconds the wanted set must stay unchanged before rendering starts
  // (0: at once).
  int RenderDelay = 0;
  // Synchronous rendering (machines with one processor): no background
  // tasks; a wanted page is rendered on the spot when it is painted (RenderNow).
  void SetSynchronous(bool AValue) { FSynchronous = AValue; }
  bool Synchronous() const { return FSynchronous; }
  // Synchronous mode: renders a wanted page that has no current bitmap now;
  // true when it has one afterwards.
  bool RenderNow(int APageIndex);

  // Takes the visible pages (ascending) and the rows they and the prefetch
  // rows cover; with AForce every wanted page is rendered again.
  void UpdateWanted(const std::vector<int>& AVisible, const std::vector<int>& AWanted, bool AForce);
  void Start();
  void Stop();
  bool IsStopped() const { return FStopped; }
  // Cancels everything and waits for the running task; empties queue and caches.
  void Clear();
  // Moves current bitmaps to the second level so that every wanted page is
  // rendered again once started (after a zoom pause or a content change).
  void ReleaseContent();

  TkwPDFDocumentViewerCacheStorage& Storage() { return FStorage; }
  TkwPDFBackgroundService& Service() { return *FService; }
  bool IsIdle() const { return FQueue.empty() && FActiveTaskCount == 0; }
  int StartVisiblePageIndex() const { return FStartVisiblePageIndex; }
  int EndVisiblePageIndex() const { return FEndVisiblePageIndex; }
  // Pages handed to the service since the document was loaded (for tests and benchmarks).
  int RenderedCount() const { return FRenderedCount; }

private:
  void TimerTick();
  void Completed(int APageIndex, const QImage& ABitmap, double AFactor);
  void Canceled(int APageIndex, double AFactor);

  TkwPDFDocumentViewerCacheStorage FStorage;
  TkwPDFBackgroundService* FService;
  std::deque<std::pair<int, double>> FQueue;
  QTimer FTimer;
  QTimer FDelayTimer;
  std::set<int> FRendering;
  std::set<int> FUsedPages;  // pages whose contents were parsed since the last release
  int FStartVisiblePageIndex = -1, FEndVisiblePageIndex = -1;
  int FActiveTaskCount = 0;
  int FMaxActiveTaskCount = 1;
  int FRenderedCount = 0;
  bool FStopped = false;
  bool FNeedPackDocumentContent = false;
  bool FForceRefresh = false;
  bool FSynchronous = false;
  std::set<int> FFailed;  // synchronous mode: pages that failed at the current factor
};

}  // namespace kw
