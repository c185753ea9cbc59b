#pragma once
// The document viewer control: loads a document (asking for a password),
// shows its pages at a zoom factor and rotation, keeps the history of view
// states, moves by keyboard, wheel and the hand tool, and offers the state the
// viewer commands (kwPDFViewerActions) read and change.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPolygonF>
#include <QTimer>

#include "app/viewer/kwPDFDocumentCustomViewer.h"
#include "app/viewer/kwPDFViewerPageLinks.h"
#include "engine/text/kwPDFSelection.h"
#include "engine/text/kwPDFTextSearch.h"
#include "app/viewer/kwPDFViewerTypes.h"
#include "app/viewer/kwPDFViewerViewStateHistory.h"

class QLabel;

namespace kw {

class TkwPDFViewerFindPanel;

class TkwPDFViewer : public TkwPDFDocumentCustomViewer {
  Q_OBJECT
public:
  explicit TkwPDFViewer(QWidget* AParent = nullptr);
  ~TkwPDFViewer() override;

  // Loading and unloading. Errors of the engine reach the caller; the viewer
  // is then empty.
  void LoadFromFile(const std::string& AFileName);
  void LoadFromStream(TkwBytes AData);
  void Clear();
  bool IsDocumentLoaded() const;
  // True when reading the document had to repair it (its warnings list).
  bool IsDocumentRepaired() const { return FRepaired; }

  int CurrentPageIndex() const { return FCurrentPageIndex; }
  void SetCurrentPageIndex(int AValue);
  void SetRotationAngle(TkwPDFRotationAngle AValue);
  void RotateClockwise();
  void RotateCounterclockwise();
  bool HandTool() const { return FHandTool; }
  void SetHandTool(bool AValue);

  // Zoom: clamped to the options' limits; AAnchor is the viewport point kept
  // in place (the viewport's centre when absent).
  void SetZoomFactor(int AValue, std::optional<QPoint> AAnchor = std::nullopt);
  int ZoomFactorPercent() const { return OptionsZoom.ZoomFactor; }
  void ZoomIn(std::optional<QPoint> AAnchor = std::nullopt);
  void ZoomOut(std::optional<QPoint> AAnchor = std::nullopt);
  void SetZoomMode(TkwPDFViewerZoomMode AMode);
  TkwPDFViewerZoomMode ZoomMode() const { return OptionsZoom.ZoomMode; }
  void SetPageLayout(TkwPDFViewerPageLayout ALayout);
  void SetDarkMode(bool AValue);
  bool DarkMode() const { return OptionsView.DarkMode; }

  // Moves to a destination (its page, position and zoom) as one step of the
  // view history.
  void ShowTarget(const TkwPDFTarget& ATarget);
  // Carries out a link's, bookmark's or the document's operation: moves
  // inside the document, or raises OnHyperlinkClick for a URI (only when
  // AAllowURI; the viewer itself never opens anything).
  void ExecuteOperation(const TkwPDFInteractiveOperation& AOperation, bool AAllowURI = true);
  // The link under a viewport point, or nullptr.
  TkwPDFLinkAnnotation* LinkAt(QPoint APoint, bool AWait = true);
  // A point of a page (the page's own coordinates, in points) in viewport
  // pixels at the current zoom and rotation, and back (false off the pages).
  QPointF PageToViewport(int APageIndex, double AX, double AY) const;
  bool ViewportToPage(QPoint APoint, int& APageIndex, double& AX, double& AY) const;

  bool CanGoToNextView() const { return FHistory.CanGoToNext(); }
  bool CanGoToPrevView() const { return FHistory.CanGoToPrev(); }
  void GoToNextView();
  void GoToPrevView();
  void ClearViewStateHistory();
  const TkwPDFViewerViewStateHistory& History() const { return FHistory; }

  // The find panel and the text selection (the document's recognized text).
  bool IsTextSearchAvailable() const { return true; }
  // Text selection: a drag with the select tool, Select All, copy (Ctrl+C).
  void SelectAll();
  void ClearSelection();
  bool HasSelection() const { return FSelection != nullptr; }
  std::u16string SelectedText() const;
  void CopyToClipboard();
  bool IsFindPanelVisible() const;
  void SetFindPanelVisible(bool AValue);
  // Finds the next (or previous) match from the current page on, with the
  // find options, wrapping round; highlights it and scrolls it into view.
  TkwPDFDocumentTextSearchStatus FindText(const std::u16string& AText, bool ABackward = false);
  bool IsLoading() const { return FLoading; }

  TkwPDFViewerOptionsBehavior OptionsBehavior;
  TkwPDFViewerOptionsView OptionsView;
  TkwPDFViewerOptionsForm OptionsForm;
  TkwPDFViewerOptionsSelection OptionsSelection;
  TkwPDFViewerOptionsZoom OptionsZoom;
  TkwPDFViewerOptionsFindPanel OptionsFindPanel;
  int PasswordAttemptsLimit = 3;

  // Events (the sender first). OnGetPassword fills in a password and answers
  // true to try it, false to cancel; without it the password dialog asks.
  std::function<bool(TkwPDFViewer&, std::u16string&)> OnGetPassword;
  std::function<void(TkwPDFViewer&, TkwPDFDocument&, const TkwPDFDocumentLoadInfo&)> OnDocumentLoaded;
  std::function<void(TkwPDFViewer&)> OnDocumentUnloaded;
  std::function<void(TkwPDFViewer&, int)> OnSelectedPageChanged;
  std::function<void(TkwPDFViewer&)> OnZoomFactorChanged;
  // The thumbnails' counterpart of OnCustomDrawPreRenderPage.
  std::function<void(TkwPDFDocumentCustomViewer&, QPainter&, const TkwPDFPreRenderPageInfo&, bool&)>
      OnCustomDrawPreRenderPageThumbnail;
  // A link to a URI was clicked. The viewer opens nothing itself: the
  // program asks the user and opens it (AHandled tells that it was dealt with).
  std::function<void(TkwPDFViewer&, const std::u16string&, bool&)> OnHyperlinkClick;

signals:
  // Anything the commands show changed (document, page, zoom, rotation, tools, history).
  void StateChanged();
  // The document is about to be unloaded: views over it let go of it now.
  void DocumentClosing();
  // A document was loaded and is shown.
  void DocumentOpened();

protected:
  std::vector<QSizeF> PageSizes() const override;
  TkwPDFViewerPageLayout LayoutMode() const override { return OptionsView.PageLayout; }
  void BeforeLayout() override;
  void ScrollChanged() override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void DrawOverlay(QPainter& APainter) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void Load(const std::function<void(TkwPDFDocument&)>& ALoad);
  void DocumentLoaded();
  bool AskPassword(std::u16string& APassword);
  void AddViewState(TkwPDFViewerViewStateChangeType AType);
  TkwPDFViewerViewState TakeViewState(TkwPDFViewerViewStateChangeType AType) const;
  void ApplyViewState(const TkwPDFViewerViewState& AState);
  void ApplyZoom(int AValue, std::optional<QPoint> AAnchor, bool AFromMode);
  void ZoomPaused();
  void UpdateCurrentPage();
  void ScrollPageToTop(int AIndex);
  void ShowRepairNotice();
  void UpdateCursor();
  void UpdateLinkCursor(QPoint APoint);
  void RunOpenAction();
  // A found match: its outline in page points (the page's own coordinates).
  struct TFoundRect {
    int PageIndex;
    QPolygonF PagePolygon;
  };
  QRectF MatchInViewport(const TFoundRect& AMatch) const;
  bool TextPositionAt(QPoint APoint, TkwPDFTextPosition& APosition);
  void SelectTo(QPoint APoint);
  void DrawSelection(QPainter& APainter);

  std::unique_ptr<TkwPDFDocument> FOwnedDocument;
  TkwPDFViewerViewStateHistory FHistory;
  QTimer FZoomTimer;
  QLabel* FRepairNotice = nullptr;
  int FCurrentPageIndex = 0;
  int FTargetPageIndex = -1;  // set by moving to a page, kept until the user scrolls
  int FUpdateLock = 0;
  bool FLoading = false;
  bool FClearing = false;
  bool FHandTool = false;
  bool FRepaired = false;
  bool FDragging = false;
  QPoint FDragStart, FDragScroll;
  TkwPDFViewerPageLinks FLinks;
  TkwPDFAnnotationRef FPressedLink;
  bool FOverLink = false;
  TkwPDFViewerFindPanel* FFindPanel = nullptr;
  std::vector<TFoundRect> FFound;
  TkwPDFTextSelectionRef FSelection;
  TkwPDFTextPosition FSelectionStart;
  bool FSelecting = false;
};

}  // namespace kw
