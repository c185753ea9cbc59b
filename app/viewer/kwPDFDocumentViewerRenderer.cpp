#include "app/viewer/kwPDFDocumentViewerRenderer.h"

#include <algorithm>

#include "app/viewer/kwPDFViewerTypes.h"

namespace kw {

TkwPDFDocumentViewerAsyncRenderer::TkwPDFDocumentViewerAsyncRenderer(QObject* AParent)
    : QObject(AParent), FService(new TkwPDFBackgroundService(this)) {
  FTimer.setInterval(10);
  FDelayTimer.setSingleShot(true);
  connect(&FDelayTimer, &QTimer::timeout, this, [this] { FTimer.start(); });
  connect(&FTimer, &QTimer::timeout, this, &TkwPDFDocumentViewerAsyncRenderer::TimerTick);
  connect(FService, &TkwPDFBackgroundService::RenderingComplete, this, &TkwPDFDocumentViewerAsyncRenderer::Completed);
  connect(FService, &TkwPDFBackgroundService::RenderingCanceled, this, &TkwPDFDocumentViewerAsyncRenderer::Canceled);
}

TkwPDFDocumentViewerAsyncRenderer::~TkwPDFDocumentViewerAsyncRenderer() { FService->CancelAll(true); }

void TkwPDFDocumentViewerAsyncRenderer::UpdateWanted(const std::vector<int>& AVisible, const std::vector<int>& AWanted,
                                                     bool AForce) {
  int first = AVisible.empty() ? -1 : AVisible.front();
  int last = AVisible.empty() ? -1 : AVisible.back();
  if (!AForce && first == FStartVisiblePageIndex && last == FEndVisiblePageIndex && !FStorage.CacheInfos().empty())
    return;
  FStartVisiblePageIndex = first;
  FEndVisiblePageIndex = last;
  std::vector<int> wanted = AWanted;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  FQueue.clear();
  std::map<int, double> infos;
  for (int page : wanted) infos[page] = OnGetRenderFactor ? OnGetRenderFactor(page) : 1.0;
  FStorage.SetCacheInfos(infos, [this](int APage) { FService->CancelPage(APage); });
  // Pages queued or rendering that are no longer wanted are cancelled too.
  for (int page : std::set<int>(FRendering))
    if (!infos.count(page)) FService->CancelPage(page);
  if (AForce) FForceRefresh = true;
  if (AForce) FFailed.clear();
  std::erase_if(FFailed, [&infos](int APage) { return !infos.count(APage); });
  for (auto [page, factor] : infos) {
    if (FForceRefresh || !FStorage.HasBitmap(page, factor)) {
      FStorage.Invalidate(page);
      FQueue.emplace_back(page, factor);
    }
  }
  if (RenderDelay > 0 && !FQueue.empty()) FDelayTimer.start(RenderDelay);
  if (!FTimer.isActive()) FTimer.start();
}

void TkwPDFDocumentViewerAsyncRenderer::TimerTick() {
  if (FStopped || FDelayTimer.isActive()) return;
  if (FQueue.empty() || FActiveTaskCount >= FMaxActiveTaskCount) {
    if (FNeedPackDocumentContent && FQueue.empty() && FActiveTaskCount == 0 && !FService->IsBusy()) {
      FNeedPackDocumentContent = false;
      std::set<int> used;
      used.swap(FUsedPages);
      if (OnReleasePageContents) OnReleasePageContents(used);
    }
    if (FQueue.empty() && FActiveTaskCount == 0 && !FNeedPackDocumentContent) FTimer.stop();
    return;
  }
  auto [page, factor] = FQueue.front();
  FQueue.pop_front();
  if (FStorage.Restore(page, factor)) {
    if (OnPageChanged) OnPageChanged(page);
  } else if (FSynchronous) {
    // Rendered when painted.
    if (OnPageChanged) OnPageChanged(page);
  } else if (OnCreateRenderWork) {
    ++FActiveTaskCount;
    ++FRenderedCount;
    FRendering.insert(page);
    FUsedPages.insert(page);
    FService->Add(page, factor, OnCreateRenderWork(page, factor));
  }
  FNeedPackDocumentContent = true;
  if (FQueue.empty()) FForceRefresh = false;
}

bool TkwPDFDocumentViewerAsyncRenderer::RenderNow(int APageIndex) {
  auto wanted = FStorage.CacheInfos().find(APageIndex);
  if (!FSynchronous || FStopped || wanted == FStorage.CacheInfos().end() || !OnCreateRenderWork) return false;
  double factor = wanted->second;
  if (FStorage.HasBitmap(APageIndex, factor) || FStorage.Restore(APageIndex, factor)) return true;
  if (FFailed.count(APageIndex)) return false;
  QImage bitmap;
  try {
    bitmap = OnCreateRenderWork(APageIndex, factor)([] { return false; });
  } catch (...) {
    // A page that fails to render stays without a bitmap.
  }
  ++FRenderedCount;
  FUsedPages.insert(APageIndex);
  FNeedPackDocumentContent = true;
  if (!FTimer.isActive()) FTimer.start();
  if (bitmap.isNull()) {
    FFailed.insert(APageIndex);
    return false;
  }
  FStorage.Store(APageIndex, std::move(bitmap), factor);
  return true;
}

void TkwPDFDocumentViewerAsyncRenderer::Completed(int APageIndex, const QImage& ABitmap, double AFactor) {
  FActiveTaskCount = std::max(0, FActiveTaskCount - 1);
  FRendering.erase(APageIndex);
  auto it = FStorage.CacheInfos().find(APageIndex);
  if (it != FStorage.CacheInfos().end() && kwSameRenderFactor(it->second, AFactor)) {
    FStorage.Store(APageIndex, ABitmap, AFactor);
    if (OnPageChanged) OnPageChanged(APageIndex);
  }
  if (!FTimer.isActive()) FTimer.start();
}

void TkwPDFDocumentViewerAsyncRenderer::Canceled(int APageIndex, double) {
  FActiveTaskCount = std::max(0, FActiveTaskCount - 1);
  FRendering.erase(APageIndex);
  if (!FTimer.isActive()) FTimer.start();
}

void TkwPDFDocumentViewerAsyncRenderer::Start() {
  FStopped = false;
  if (!FTimer.isActive()) FTimer.start();
}

void TkwPDFDocumentViewerAsyncRenderer::Stop() { FStopped = true; }

void TkwPDFDocumentViewerAsyncRenderer::ReleaseContent() {
  FStorage.ReleaseContainer();
  FStartVisiblePageIndex = FEndVisiblePageIndex = -1;
}

void TkwPDFDocumentViewerAsyncRenderer::Clear() {
  FService->CancelAll(true);
  FDelayTimer.stop();
  FQueue.clear();
  FStorage.Clear();
  FRendering.clear();
  FUsedPages.clear();
  FFailed.clear();
  FActiveTaskCount = 0;
  FRenderedCount = 0;
  FNeedPackDocumentContent = false;
  FForceRefresh = false;
  FStartVisiblePageIndex = FEndVisiblePageIndex = -1;
}

}  // namespace kw
