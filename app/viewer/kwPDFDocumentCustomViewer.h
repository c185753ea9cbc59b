#pragma once
// The scrolling page view over a document: lays the pages out at a zoom
// factor and rotation, renders them in the background into the two-level
// cache and paints what is at hand (the page's bitmap, a stretched older one,
// or a white placeholder). The main viewer and the thumbnail viewer derive
// from it.
#include <functional>
#include <vector>

#include <QAbstractScrollArea>
#include <QTimer>

#include "app/viewer/kwPDFDocumentViewerRenderer.h"
#include "app/viewer/kwPDFPreviewLayout.h"
#include "engine/document/kwPDFDocument.h"

namespace kw {

// What a custom drawing of a page not yet rendered is told.
struct TkwPDFPreRenderPageInfo {
  QRect PageRect;   // on the canvas (viewport pixels)
  int PageIndex = -1;
  double ScaleFactor = 1;  // the zoom factor / 100 (thumbnails: the width rendered to)
  const QImage* Thumbnail = nullptr;  // the best bitmap of the page at hand, or none
};

class TkwPDFDocumentCustomViewer : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TkwPDFDocumentCustomViewer(QWidget* AParent = nullptr);
  ~TkwPDFDocumentCustomViewer() override;

  TkwPDFDocument* Document() const { return FDocument; }
  // The pages laid out: while the page tree is still being read, the root's
  // count (or the pages found, when more); once read, the pages found.
  int PageCount() const;
  // The page at AIndex, reading the page tree only as far as that page;
  // nullptr when there is none.
  TkwPDFPage* Page(int AIndex) const;
  // True once every page's size is known and laid out.
  bool ArePagesComplete() const { return !FPageWalk.isActive(); }
  double ZoomFactor() const { return FZoomFactor; }
  TkwPDFRotationAngle RotationAngle() const { return FRotationAngle; }
  const TkwPDFPreviewLayout& PreviewLayout() const { return FLayout; }
  TkwPDFDocumentViewerAsyncRenderer& Renderer() { return *FRenderer; }
  // A page's rectangle in viewport pixels.
  QRect PageRectInViewport(int AIndex) const;
  QPoint ScrollPosition() const;
  void SetScrollPosition(QPoint APosition);
  // Pixels per inch at 100 %.
  double DPI() const { return FDPI; }

  // Draws a page that has no current bitmap; set ADone to skip the default
  // (the best bitmap at hand stretched, or white).
  std::function<void(TkwPDFDocumentCustomViewer&, QPainter&, const TkwPDFPreRenderPageInfo&, bool& ADone)>
      OnCustomDrawPreRenderPage;

protected:
  // The document shown (not owned); null shows nothing.
  void SetDocument(TkwPDFDocument* ADocument);
  // Page sizes in points for the layout, in page order.
  virtual std::vector<QSizeF> PageSizes() const;
  // The size a page of APoints (as shown) takes in the layout.
  virtual QSizeF LayoutSize(QSizeF APoints) const { return APoints; }
  virtual double RenderFactor(int APageIndex) const;
  virtual TkwPDFBackgroundService::TWork CreateRenderWork(int APageIndex, double AFactor);
  virtual TkwPDFViewerPageLayout LayoutMode() const { return TkwPDFViewerPageLayout::plSinglePageContinuous; }
  virtual int PrefetchRows() const { return 1; }
  // The automatic layout's rows hold a fixed number of pages (fit-page zoom).
  virtual bool FitPagesMode() const { return false; }
  // Computes the zoom factor before a layout (the fitting modes).
  virtual void BeforeLayout() {}
  // Draws one page (its rectangle in viewport pixels).
  virtual void DrawPage(QPainter& APainter, int AIndex, const QRect& ARect);
  // Draws over the pages (highlights, selections).
  virtual void DrawOverlay(QPainter&) {}
  virtual void ScrollChanged() {}

  // Rebuilds page sizes and the layout; keeps the scroll offsets.
  void RebuildPages();
  // Called when the page tree has been read to its end and laid out.
  virtual void PagesComplete() {}
  void RecalculateLayout();
  // Tells the renderer which pages are wanted now.
  void UpdateRenderer(bool AForce = false);
  void ClearRenderer();
  void SetZoomFactorValue(double AValue) { FZoomFactor = AValue; }
  void SetRotationAngleValue(TkwPDFRotationAngle AValue) { FRotationAngle = AValue; }
  QRect ViewportInContent() const;

  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void scrollContentsBy(int ADx, int ADy) override;

  TkwPDFDocument* FDocument = nullptr;
  TkwPDFPreviewLayout FLayout;
  TkwPDFDocumentViewerAsyncRenderer* FRenderer;
  double FDPI = 96;
  double FZoomFactor = 100;
  TkwPDFRotationAngle FRotationAngle = TkwPDFRotationAngle::ra0;
  bool FDarkMode = false;
  int FHighlightedPage = -1;
  // The pages laid out while the page tree is being read.
  int FEstimatedPageCount = 0;
  // The pages laid out at their own size (the rest at an estimate).
  mutable int FSizedPages = 0;
  QTimer FPageWalk;

private:
  // Reads the page tree on in slices between events and corrects the sizes
  // laid out for pages not reached before (they take the size of the last
  // page known), keeping the page at the top of the view where it is.
  void ContinuePageWalk();
  // A page's size in points as shown; invalid when there is no such page.
  QSizeF PagePoints(int AIndex) const;
  void UpdateScrollBars();
  void ReleasePageContents(const std::set<int>& APages);
};

}  // namespace kw
