// The viewer's logic without widgets: rotation steps, the zoom anchor, the
// page layout, the view-state history and the two-level cache.
#include <gtest/gtest.h>

#include "app/viewer/kwPDFDocumentViewerCacheStorage.h"
#include "app/viewer/kwPDFPreviewLayout.h"
#include "app/viewer/kwPDFViewerViewStateHistory.h"

using namespace kw;
using R = TkwPDFRotationAngle;
using T = TkwPDFViewerViewStateChangeType;

TEST(ViewerRotation, StepsThroughTheFourAnglesBothWays) {
  R a = R::ra0;
  const R clockwise[] = {R::raMinus90, R::ra180, R::raPlus90, R::ra0};
  for (R expected : clockwise) EXPECT_EQ(a = kwRotateViewAngle(a, -90), expected);
  const R counter[] = {R::raPlus90, R::ra180, R::raMinus90, R::ra0};
  for (R expected : counter) EXPECT_EQ(a = kwRotateViewAngle(a, 90), expected);
}

TEST(ViewerZoom, AnchorStaysOnTheSameDocumentPoint) {
  // (offset + anchor) * new / old - anchor + 0.5, halves to even.
  EXPECT_EQ(kwAnchoredScrollOffset(100, 200, 100, 200), 400);  // 400.5 goes to even
  EXPECT_EQ(kwAnchoredScrollOffset(0, 300, 100, 50), -150);
  EXPECT_EQ(kwAnchoredScrollOffset(10, 0, 100, 100), 10);  // 10.5 goes to even
  EXPECT_TRUE(kwSameRenderFactor(1.0, 1.00005));
  EXPECT_FALSE(kwSameRenderFactor(1.0, 1.001));
}

namespace {

TkwPDFPreviewLayout A4Pages(int ACount) {
  TkwPDFPreviewLayout layout;
  layout.SetPages(std::vector<QSizeF>(size_t(ACount), QSizeF(595, 842)));
  return layout;
}

}  // namespace

TEST(ViewerLayout, SingleColumnStacksCentredPagesWithTheZoomedIndent) {
  TkwPDFPreviewLayout layout = A4Pages(3);
  layout.Calculate(100, R::ra0, TkwPDFViewerPageLayout::plSinglePageContinuous, QSize(1000, 600));
  EXPECT_EQ(layout.PageRect(0), QRect(103, 10, 793, 1123));  // 595 pt at 96 dpi, centred in 1000 px
  EXPECT_EQ(layout.PageRect(1).top(), 10 + 1123 + 20);      // up to 100 %: the outer indents
  EXPECT_EQ(layout.ContentSize(), QSize(813, 10 + 3 * 1123 + 2 * 20 + 10));
  layout.Calculate(150, R::ra0, TkwPDFViewerPageLayout::plSinglePageContinuous, QSize(1000, 600));
  EXPECT_EQ(layout.PageRect(1).top() - layout.PageRect(0).bottom() - 1, 30);  // above 100 %: 30 px
  layout.Calculate(100, R::raMinus90, TkwPDFViewerPageLayout::plSinglePageContinuous, QSize(1000, 600));
  EXPECT_EQ(layout.PageRect(0).size(), QSize(1123, 793));  // a quarter turn swaps the sides
}

TEST(ViewerLayout, AutomaticLayoutFillsRowsToTheClientWidth) {
  TkwPDFPreviewLayout layout = A4Pages(7);
  layout.Calculate(25, R::ra0, TkwPDFViewerPageLayout::plDefault, QSize(700, 600));  // 198 px pages
  EXPECT_EQ(layout.RowCount(), 3);                                                  // 3 + 3 + 1
  EXPECT_EQ(layout.RowOf(2), 0);
  EXPECT_EQ(layout.RowOf(3), 1);
  EXPECT_EQ(layout.RowLast(2), 6);
  EXPECT_EQ(layout.PageRect(0).top(), layout.PageRect(2).top());
  layout.Calculate(25, R::ra0, TkwPDFViewerPageLayout::plDefault, QSize(700, 600), 1, true);
  EXPECT_EQ(layout.RowCount(), 7);  // fit-page zoom: one page across
}

TEST(ViewerLayout, VisibleAndCurrentPagesFollowTheViewport) {
  TkwPDFPreviewLayout layout = A4Pages(10);
  layout.Calculate(100, R::ra0, TkwPDFViewerPageLayout::plSinglePageContinuous, QSize(800, 600));
  int pitch = 1123 + 20;
  EXPECT_EQ(layout.VisiblePages(QRect(0, 0, 800, 600)), std::vector<int>{0});
  EXPECT_EQ(layout.VisiblePages(QRect(0, pitch * 3 + 900, 800, 600)), (std::vector<int>{3, 4}));
  // Page 3 shows its last 233 px, page 4 its first 347: neither the larger
  // part, so the one with more on screen.
  EXPECT_EQ(layout.CurrentPage(QRect(0, pitch * 3 + 900, 800, 600)), 4);
  layout.Calculate(25, R::ra0, TkwPDFViewerPageLayout::plSinglePageContinuous, QSize(800, 600));
  EXPECT_EQ(layout.CurrentPage(QRect(0, 0, 800, 600)), 0);  // the first page mostly visible
  EXPECT_EQ(layout.PageAt(layout.PageRect(5).center()), 5);
  EXPECT_EQ(layout.PageAt(QPoint(0, 0)), -1);
}

TEST(ViewerLayout, FitZoomsUseTheWidestPageAndTheCurrentPageHeight) {
  TkwPDFPreviewLayout layout;
  layout.SetPages({QSizeF(595, 842), QSizeF(842, 595)});
  // Client 1020 x 820: width area 1000 / 1123 px → 89; height area 800 / 1123 → 71.
  EXPECT_EQ(layout.PageWidthZoom(QSize(1020, 820), R::ra0), 89);
  EXPECT_EQ(layout.PagesZoom(QSize(1020, 820), 0, R::ra0), 71);
  // Never above the width fit: the landscape page is 793 px high.
  EXPECT_EQ(layout.PagesZoom(QSize(1020, 2000), 1, R::ra0), 89);
}

namespace {

TkwPDFViewerViewState State(T AType, int APage, int AZoom, int AMilliseconds, int64_t ADay = 1) {
  TkwPDFViewerViewState s;
  s.FChangeType = AType;
  s.FCurrentPageIndex = APage;
  s.FScrollPosition = QPoint(0, APage * 1000);
  s.FZoomFactor = AZoom;
  s.FDay = ADay;
  s.FMilliseconds = AMilliseconds;
  return s;
}

}  // namespace

TEST(ViewerHistory, QuickZoomsMergeAndSlowOnesAdd) {
  TkwPDFViewerViewStateHistory h;
  h.Clear(State(T::vsctNone, 0, 100, 0));
  h.Add(State(T::vsctZooming, 0, 110, 1000));
  h.Add(State(T::vsctZooming, 0, 120, 1500));
  h.Add(State(T::vsctZooming, 0, 130, 2600));  // 1100 ms after the previous one
  ASSERT_EQ(h.Count(), 2);
  EXPECT_EQ(h.Item(1).FZoomFactor, 130);
  h.Add(State(T::vsctZooming, 0, 140, 2600 + 2001));  // 2001 ms later: a new entry
  EXPECT_EQ(h.Count(), 3);
  h.Add(State(T::vsctZooming, 0, 150, 4700, 2));  // another day
  EXPECT_EQ(h.Count(), 4);
  h.Add(State(T::vsctZooming, 0, 150, 4800, 2));  // the same view again
  EXPECT_EQ(h.Count(), 4);
}

TEST(ViewerHistory, GoingBackThenScrollingDiscardsTheForwardStates) {
  TkwPDFViewerViewStateHistory h;
  h.Clear(State(T::vsctNone, 0, 100, 0));
  h.Add(State(T::vsctScrolling, 3, 100, 10000));
  h.Add(State(T::vsctRotation, 3, 100, 20000));
  ASSERT_TRUE(h.CanGoToPrev());
  EXPECT_EQ(h.GoToPrev()->FCurrentPageIndex, 3);
  EXPECT_EQ(h.GoToPrev()->FChangeType, T::vsctNone);
  EXPECT_FALSE(h.CanGoToPrev());
  EXPECT_TRUE(h.CanGoToNext());
  h.Add(State(T::vsctScrolling, 7, 100, 30000));
  EXPECT_FALSE(h.CanGoToNext());
  EXPECT_EQ(h.Count(), 2);
  // A quick scroll back to where the previous state was merges into it.
  h.Add(State(T::vsctScrolling, 9, 100, 40000));
  h.Add(State(T::vsctScrolling, 7, 100, 41000));
  EXPECT_EQ(h.Count(), 2);
  EXPECT_EQ(h.CurrentIndex(), 1);
  // Locked (while a state is applied) nothing is recorded.
  h.Lock();
  h.Add(State(T::vsctScrolling, 9, 100, 50000));
  h.Unlock();
  EXPECT_EQ(h.Count(), 2);
}

namespace {

QImage Bitmap(int AWidth, int AHeight) {
  QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

}  // namespace

TEST(ViewerCache, SecondLevelTrimsOldestFirstToThreeQuartersOfItsBudget) {
  // Items of 1000 x 1000 px are 4,000,054 bytes as BMP files.
  int64_t item = TkwPDFViewerPageCache::ItemSize(Bitmap(1000, 1000));
  ASSERT_EQ(item, 4000054);
  TkwPDFViewerPageCache cache(10 * item);
  for (int page = 0; page < 10; ++page) cache.Add(page, {Bitmap(1000, 1000), 1.0});
  EXPECT_EQ(cache.Count(), 10);
  cache.Add(3, {Bitmap(1000, 1000), 2.0});  // replaces page 3, moving it to the back
  EXPECT_EQ(cache.Count(), 10);
  cache.Add(10, {Bitmap(1000, 1000), 1.0});  // over budget: down to 7.5 items
  EXPECT_EQ(cache.Count(), 7);
  EXPECT_EQ(cache.Find(0), nullptr);
  EXPECT_EQ(cache.Find(4), nullptr);
  ASSERT_NE(cache.Find(3), nullptr);
  EXPECT_EQ(cache.Find(3)->Factor, 2.0);
  EXPECT_LE(cache.Size(), 10 * item - 10 * item / 4);
}

TEST(ViewerCache, PagesLeavingTheWantedSetAreCancelledAndKeptAsPlaceholders) {
  TkwPDFDocumentViewerCacheStorage storage;
  storage.SetCacheInfos({{0, 1.0}, {1, 1.0}}, nullptr);
  storage.Store(0, Bitmap(10, 10), 1.0);
  storage.Store(1, Bitmap(10, 10), 1.0);
  storage.Store(5, Bitmap(10, 10), 1.0);  // not wanted: dropped
  EXPECT_EQ(storage.ContainerCount(), 2);
  std::vector<int> cancelled;
  storage.SetCacheInfos({{1, 1.0}, {2, 1.0}}, [&](int APage) { cancelled.push_back(APage); });
  EXPECT_EQ(cancelled, std::vector<int>{0});
  EXPECT_EQ(storage.Current(0), nullptr);
  ASSERT_NE(storage.Best(0), nullptr);  // still at hand, stretched
  EXPECT_FALSE(storage.HasBitmap(1, 1.5));
  EXPECT_TRUE(storage.HasBitmap(1, 1.0));
  // Back into the wanted set at the same factor: restored without rendering.
  storage.SetCacheInfos({{0, 1.0}}, nullptr);
  EXPECT_TRUE(storage.Restore(0, 1.0));
  EXPECT_TRUE(storage.HasBitmap(0, 1.0));
  // Visible pages only: the second level is emptied and not filled.
  storage.SetCacheVisiblePagesOnly(true);
  storage.SetCacheInfos({}, nullptr);
  EXPECT_EQ(storage.Best(0), nullptr);
}
