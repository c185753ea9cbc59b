#pragma once
// The two-level cache of rendered pages: the bitmaps drawn for the wanted
// pages (FContainer), and a byte-bounded first-in-first-out cache of pages that
// fell out of the wanted set (FThumbnails), drawn stretched as placeholders
// until a page's current bitmap arrives.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include <QImage>

namespace kw {

struct TkwPDFViewerCacheItem {
  QImage Bitmap;
  double Factor = 0;
};

// Pages by index, bounded by the bytes their bitmaps take as BMP files.
class TkwPDFViewerPageCache {
public:
  explicit TkwPDFViewerPageCache(int64_t ALimit) : FLimit(ALimit) {}
  // Replaces an earlier item of the page; trims oldest first to three
  // quarters of the limit when the total exceeds it.
  void Add(int APageIndex, TkwPDFViewerCacheItem AItem);
  const TkwPDFViewerCacheItem* Find(int APageIndex) const;
  // Removes and returns the page's item (an empty item when absent).
  TkwPDFViewerCacheItem Take(int APageIndex);
  void Clear();
  int64_t Size() const { return FSize; }
  int64_t Limit() const { return FLimit; }
  int Count() const { return int(FItems.size()); }
  static int64_t ItemSize(const QImage& ABitmap);

private:
  std::map<int, TkwPDFViewerCacheItem> FItems;
  std::deque<int> FQueue;
  int64_t FLimit;
  int64_t FSize = 0;
};

class TkwPDFDocumentViewerCacheStorage {
public:
  static constexpr int64_t kThumbnailLimit = 100ll * 1024 * 1024;

  // Takes the new wanted set (page → factor). Pages held that are no longer
  // wanted are reported to AOnCancel and move into the second level.
  void SetCacheInfos(std::map<int, double> AInfos, const std::function<void(int)>& AOnCancel);
  const std::map<int, double>& CacheInfos() const { return FCacheInfos; }
  bool IsWanted(int APageIndex) const { return FCacheInfos.count(APageIndex) != 0; }

  // The page's current bitmap when it was rendered at AFactor.
  bool HasBitmap(int APageIndex, double AFactor) const;
  const TkwPDFViewerCacheItem* Current(int APageIndex) const;
  // Drops the page's current bitmap, keeping a non-empty one in the second level.
  void Invalidate(int APageIndex);
  void Store(int APageIndex, QImage ABitmap, double AFactor);
  // Moves the second-level bitmap of the page back when it has AFactor.
  bool Restore(int APageIndex, double AFactor);
  // The best bitmap at hand for a page: its current one, or the second level's.
  const TkwPDFViewerCacheItem* Best(int APageIndex) const;

  void SetCacheVisiblePagesOnly(bool AValue);
  bool CacheVisiblePagesOnly() const { return FCacheVisiblePagesOnly; }
  // Moves every current bitmap into the second level (kept for drawing
  // stretched until the pages are rendered again).
  void ReleaseContainer();
  void Clear();
  const TkwPDFViewerPageCache& Thumbnails() const { return FThumbnails; }
  int ContainerCount() const { return int(FContainer.size()); }

private:
  void MoveToThumbnails(int APageIndex, TkwPDFViewerCacheItem AItem, bool AForce);

  std::map<int, TkwPDFViewerCacheItem> FContainer;
  TkwPDFViewerPageCache FThumbnails{kThumbnailLimit};
  std::map<int, double> FCacheInfos;
  bool FCacheVisiblePagesOnly = false;
};

}  // namespace kw
