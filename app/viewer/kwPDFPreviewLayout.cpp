#include "app/viewer/kwPDFPreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace kw {
namespace {

bool IsQuarterTurn(TkwPDFRotationAngle A) {
  return A == TkwPDFRotationAngle::raPlus90 || A == TkwPDFRotationAngle::raMinus90;
}

// Bounds pixel sizes so that absurd page boxes cannot overflow the layout.
int PixelLength(double AValue) {
  if (!std::isfinite(AValue) || AValue < 1) return 1;
  return int(std::min(AValue, 1.0e6));
}

}  // namespace

void TkwPDFPreviewLayout::SetPages(std::vector<QSizeF> APageSizes, double ADPI) {
  FPageSizes = std::move(APageSizes);
  FDPI = ADPI > 0 ? ADPI : 96;
  FRects.clear();
  FRowOfPage.clear();
  FRowStarts.clear();
  FContentSize = {};
}

QSize TkwPDFPreviewLayout::PageSizeAt(int AIndex, double AZoomFactor, TkwPDFRotationAngle AAngle) const {
  if (AIndex < 0 || AIndex >= PageCount()) return {};
  QSizeF points = FPageSizes[size_t(AIndex)];
  double scale = FDPI / 72.0 * AZoomFactor / 100.0;
  QSize size(PixelLength(std::round(points.width() * scale)), PixelLength(std::round(points.height() * scale)));
  return IsQuarterTurn(AAngle) ? size.transposed() : size;
}

int TkwPDFPreviewLayout::PageIndent(double AZoomFactor) const {
  return AZoomFactor > 100 ? kZoomedPageIndent : 2 * kOuterIndent;
}

int TkwPDFPreviewLayout::PageWidthZoom(QSize AClientSize, TkwPDFRotationAngle AAngle) const {
  int widest = 0;
  for (int i = 0; i < PageCount(); ++i) widest = std::max(widest, PageSizeAt(i, 100, AAngle).width());
  if (widest <= 0) return 100;
  int area = std::max(1, AClientSize.width() - 2 * kOuterIndent);
  return int(std::floor(double(area) / widest * 100));
}

int TkwPDFPreviewLayout::PagesZoom(QSize AClientSize, int AIndex, TkwPDFRotationAngle AAngle) const {
  int height = PageSizeAt(std::clamp(AIndex, 0, std::max(0, PageCount() - 1)), 100, AAngle).height();
  if (height <= 0) return 100;
  int area = std::max(1, AClientSize.height() - 2 * kOuterIndent);
  return std::min(int(std::floor(double(area) / height * 100)), PageWidthZoom(AClientSize, AAngle));
}

void TkwPDFPreviewLayout::Calculate(double AZoomFactor, TkwPDFRotationAngle AAngle, TkwPDFViewerPageLayout ALayout,
                                       QSize AClientSize, int APagesAcross, bool AFitPagesMode) {
  int count = PageCount();
  FRects.assign(size_t(count), QRect());
  FRowOfPage.assign(size_t(count), 0);
  FRowStarts.clear();
  int indent = PageIndent(AZoomFactor);
  std::vector<QSize> sizes(static_cast<size_t>(count));
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    sizes[size_t(i)] = PageSizeAt(i, AZoomFactor, AAngle);
    widest = std::max(widest, sizes[size_t(i)].width());
  }
  // Rows: one page each, or as many as fit in the client width.
  int available = std::max(1, AClientSize.width() - 2 * kOuterIndent);
  std::vector<int> rowWidths;
  for (int i = 0; i < count; ++i) {
    bool newRow = FRowStarts.empty() || ALayout == TkwPDFViewerPageLayout::plSinglePageContinuous;
    if (!newRow) {
      int inRow = i - FRowStarts.back();
      if (AFitPagesMode) newRow = inRow >= std::max(1, APagesAcross);
      else newRow = rowWidths.back() + indent + sizes[size_t(i)].width() > available;
    }
    if (newRow) {
      FRowStarts.push_back(i);
      rowWidths.push_back(sizes[size_t(i)].width());
    } else {
      rowWidths.back() += indent + sizes[size_t(i)].width();
    }
    FRowOfPage[size_t(i)] = int(FRowStarts.size()) - 1;
  }
  int contentWidth = 0;
  for (int w : rowWidths) contentWidth = std::max(contentWidth, w);
  if (ALayout == TkwPDFViewerPageLayout::plSinglePageContinuous) contentWidth = widest;
  contentWidth += 2 * kOuterIndent;
  int totalWidth = std::max(contentWidth, AClientSize.width());
  // Rows stacked top to bottom; each row centred, its pages centred vertically.
  int64_t y = kOuterIndent;
  for (size_t row = 0; row < FRowStarts.size(); ++row) {
    int first = FRowStarts[row];
    int last = row + 1 < FRowStarts.size() ? FRowStarts[row + 1] - 1 : count - 1;
    int height = 0;
    for (int i = first; i <= last; ++i) height = std::max(height, sizes[size_t(i)].height());
    int x = (totalWidth - rowWidths[row]) / 2;
    for (int i = first; i <= last; ++i) {
      QSize s = sizes[size_t(i)];
      int top = int(std::min<int64_t>(y, INT32_MAX / 2)) + (height - s.height()) / 2;
      FRects[size_t(i)] = QRect(QPoint(x, top), s);
      x += s.width() + indent;
    }
    y += height + (row + 1 < FRowStarts.size() ? indent : 0);
  }
  y += kOuterIndent;
  FContentSize = QSize(contentWidth, int(std::min<int64_t>(y, INT32_MAX / 2)));
}

QRect TkwPDFPreviewLayout::PageRect(int AIndex) const {
  return AIndex >= 0 && AIndex < int(FRects.size()) ? FRects[size_t(AIndex)] : QRect();
}

int TkwPDFPreviewLayout::RowOf(int AIndex) const {
  return AIndex >= 0 && AIndex < int(FRowOfPage.size()) ? FRowOfPage[size_t(AIndex)] : -1;
}

int TkwPDFPreviewLayout::RowFirst(int ARow) const {
  return ARow >= 0 && ARow < RowCount() ? FRowStarts[size_t(ARow)] : -1;
}

int TkwPDFPreviewLayout::RowLast(int ARow) const {
  if (ARow < 0 || ARow >= RowCount()) return -1;
  return ARow + 1 < RowCount() ? FRowStarts[size_t(ARow) + 1] - 1 : int(FRects.size()) - 1;
}

std::vector<int> TkwPDFPreviewLayout::VisiblePages(const QRect& AViewport) const {
  std::vector<int> result;
  if (FRects.empty()) return result;
  // Rows are stacked in order: find the first row that reaches the viewport.
  auto row = std::lower_bound(FRowStarts.begin(), FRowStarts.end(), AViewport.top(), [&](int AFirst, int ATop) {
    int r = FRowOfPage[size_t(AFirst)];
    int bottom = 0;
    for (int i = AFirst; i <= RowLast(r); ++i) bottom = std::max(bottom, FRects[size_t(i)].bottom());
    return bottom < ATop;
  });
  for (; row != FRowStarts.end(); ++row) {
    int r = int(row - FRowStarts.begin());
    bool any = false;
    for (int i = RowFirst(r); i <= RowLast(r); ++i) {
      if (FRects[size_t(i)].top() > AViewport.bottom()) continue;
      any = true;
      if (FRects[size_t(i)].intersects(AViewport)) result.push_back(i);
    }
    if (!any) break;
  }
  return result;
}

int TkwPDFPreviewLayout::CurrentPage(const QRect& AViewport) const {
  int best = -1;
  int64_t bestArea = -1;
  for (int i : VisiblePages(AViewport)) {
    QRect r = FRects[size_t(i)];
    QRect seen = r.intersected(AViewport);
    int64_t area = int64_t(seen.width()) * seen.height();
    if (2 * area > int64_t(r.width()) * r.height()) return i;
    if (area > bestArea) bestArea = area, best = i;
  }
  return best;
}

int TkwPDFPreviewLayout::PageAt(QPoint APoint) const {
  QRect probe(APoint, QSize(1, 1));
  for (int i : VisiblePages(probe))
    if (FRects[size_t(i)].contains(APoint)) return i;
  return -1;
}

}  // namespace kw
