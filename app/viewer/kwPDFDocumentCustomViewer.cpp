#include "app/viewer/kwPDFDocumentCustomViewer.h"

#include <algorithm>
#include <cmath>

#include <QElapsedTimer>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QThread>

#include "app/viewer/kwPDFViewerPageRenderer.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFPage.h"

namespace kw {

TkwPDFDocumentCustomViewer::TkwPDFDocumentCustomViewer(QWidget* AParent)
    : QAbstractScrollArea(AParent), FRenderer(new TkwPDFDocumentViewerAsyncRenderer(this)) {
  FRenderer->OnGetRenderFactor = [this](int APage) { return RenderFactor(APage); };
  FRenderer->OnCreateRenderWork = [this](int APage, double AFactor) { return CreateRenderWork(APage, AFactor); };
  FRenderer->OnPageChanged = [this](int APage) { viewport()->update(PageRectInViewport(APage).adjusted(-2, -2, 2, 2)); };
  FRenderer->OnReleasePageContents = [this](const std::set<int>& APages) { ReleasePageContents(APages); };
  FPageWalk.setInterval(0);
  connect(&FPageWalk, &QTimer::timeout, this, &TkwPDFDocumentCustomViewer::ContinuePageWalk);
  // One processor: rendering in the background would only compete with the
  // user interface, so pages are rendered when painted.
  FRenderer->SetSynchronous(QThread::idealThreadCount() <= 1);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::NoFrame);
}

TkwPDFDocumentCustomViewer::~TkwPDFDocumentCustomViewer() { FRenderer->Clear(); }

// The viewer lays out every page: the pages the page tree holds, which may
// differ from the count the file's root claims. Until the tree has been read
// (in slices, see ContinuePageWalk) the root's count stands in.
int TkwPDFDocumentCustomViewer::PageCount() const {
  if (!FDocument) return 0;
  return FDocument->IsPageTreeWalked() ? FDocument->WalkedPageCount() : FEstimatedPageCount;
}

TkwPDFPage* TkwPDFDocumentCustomViewer::Page(int AIndex) const {
  return FDocument ? FDocument->PageWalkingTo(AIndex) : nullptr;
}

void TkwPDFDocumentCustomViewer::SetDocument(TkwPDFDocument* ADocument) {
  ClearRenderer();
  FPageWalk.stop();
  FDocument = ADocument;
  FEstimatedPageCount = 0;
  if (FDocument && !FDocument->IsPageTreeWalked()) {
    FEstimatedPageCount = std::max(FDocument->PageCount(), FDocument->WalkPagesFurther(0));
    FPageWalk.start();
  }
  RebuildPages();
  if (!FPageWalk.isActive() && FDocument) PagesComplete();
}

QSizeF TkwPDFDocumentCustomViewer::PagePoints(int AIndex) const {
  TkwPDFPage* page = Page(AIndex);
  if (!page) return {};
  // Points as shown (the page's own rotation and user unit applied).
  auto g = TkwPDFDocumentExport::GeometryAtScale(*page, page->UserUnit(), TkwPDFRotationAngle::ra0);
  return QSizeF(std::max(1, g.Width), std::max(1, g.Height));
}

std::vector<QSizeF> TkwPDFDocumentCustomViewer::PageSizes() const {
  std::vector<QSizeF> sizes;
  if (!FDocument) return sizes;
  int count = PageCount();
  sizes.reserve(size_t(count));
  // Pages not reached yet take the size of the last page known: documents
  // mostly keep one size, and the walk corrects those that do not.
  QSizeF estimate = LayoutSize(QSizeF(612, 792));
  int known = FDocument->IsPageTreeWalked() ? count : std::max(1, FDocument->WalkPagesFurther(0));
  FSizedPages = std::min(known, count);
  for (int i = 0; i < count; ++i) {
    if (i < known)
      if (QSizeF points = PagePoints(i); points.isValid()) estimate = LayoutSize(points);
    sizes.push_back(estimate);
  }
  return sizes;
}

void TkwPDFDocumentCustomViewer::ContinuePageWalk() {
  if (!FDocument) {
    FPageWalk.stop();
    return;
  }
  // About one frame's worth of reading per slice.
  QElapsedTimer clock;
  clock.start();
  int found = FDocument->WalkPagesFurther(0);
  while (!FDocument->IsPageTreeWalked() && clock.elapsed() < 8) found = FDocument->WalkPagesFurther(32);
  bool ended = FDocument->IsPageTreeWalked();
  if (!ended) FEstimatedPageCount = std::max(FEstimatedPageCount, found);
  if (ended) FPageWalk.stop();
  // Only the pages found since the last slice are looked at: their sizes
  // replace the estimate, and the pages after them take the last one's.
  int count = PageCount();
  std::vector<QSizeF> sizes = FLayout.PageSizes();
  bool changed = int(sizes.size()) != count;
  sizes.resize(size_t(count), sizes.empty() ? LayoutSize(QSizeF(612, 792)) : sizes.back());
  int known = std::min(ended ? count : found, count);
  for (int i = std::min(FSizedPages, known); i < known; ++i) {
    QSizeF points = PagePoints(i);
    QSizeF size = points.isValid() ? LayoutSize(points) : (i > 0 ? sizes[size_t(i - 1)] : sizes[size_t(i)]);
    if (sizes[size_t(i)] != size) {
      sizes[size_t(i)] = size;
      changed = true;
    }
  }
  if (known > 0 && known < count && sizes[size_t(known)] != sizes[size_t(known - 1)]) {
    std::fill(sizes.begin() + known, sizes.end(), sizes[size_t(known - 1)]);
    changed = true;
  }
  FSizedPages = known;
  if (changed) {
    // The page at the top of the view stays where it is.
    int anchor = FLayout.CurrentPage(ViewportInContent());
    int offset = anchor >= 0 ? ScrollPosition().y() - FLayout.PageRect(anchor).top() : 0;
    FLayout.SetPages(std::move(sizes), FDPI);
    RecalculateLayout();
    if (anchor >= 0 && anchor < FLayout.PageCount())
      verticalScrollBar()->setValue(FLayout.PageRect(anchor).top() + offset);
  }
  if (ended) PagesComplete();
}

double TkwPDFDocumentCustomViewer::RenderFactor(int) const { return FZoomFactor / 100.0; }

TkwPDFBackgroundService::TWork TkwPDFDocumentCustomViewer::CreateRenderWork(int APageIndex, double AFactor) {
  TkwPDFViewerRenderRequest request;
  request.PageIndex = APageIndex;
  request.DevicePixelRatio = devicePixelRatioF();
  request.Scale = AFactor * FDPI / 72.0 * request.DevicePixelRatio;
  request.Angle = FRotationAngle;
  request.DarkMode = FDarkMode;
  TkwPDFDocument* document = FDocument;
  return [document, request](const std::function<bool()>& ACanceled) {
    return kwRenderViewerPage(*document, request, ACanceled);
  };
}

void TkwPDFDocumentCustomViewer::RebuildPages() {
  FLayout.SetPages(PageSizes(), FDPI);
  RecalculateLayout();
}

void TkwPDFDocumentCustomViewer::RecalculateLayout() {
  for (int pass = 0; pass < 2; ++pass) {
    QSize before = viewport()->size();
    BeforeLayout();
    FLayout.Calculate(FZoomFactor, FRotationAngle, LayoutMode(), viewport()->size(), 1, FitPagesMode());
    UpdateScrollBars();
    if (viewport()->size() == before) break;
  }
  viewport()->update();
  UpdateRenderer();
}

void TkwPDFDocumentCustomViewer::UpdateScrollBars() {
  QSize content = FLayout.ContentSize();
  QSize view = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  horizontalScrollBar()->setSingleStep(40);
  verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  verticalScrollBar()->setSingleStep(40);
}

QPoint TkwPDFDocumentCustomViewer::ScrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TkwPDFDocumentCustomViewer::SetScrollPosition(QPoint APosition) {
  horizontalScrollBar()->setValue(APosition.x());
  verticalScrollBar()->setValue(APosition.y());
}

QRect TkwPDFDocumentCustomViewer::ViewportInContent() const {
  return QRect(ScrollPosition(), viewport()->size());
}

QRect TkwPDFDocumentCustomViewer::PageRectInViewport(int AIndex) const {
  return FLayout.PageRect(AIndex).translated(-ScrollPosition());
}

void TkwPDFDocumentCustomViewer::UpdateRenderer(bool AForce) {
  if (!FDocument || PageCount() == 0) return;
  std::vector<int> visible = FLayout.VisiblePages(ViewportInContent());
  std::vector<int> wanted;
  if (!visible.empty()) {
    int firstRow = std::max(0, FLayout.RowOf(visible.front()) - PrefetchRows());
    int lastRow = std::min(FLayout.RowCount() - 1, FLayout.RowOf(visible.back()) + PrefetchRows());
    for (int i = FLayout.RowFirst(firstRow); i <= FLayout.RowLast(lastRow); ++i) wanted.push_back(i);
  }
  FRenderer->UpdateWanted(visible, wanted, AForce);
}

void TkwPDFDocumentCustomViewer::ClearRenderer() { FRenderer->Clear(); }

void TkwPDFDocumentCustomViewer::ReleasePageContents(const std::set<int>& APages) {
  if (!FDocument || PageCount() <= 1) return;
  for (int index : APages) {
    TkwPDFPage* page = index < PageCount() ? Page(index) : nullptr;
    // A page another view is drawing is left alone (try-lock).
    if (page) page->RunLocked([page] { page->Pack(); }, true);
  }
}

void TkwPDFDocumentCustomViewer::DrawPage(QPainter& APainter, int AIndex, const QRect& ARect) {
  if (FRenderer->Synchronous()) FRenderer->RenderNow(AIndex);
  const TkwPDFViewerCacheItem* item = FRenderer->Storage().Best(AIndex);
  if (OnCustomDrawPreRenderPage && !FRenderer->Storage().Current(AIndex)) {
    TkwPDFPreRenderPageInfo info{ARect, AIndex, RenderFactor(AIndex), item ? &item->Bitmap : nullptr};
    bool done = false;
    APainter.save();
    OnCustomDrawPreRenderPage(*this, APainter, info, done);
    APainter.restore();
    if (done) return;
  }
  if (item) {
    // The page's bitmap, or an older one stretched until the current arrives.
    APainter.setRenderHint(QPainter::SmoothPixmapTransform,
                           !FRenderer->Storage().HasBitmap(AIndex, RenderFactor(AIndex)));
    APainter.drawImage(QRectF(ARect), item->Bitmap);
  } else {
    APainter.fillRect(ARect, FDarkMode ? QColor(0x20, 0x20, 0x20) : Qt::white);
  }
}

void TkwPDFDocumentCustomViewer::paintEvent(QPaintEvent* AEvent) {
  QPainter painter(viewport());
  painter.fillRect(AEvent->rect(), palette().color(QPalette::Dark));
  if (!FDocument) return;
  QRect area = AEvent->rect().translated(ScrollPosition());
  for (int i : FLayout.VisiblePages(area)) {
    QRect r = PageRectInViewport(i);
    painter.fillRect(r.translated(2, 2), QColor(0, 0, 0, 60));  // shadow
    DrawPage(painter, i, r);
    if (i == FHighlightedPage) {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
      painter.drawRect(r.adjusted(-1, -1, 0, 0));
    } else {
      painter.setPen(QColor(0, 0, 0, 90));
      painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
  DrawOverlay(painter);
}

void TkwPDFDocumentCustomViewer::resizeEvent(QResizeEvent* AEvent) {
  QAbstractScrollArea::resizeEvent(AEvent);
  RecalculateLayout();
}

void TkwPDFDocumentCustomViewer::scrollContentsBy(int, int) {
  viewport()->update();
  UpdateRenderer();
  ScrollChanged();
}

}  // namespace kw
