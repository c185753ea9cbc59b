#include "app/viewer/kwPDFDocumentViewerCacheStorage.h"

#include <algorithm>

#include "app/viewer/kwPDFViewerTypes.h"

namespace kw {

int64_t TkwPDFViewerPageCache::ItemSize(const QImage& ABitmap) {
  if (ABitmap.isNull()) return 0;
  // A 32-bit BMP: the file and information headers, then the rows.
  return 14 + 40 + int64_t(ABitmap.width()) * 4 * ABitmap.height();
}

void TkwPDFViewerPageCache::Add(int APageIndex, TkwPDFViewerCacheItem AItem) {
  auto old = FItems.find(APageIndex);
  if (old != FItems.end()) {
    FSize -= ItemSize(old->second.Bitmap);
    FItems.erase(old);
    FQueue.erase(std::remove(FQueue.begin(), FQueue.end(), APageIndex), FQueue.end());
  }
  FSize += ItemSize(AItem.Bitmap);
  FItems[APageIndex] = std::move(AItem);
  FQueue.push_back(APageIndex);
  if (FSize > FLimit) {
    int64_t target = FLimit - FLimit / 4;
    while (FSize > target && !FQueue.empty()) {
      auto it = FItems.find(FQueue.front());
      FQueue.pop_front();
      if (it == FItems.end()) continue;
      FSize -= ItemSize(it->second.Bitmap);
      FItems.erase(it);
    }
  }
}

const TkwPDFViewerCacheItem* TkwPDFViewerPageCache::Find(int APageIndex) const {
  auto it = FItems.find(APageIndex);
  return it == FItems.end() ? nullptr : &it->second;
}

TkwPDFViewerCacheItem TkwPDFViewerPageCache::Take(int APageIndex) {
  auto it = FItems.find(APageIndex);
  if (it == FItems.end()) return {};
  TkwPDFViewerCacheItem item = std::move(it->second);
  FSize -= ItemSize(item.Bitmap);
  FItems.erase(it);
  FQueue.erase(std::remove(FQueue.begin(), FQueue.end(), APageIndex), FQueue.end());
  return item;
}

void TkwPDFViewerPageCache::Clear() {
  FItems.clear();
  FQueue.clear();
  FSize = 0;
}

void TkwPDFDocumentViewerCacheStorage::MoveToThumbnails(int APageIndex, TkwPDFViewerCacheItem AItem, bool AForce) {
  if (AItem.Bitmap.isNull()) return;
  if (FCacheVisiblePagesOnly && !AForce) return;
  FThumbnails.Add(APageIndex, std::move(AItem));
}

void TkwPDFDocumentViewerCacheStorage::SetCacheInfos(std::map<int, double> AInfos,
                                                     const std::function<void(int)>& AOnCancel) {
  FCacheInfos = std::move(AInfos);
  for (auto it = FContainer.begin(); it != FContainer.end();) {
    if (FCacheInfos.count(it->first)) {
      ++it;
      continue;
    }
    if (AOnCancel) AOnCancel(it->first);
    MoveToThumbnails(it->first, std::move(it->second), false);
    it = FContainer.erase(it);
  }
}

bool TkwPDFDocumentViewerCacheStorage::HasBitmap(int APageIndex, double AFactor) const {
  auto it = FContainer.find(APageIndex);
  return it != FContainer.end() && !it->second.Bitmap.isNull() && kwSameRenderFactor(it->second.Factor, AFactor);
}

const TkwPDFViewerCacheItem* TkwPDFDocumentViewerCacheStorage::Current(int APageIndex) const {
  auto it = FContainer.find(APageIndex);
  return it == FContainer.end() || it->second.Bitmap.isNull() ? nullptr : &it->second;
}

void TkwPDFDocumentViewerCacheStorage::Invalidate(int APageIndex) {
  auto it = FContainer.find(APageIndex);
  if (it == FContainer.end()) return;
  // The stale bitmap stays at hand as a placeholder whatever the mode says.
  MoveToThumbnails(APageIndex, std::move(it->second), true);
  FContainer.erase(it);
}

void TkwPDFDocumentViewerCacheStorage::Store(int APageIndex, QImage ABitmap, double AFactor) {
  if (!IsWanted(APageIndex)) return;
  FContainer[APageIndex] = TkwPDFViewerCacheItem{std::move(ABitmap), AFactor};
}

bool TkwPDFDocumentViewerCacheStorage::Restore(int APageIndex, double AFactor) {
  const TkwPDFViewerCacheItem* item = FThumbnails.Find(APageIndex);
  if (!item || !kwSameRenderFactor(item->Factor, AFactor)) return false;
  FContainer[APageIndex] = FThumbnails.Take(APageIndex);
  return true;
}

const TkwPDFViewerCacheItem* TkwPDFDocumentViewerCacheStorage::Best(int APageIndex) const {
  if (const TkwPDFViewerCacheItem* item = Current(APageIndex)) return item;
  return FThumbnails.Find(APageIndex);
}

void TkwPDFDocumentViewerCacheStorage::SetCacheVisiblePagesOnly(bool AValue) {
  FCacheVisiblePagesOnly = AValue;
  if (AValue) FThumbnails.Clear();
}

void TkwPDFDocumentViewerCacheStorage::ReleaseContainer() {
  for (auto& [page, item] : FContainer) MoveToThumbnails(page, std::move(item), true);
  FContainer.clear();
}

void TkwPDFDocumentViewerCacheStorage::Clear() {
  FContainer.clear();
  FThumbnails.Clear();
  FCacheInfos.clear();
}

}  // namespace kw
