#include "app/viewer/kwPDFDocumentPageThumbnailViewer.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerPageRenderer.h"

namespace kw {

TkwPDFDocumentPageThumbnailViewer::TkwPDFDocumentPageThumbnailViewer(TkwPDFViewer* AViewer, QWidget* AParent)
    : TkwPDFDocumentCustomViewer(AParent), FViewer(AViewer) {
  setObjectName("ThumbnailViewer");
  FRenderer->Storage().SetCacheVisiblePagesOnly(true);
  FRenderer->RenderDelay = kRenderDelay;
  OnCustomDrawPreRenderPage = [this](TkwPDFDocumentCustomViewer& ASender, QPainter& APainter,
                                     const TkwPDFPreRenderPageInfo& AInfo, bool& ADone) {
    if (FViewer->OnCustomDrawPreRenderPageThumbnail)
      FViewer->OnCustomDrawPreRenderPageThumbnail(ASender, APainter, AInfo, ADone);
  };
  connect(AViewer, &TkwPDFViewer::StateChanged, this, &TkwPDFDocumentPageThumbnailViewer::ViewerChanged);
  connect(AViewer, &TkwPDFViewer::DocumentClosing, this, [this] {
    FShownDocument = nullptr;
    SetDocument(nullptr);  // waits for a thumbnail being rendered
  });
  ViewerChanged();
}

void TkwPDFDocumentPageThumbnailViewer::ViewerChanged() {
  TkwPDFDocument* document = FViewer->IsDocumentLoaded() ? FViewer->Document() : nullptr;
  if (document != FShownDocument || FViewer->RotationAngle() != FShownAngle || FViewer->DarkMode() != FShownDark) {
    FShownDocument = document;
    FShownAngle = FViewer->RotationAngle();
    FShownDark = FDarkMode = FViewer->DarkMode();
    SetRotationAngleValue(FShownAngle);
    SetDocument(document);
    verticalScrollBar()->setValue(0);
  }
  int current = document ? FViewer->CurrentPageIndex() : -1;
  if (current != FHighlightedPage) {
    FHighlightedPage = current;
    // Keep the current page's thumbnail in view.
    QRect r = PageRectInViewport(current);
    if (current >= 0 && (r.bottom() < 0 || r.top() > viewport()->height()))
      verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - TkwPDFPreviewLayout::kOuterIndent);
    viewport()->update();
  }
}

void TkwPDFDocumentPageThumbnailViewer::SetThumbnailSize(int AValue) {
  AValue = std::clamp(AValue, kMinThumbnailSize, kMaxThumbnailSize);
  if (AValue == FThumbnailSize) return;
  FThumbnailSize = AValue;
  if (FDocument) RebuildPages();
}

QSizeF TkwPDFDocumentPageThumbnailViewer::LayoutSize(QSizeF APoints) const {
  // Every page as wide as a thumbnail (in points at 100 %), its height in proportion.
  bool quarter = FRotationAngle == TkwPDFRotationAngle::raPlus90 || FRotationAngle == TkwPDFRotationAngle::raMinus90;
  double width = FThumbnailSize * 72.0 / FDPI;
  double shownWidth = quarter ? APoints.height() : APoints.width();
  double k = width / std::max(1.0, shownWidth);
  return QSizeF(APoints.width() * k, APoints.height() * k);
}

double TkwPDFDocumentPageThumbnailViewer::RenderFactor(int) const {
  // Thumbnails are rendered to a width in device pixels.
  return std::round(FThumbnailSize * devicePixelRatioF());
}

TkwPDFBackgroundService::TWork TkwPDFDocumentPageThumbnailViewer::CreateRenderWork(int APageIndex, double AFactor) {
  TkwPDFViewerRenderRequest request;
  request.PageIndex = APageIndex;
  request.Width = int(AFactor);
  request.Angle = FRotationAngle;
  request.DarkMode = FDarkMode;
  request.DevicePixelRatio = devicePixelRatioF();
  TkwPDFDocument* document = FDocument;
  return [document, request](const std::function<bool()>& ACanceled) {
    return kwRenderViewerPage(*document, request, ACanceled);
  };
}

void TkwPDFDocumentPageThumbnailViewer::DrawPage(QPainter& APainter, int AIndex, const QRect& ARect) {
  TkwPDFDocumentCustomViewer::DrawPage(APainter, AIndex, ARect);
  // The page number in the gap under the page.
  QRect caption(ARect.left() - 20, ARect.bottom() + 2, ARect.width() + 40, TkwPDFPreviewLayout::kOuterIndent * 2 - 4);
  APainter.setPen(palette().color(QPalette::BrightText));
  APainter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, QString::number(AIndex + 1));
}

void TkwPDFDocumentPageThumbnailViewer::mousePressEvent(QMouseEvent* AEvent) {
  int page = FLayout.PageAt(AEvent->position().toPoint() + ScrollPosition());
  if (page >= 0 && AEvent->button() == Qt::LeftButton) FViewer->SetCurrentPageIndex(page);
  AEvent->accept();
}

void TkwPDFDocumentPageThumbnailViewer::wheelEvent(QWheelEvent* AEvent) {
  if (!(AEvent->modifiers() & Qt::ControlModifier)) return TkwPDFDocumentCustomViewer::wheelEvent(AEvent);
  if (AEvent->angleDelta().y() > 0) ZoomIn();
  else if (AEvent->angleDelta().y() < 0) ZoomOut();
  AEvent->accept();
}

}  // namespace kw
