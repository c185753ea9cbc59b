#pragma once
// The document viewer control: loads a document (asking for a password),
// shows its pages at a zoom factor and rotation, keeps the history of view
// states, moves by keyboard, wheel and the hand tool, and offers the state the
// viewer commands (kwPDFViewerActions) read and change.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QPixmap>
#include <QPolygonF>
#include <QTimer>

#include "app/viewer/kwPDFDocumentCustomViewer.h"
#include "app/viewer/kwPDFViewerPageLinks.h"
#include "engine/text/kwPDFSelection.h"
#include "engine/text/kwPDFTextHitTest.h"
#include "engine/text/kwPDFTextSearch.h"
#include "app/viewer/kwPDFViewerTypes.h"
#include "app/viewer/kwPDFViewerViewStateHistory.h"

class QLabel;

namespace kw {

class TkwPDFViewerFindPanel;
class TkwPDFViewerTextCache;
class TkwPDFViewerWorker;

// What a link to another file asks: to show a place in another PDF file, or
// to launch a file.
enum class TkwPDFViewerFileLinkKind { flkRemoteGoTo, flkLaunch };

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
  // Selection with the select tool: a drag selects text; two quick clicks a
  // word, three its line, four the page; a click on an image selects the
  // image. Select All; copy (Ctrl+C) puts the text or the picture on the clipboard.
  void SelectAll();
  void ClearSelection();
  bool HasSelection() const { return FSelection != nullptr || FImageSelection != nullptr; }
  std::u16string SelectedText() const;
  const TkwPDFImageSelection* ImageSelection() const { return FImageSelection.get(); }
  // The selected image as the page shows it (null without an image selection).
  QImage SelectedImage() const;
  void CopyToClipboard();
  bool IsFindPanelVisible() const;
  void SetFindPanelVisible(bool AValue);
  // Starts a search for the next (or previous) match from the current page on
  // with the find options, on a worker thread: OnSearchProgress reports each
  // page; when it ends the match is highlighted and scrolled into view. With
  // AInteractive a search without a (further) match says so in a message box
  // (ShowSearchMessages). A search still running is cancelled first.
  void StartFind(const std::u16string& AText, bool ABackward = false, bool AInteractive = false);
  // The same, waiting for the result.
  TkwPDFDocumentTextSearchStatus FindText(const std::u16string& AText, bool ABackward = false);
  // Stops a running search (waiting for the worker); nothing is found.
  void CancelSearch();
  void WaitForSearch();
  bool IsSearching() const { return FSearching; }
  int SearchPercent() const { return FSearchPercent; }
  TkwPDFDocumentTextSearchStatus LastSearchStatus() const { return FLastSearchStatus; }
  // Every match highlighted by a search with HighlightSearchResults (nullptr otherwise).
  const TkwPDFTextHighlight* SearchHighlights() const { return FHighlights.get(); }
  bool ShowSearchMessages = true;
  bool IsLoading() const { return FLoading; }

  TkwPDFViewerOptionsBehavior OptionsBehavior;
  TkwPDFViewerOptionsView OptionsView;
  TkwPDFViewerOptionsForm OptionsForm;
  TkwPDFViewerOptionsSelection OptionsSelection;
  TkwPDFViewerOptionsZoom OptionsZoom;
  TkwPDFViewerOptionsFindPanel OptionsFindPanel;
  int PasswordAttemptsLimit = 3;
  // LoadFromFile maps the file rather than reading it whole: opening a large
  // document costs memory only for what is shown. Saving writes a new file
  // and renames it over the old one, so the mapped bytes stay as they were;
  // a file another program shrinks in place reads as zeros (damage, not a
  // crash).
  bool MapFile = true;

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
  // A link to another file was clicked (the file name as the document gives
  // it). As with URIs the viewer opens and runs nothing: the program asks.
  std::function<void(TkwPDFViewer&, const std::u16string&, TkwPDFViewerFileLinkKind, bool&)> OnFileLinkClick;
  // Each page a search has passed (page index, percent); 100 when it ends.
  // Throwing EkwPDFAbortException from it stops the search quietly.
  std::function<void(TkwPDFViewer&, TkwPDFDocument&, int, int)> OnSearchProgress;
  std::function<void(TkwPDFViewer&)> OnShowFindPanel;
  std::function<void(TkwPDFViewer&)> OnHideFindPanel;
  std::function<void(TkwPDFViewer&)> OnSelectionChanged;

signals:
  // Anything the commands show changed (document, page, zoom, rotation, tools, history).
  void StateChanged();
  // The document is about to be unloaded: views over it let go of it now.
  void DocumentClosing();
  // A document was loaded and is shown.
  void DocumentOpened();
  // A search started, progressed or ended.
  void SearchStateChanged();

protected:
  std::vector<QSizeF> PageSizes() const override;
  TkwPDFViewerPageLayout LayoutMode() const override { return OptionsView.PageLayout; }
  void BeforeLayout() override;
  void PagesComplete() override;
  void ScrollChanged() override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void DrawOverlay(QPainter& APainter) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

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
  // The page under a viewport point and the point in its text's space.
  bool TextPointAt(QPoint APoint, int& APageIndex, TkwPointF& ATextPoint) const;
  void SelectTo(QPoint APoint);
  void SelectClicked(QPoint APoint, int ACount);
  void SetTextSelection(TkwPDFPageTextRanges ARanges);
  void SelectionChanged();
  void DrawSelection(QPainter& APainter);
  void DrawHighlights(QPainter& APainter);
  // Fills the text ranges' boxes on the visible pages whose text is at hand.
  void FillTextRanges(QPainter& APainter, const TkwPDFTextHighlight& ARanges, const QColor& AColor);
  void DrawLinkFeedback(QPainter& APainter);
  void UpdateTextCursor(QPoint APoint);
  void AutoScroll();
  // Search on the worker and its end on the user-interface thread.
  struct TSearchOutcome {
    TkwPDFDocumentTextSearchResult Result;
    std::unique_ptr<TkwPDFDocumentContinuousTextSearch> Continuous;
    std::string Error;
    bool Aborted = false;
  };
  TkwPDFDocumentTextSearchOptions SearchOptions(bool ABackward) const;
  void SearchProgress(int APageIndex, int APercent);
  void TakeSearchOutcome();
  void SearchEnded(const TkwPDFDocumentTextSearchResult& AResult, bool AReport);
  void ShowMatch(const TkwPDFPageTextRange& ARange);
  void ClearSearchHighlights();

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
  int FPressedLinkPage = -1;
  bool FLinkPressedShown = false;  // the pointer is over the pressed link
  bool FOverLink = false;
  TkwPDFViewerFindPanel* FFindPanel = nullptr;
  std::vector<TFoundRect> FFound;
  TkwPDFTextSelectionRef FSelection;
  TkwPDFRef<TkwPDFImageSelection> FImageSelection;
  TkwPDFTextPosition FSelectionStart;
  bool FSelecting = false;
  TkwPDFViewerClickController FClicks;
  QPoint FLastMousePoint;
  QTimer FAutoScrollTimer;
  bool FOverText = false;
  TkwPDFViewerTextCache* FTextCache = nullptr;
  // Search.
  TkwPDFViewerWorker* FSearchWorker = nullptr;
  std::mutex FSearchLock;
  std::optional<TSearchOutcome> FSearchOutcome;  // guarded by FSearchLock
  bool FSearching = false;
  bool FSearchInteractive = false;
  int FSearchPercent = 0;
  int FSearchSerial = 0;  // which search the worker's reports belong to
  TkwPDFDocumentTextSearchStatus FLastSearchStatus = TkwPDFDocumentTextSearchStatus::tssNotFound;
  std::unique_ptr<TkwPDFDocumentContinuousTextSearch> FContinuousSearch;
  std::u16string FContinuousText;
  TkwPDFDocumentTextSearchOptions FContinuousOptions;
  TkwPDFRef<TkwPDFTextHighlight> FHighlights;
  // While loading: the picture of the view before, shown frozen.
  QPixmap FLockedImage;
};

}  // namespace kw
