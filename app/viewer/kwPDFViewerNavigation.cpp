// The viewer's moves to destinations: links under the pointer, the
// operations of links, bookmarks and the document's opening action, and the
// mapping between page points and viewport pixels they need.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QScrollBar>

#include "app/viewer/kwPDFViewer.h"
#include "engine/base/kwScopeGuard.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFPage.h"

namespace kw {
namespace {

using T = TkwPDFViewerViewStateChangeType;

bool Given(double AValue) { return AValue != kwNotGiven && std::isfinite(AValue); }

// What an operation asks of the viewer.
class TkwPDFViewerController : public IkwPDFInteractivityController {
public:
  TkwPDFViewerController(TkwPDFViewer& AViewer, bool AAllowURI) : FViewer(AViewer), FAllowURI(AAllowURI) {}
  void GoToFirstPage() override { FViewer.SetCurrentPageIndex(0); }
  void GoToLastPage() override { FViewer.SetCurrentPageIndex(FViewer.PageCount() - 1); }
  void GoToNextPage() override { FViewer.SetCurrentPageIndex(FViewer.CurrentPageIndex() + 1); }
  void GoToPreviousPage() override { FViewer.SetCurrentPageIndex(std::max(0, FViewer.CurrentPageIndex() - 1)); }
  void ShowTarget(const TkwPDFTarget& ATarget) override { FViewer.ShowTarget(ATarget); }
  void OpenURI(const std::string& AURI) override {
    if (!FAllowURI || AURI.empty() || !FViewer.OnHyperlinkClick) return;
    bool handled = false;
    FViewer.OnHyperlinkClick(FViewer, QString::fromUtf8(AURI.data(), qsizetype(AURI.size())).toStdU16String(), handled);
  }
  void OpenFile(const std::string& AFileName, bool ALaunch) override {
    // Only for a user's click, like URIs: the document's own opening action
    // never reaches the program with a file to open.
    if (!FAllowURI || AFileName.empty() || !FViewer.OnFileLinkClick) return;
    bool handled = false;
    FViewer.OnFileLinkClick(FViewer, QString::fromUtf8(AFileName.data(), qsizetype(AFileName.size())).toStdU16String(),
                            ALaunch ? TkwPDFViewerFileLinkKind::flkLaunch : TkwPDFViewerFileLinkKind::flkRemoteGoTo,
                            handled);
  }

private:
  TkwPDFViewer& FViewer;
  bool FAllowURI;
};

// The page's bounds' lower-left corner and its size in points, unrotated.
TkwRectF PageBox(TkwPDFPage& APage) {
  TkwPDFRectangle b = APage.Bounds();
  return {std::min(b.FLeft, b.FRight), std::max(b.FTop, b.FBottom), std::max(b.FLeft, b.FRight),
          std::min(b.FTop, b.FBottom)};
}

}  // namespace

// Pixels per point of a page shown in ARect at AAngle.
static double PixelsPerPoint(TkwPDFPage& APage, const QRect& ARect, TkwPDFRotationAngle AAngle) {
  TkwRectF box = PageBox(APage);
  double w = box.Right - box.Left, h = box.Top - box.Bottom;
  int turn = APage.CalculateRotationAngle(AAngle);
  double across = (turn == 90 || turn == 270) ? h : w;
  return across > 0 ? ARect.width() / across : 0;
}

QPointF TkwPDFViewer::PageToViewport(int APageIndex, double AX, double AY) const {
  if (!FDocument || APageIndex < 0 || APageIndex >= PageCount()) return {};
  TkwPDFPage* page = Page(APageIndex);
  QRect r = PageRectInViewport(APageIndex);
  if (!page || r.isEmpty()) return {};
  TkwRectF box = PageBox(*page);
  float k = float(PixelsPerPoint(*page, r, FRotationAngle) / page->UserUnit());
  TkwPointF p = page->ToUserSpace(TkwPointF{float(AX - box.Left), float(AY - box.Bottom)}, TkwPointF{72, 72},
                                  TkwPointF{k, k}, TkwRectF{float(r.left()), float(r.top()), float(r.right()), float(r.bottom())},
                                  FRotationAngle);
  return {p.X, p.Y};
}

bool TkwPDFViewer::ViewportToPage(QPoint APoint, int& APageIndex, double& AX, double& AY) const {
  if (!FDocument) return false;
  APageIndex = FLayout.PageAt(APoint + ScrollPosition());
  if (APageIndex < 0 || APageIndex >= PageCount()) return false;
  TkwPDFPage* page = Page(APageIndex);
  QRect r = PageRectInViewport(APageIndex);
  if (!page || r.isEmpty()) return false;
  TkwRectF box = PageBox(*page);
  float k = float(PixelsPerPoint(*page, r, FRotationAngle) / page->UserUnit());
  if (k <= 0) return false;
  TkwPointF p = page->FromUserSpace(TkwPointF{float(APoint.x()), float(APoint.y())}, TkwPointF{72, 72}, TkwPointF{k, k},
                                    TkwRectF{float(r.left()), float(r.top()), float(r.right()), float(r.bottom())},
                                    FRotationAngle);
  AX = p.X + box.Left;
  AY = p.Y + box.Bottom;
  return true;
}

TkwPDFLinkAnnotation* TkwPDFViewer::LinkAt(QPoint APoint, bool AWait) {
  int page;
  double x, y;
  if (!ViewportToPage(APoint, page, x, y)) return nullptr;
  try {
    return FLinks.LinkAt(*FDocument, page, x, y, AWait);
  } catch (const EkwPDFError&) {
    return nullptr;  // a page that cannot be read has no links to follow
  }
}

void TkwPDFViewer::ShowTarget(const TkwPDFTarget& ATarget) {
  if (!FDocument || !ATarget.IsValid() || ATarget.FPageIndex >= PageCount()) return;
  TkwPDFPage* page = Page(ATarget.FPageIndex);
  if (!page) return;
  int index = ATarget.FPageIndex;
  using M = TkwPDFTargetMode;
  int zoom = 0;
  std::optional<TkwPDFViewerZoomMode> mode;
  switch (ATarget.FMode) {
    case M::tmXYZ:
      if (Given(ATarget.FZoom) && ATarget.FZoom > 0) zoom = int(std::lround(std::min(ATarget.FZoom, 1000.0f) * 100));
      break;
    case M::tmFit:
    case M::tmFitBBox: mode = TkwPDFViewerZoomMode::pzmPages; break;
    case M::tmFitHorizontally:
    case M::tmFitBBoxHorizontally: mode = TkwPDFViewerZoomMode::pzmPageWidth; break;
    case M::tmFitRectangle:
      if (ATarget.FWidth > 0 && ATarget.FHeight > 0 && Given(ATarget.FX) && Given(ATarget.FY)) {
        double k = page->UserUnit() * FDPI / 72.0;
        double fit = std::min(viewport()->width() / (ATarget.FWidth * k), viewport()->height() / (ATarget.FHeight * k));
        zoom = int(std::clamp(fit * 100, 1.0, 100000.0));
      }
      break;
    default: break;
  }
  ++FUpdateLock;
  {
    TkwScopeGuard unlock([this] { --FUpdateLock; });
    FCurrentPageIndex = index;
    int before = int(FZoomFactor);
    if (zoom > 0) {
      zoom = std::clamp(zoom, OptionsZoom.MinZoomFactor, std::max(OptionsZoom.MinZoomFactor, OptionsZoom.MaxZoomFactor));
      OptionsZoom.ZoomMode = TkwPDFViewerZoomMode::pzmNone;
      OptionsZoom.ZoomFactor = zoom;
      SetZoomFactorValue(zoom);
      RecalculateLayout();
    } else if (mode) {
      OptionsZoom.ZoomMode = *mode;
      RecalculateLayout();
    }
    if (before != int(FZoomFactor) && OnZoomFactorChanged) OnZoomFactorChanged(*this);
    ScrollPageToTop(index);
    // The destination's point goes to the top left; a side not given stays.
    bool hasX = Given(ATarget.FX) && ATarget.FMode != M::tmFitHorizontally && ATarget.FMode != M::tmFitBBoxHorizontally;
    bool hasY = Given(ATarget.FY) && ATarget.FMode != M::tmFitVertically && ATarget.FMode != M::tmFitBBoxVertically;
    if (hasX || hasY) {
      TkwRectF box = PageBox(*page);
      QPointF at = PageToViewport(index, hasX ? ATarget.FX : box.Left, hasY ? ATarget.FY : box.Top);
      if (hasY) verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::floor(at.y())));
      if (hasX) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::floor(at.x())));
    }
  }
  FTargetPageIndex = -1;
  FHighlightedPage = OptionsView.HighlightCurrentPage ? index : -1;
  UpdateRenderer();
  viewport()->update();
  if (OnSelectedPageChanged) OnSelectedPageChanged(*this, index);
  // The view left behind is already in the history (scrolling and zooming
  // record it); the jump is a step of its own, never merged with scrolling.
  AddViewState(T::vsctNone);
  emit StateChanged();
}

void TkwPDFViewer::ExecuteOperation(const TkwPDFInteractiveOperation& AOperation, bool AAllowURI) {
  if (!FDocument || !AOperation.IsValid()) return;
  TkwPDFViewerController controller(*this, AAllowURI);
  try {
    AOperation.Execute(controller);
  } catch (const EkwPDFError& e) {
    FDocument->Warnings().Add("Link or bookmark action unreadable", e);
  }
}

void TkwPDFViewer::RunOpenAction() {
  if (!FDocument) return;
  // Only moves: a document does not open addresses by itself on loading.
  ExecuteOperation(FDocument->Catalog().OpenAction(), false);
}

void TkwPDFViewer::UpdateLinkCursor(QPoint APoint) {
  TkwPDFLinkAnnotation* link = FHandTool || FDragging ? nullptr : LinkAt(APoint, false);
  if (bool(link) != FOverLink) {
    FOverLink = link != nullptr;
    if (FOverLink) viewport()->setCursor(Qt::PointingHandCursor);
    else UpdateCursor();
  }
  QString hint = link ? QString::fromStdString(link->Hint()) : QString();
  if (viewport()->toolTip() != hint) viewport()->setToolTip(hint);
}

void TkwPDFViewer::DrawLinkFeedback(QPainter& APainter) {
  auto* link = static_cast<TkwPDFLinkAnnotation*>(FPressedLink.get());
  if (!link || !FLinkPressedShown || !FDocument) return;
  int index = FPressedLinkPage;
  if (index < 0 || index >= PageCount()) return;
  TkwRectF b = link->Bounds();
  QRectF r = QRectF(PageToViewport(index, b.Left, b.Top), PageToViewport(index, b.Right, b.Bottom)).normalized();
  APainter.save();
  APainter.setBrush(Qt::NoBrush);
  switch (link->HighlightingMode()) {
    case TkwPDFAnnotationHighlightingMode::ahmNone: break;
    case TkwPDFAnnotationHighlightingMode::ahmOutline:
      // The border inverted.
      APainter.setCompositionMode(QPainter::CompositionMode_Difference);
      APainter.setPen(QPen(Qt::white, 2));
      APainter.drawRect(r.adjusted(1, 1, -1, -1));
      break;
    case TkwPDFAnnotationHighlightingMode::ahmPush:
      // Pressed in: shade along the top and left, the contents nudged down.
      APainter.setPen(Qt::NoPen);
      APainter.setBrush(QColor(0, 0, 0, 40));
      APainter.drawRect(r);
      APainter.setPen(QPen(QColor(0, 0, 0, 120), 2));
      APainter.drawLine(r.topLeft() + QPointF(1, 1), r.topRight() + QPointF(-1, 1));
      APainter.drawLine(r.topLeft() + QPointF(1, 1), r.bottomLeft() + QPointF(1, -1));
      break;
    default:
      // Invert (and toggle, which links do not have): the contents inverted.
      APainter.setCompositionMode(QPainter::CompositionMode_Difference);
      APainter.fillRect(r, Qt::white);
      break;
  }
  APainter.restore();
}

}  // namespace kw
