#pragma once
// The page thumbnails of the navigation pane: a second page view over the
// main viewer's document, rendered by width (no prefetch rows, no second-level
// cache), with the page number under each page. Clicking a thumbnail makes
// that page current in the main viewer.
#include "app/viewer/kwPDFDocumentCustomViewer.h"

namespace kw {

class TkwPDFViewer;

class TkwPDFDocumentPageThumbnailViewer : public TkwPDFDocumentCustomViewer {
  Q_OBJECT
public:
  static constexpr int kMinThumbnailSize = 160, kMaxThumbnailSize = 1000, kThumbnailSizeStep = 50;
  static constexpr int kRenderDelay = 250;

  explicit TkwPDFDocumentPageThumbnailViewer(TkwPDFViewer* AViewer, QWidget* AParent = nullptr);
  int ThumbnailSize() const { return FThumbnailSize; }
  void SetThumbnailSize(int AValue);
  void ZoomIn() { SetThumbnailSize(FThumbnailSize + kThumbnailSizeStep); }
  void ZoomOut() { SetThumbnailSize(FThumbnailSize - kThumbnailSizeStep); }

protected:
  QSizeF LayoutSize(QSizeF APoints) const override;
  double RenderFactor(int APageIndex) const override;
  TkwPDFBackgroundService::TWork CreateRenderWork(int APageIndex, double AFactor) override;
  TkwPDFViewerPageLayout LayoutMode() const override { return TkwPDFViewerPageLayout::plDefault; }
  int PrefetchRows() const override { return 0; }
  void DrawPage(QPainter& APainter, int AIndex, const QRect& ARect) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;

private:
  void ViewerChanged();

  TkwPDFViewer* FViewer;
  TkwPDFDocument* FShownDocument = nullptr;
  TkwPDFRotationAngle FShownAngle = TkwPDFRotationAngle::ra0;
  bool FShownDark = false;
  int FThumbnailSize = kMinThumbnailSize;
};

}  // namespace kw
