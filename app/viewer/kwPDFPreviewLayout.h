#pragma once
// Where the pages of a document lie in the scrolling view: their rectangles
// in content pixels at a zoom factor, rotation and page layout, the fitted
// zoom factors, the visible pages and the current page. Plain geometry, no
// widgets: the viewer and the thumbnail viewer feed it page sizes.
#include <vector>

#include <QRect>
#include <QSize>
#include <QSizeF>

#include "app/viewer/kwPDFViewerTypes.h"

namespace kw {

class TkwPDFPreviewLayout {
public:
  // Margin around all pages, in pixels (left, right, top and bottom).
  static constexpr int kOuterIndent = 10;
  // Gap between pages above 100 %.
  static constexpr int kZoomedPageIndent = 30;

  // Page sizes in points as shown (the page's own rotation applied, before the
  // view's), pixels per inch at 100 %.
  void SetPages(std::vector<QSizeF> APageSizes, double ADPI = 96);
  int PageCount() const { return int(FPageSizes.size()); }
  const std::vector<QSizeF>& PageSizes() const { return FPageSizes; }

  // Lays the pages out for a client area of AClientSize pixels. In pzmPages
  // mode APagesAcross caps the pages per row of the automatic layout.
  void Calculate(double AZoomFactor, TkwPDFRotationAngle AAngle, TkwPDFViewerPageLayout ALayout, QSize AClientSize,
                 int APagesAcross = 1, bool AFitPagesMode = false);

  // A page's size in pixels at AZoomFactor percent under the view rotation.
  QSize PageSizeAt(int AIndex, double AZoomFactor, TkwPDFRotationAngle AAngle) const;
  int PageIndent(double AZoomFactor) const;

  // The zoom factors that fit the widest page into the client width, and the
  // page AIndex into the client height (never above the width fit).
  int PageWidthZoom(QSize AClientSize, TkwPDFRotationAngle AAngle) const;
  int PagesZoom(QSize AClientSize, int AIndex, TkwPDFRotationAngle AAngle) const;

  const std::vector<QRect>& PageRects() const { return FRects; }
  QRect PageRect(int AIndex) const;
  QSize ContentSize() const { return FContentSize; }
  // Row of each page; rows hold consecutive pages.
  int RowOf(int AIndex) const;
  int RowCount() const { return int(FRowStarts.size()); }
  // First and last page of a row.
  int RowFirst(int ARow) const;
  int RowLast(int ARow) const;

  // Pages whose rectangles meet AViewport (content pixels), in page order.
  std::vector<int> VisiblePages(const QRect& AViewport) const;
  // The first page, in page order, of which the larger part is visible; the
  // page with the most visible area when none is; -1 without pages.
  int CurrentPage(const QRect& AViewport) const;
  // The page under a content point, -1 when between pages.
  int PageAt(QPoint APoint) const;

private:
  std::vector<QSizeF> FPageSizes;
  double FDPI = 96;
  std::vector<QRect> FRects;
  std::vector<int> FRowOfPage;
  std::vector<int> FRowStarts;
  QSize FContentSize;
};

}  // namespace kw
