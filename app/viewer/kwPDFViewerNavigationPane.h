#pragma once
// The navigation pane at the viewer's left: a strip of page buttons that is
// always shown, and the active page (thumbnails or bookmarks) opened beside
// it at a fixed width, or over the viewer when maximized. Which pages show
// follows the document and the options; the pane's state follows the page
// buttons, loading, and the bookmarks page's hide-after-use option.
#include <vector>

#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace kw {

class TkwPDFViewer;
class TkwPDFDocumentPageThumbnailViewer;
class TkwPDFViewerBookmarksPage;

enum class TkwPDFViewerNavigationPageKind { npkThumbnails, npkBookmarks };
enum class TkwPDFViewerNavigationPaneState { wsMinimized, wsNormal, wsMaximized };
// A page shows always (true), never (false), or as the document says (default).
enum class TkwPDFViewerNavigationPageVisible { nvDefault, nvFalse, nvTrue };

struct TkwPDFViewerOptionsNavigationPane {
  bool Visible = true;
  TkwPDFViewerNavigationPageVisible Thumbnails = TkwPDFViewerNavigationPageVisible::nvDefault;
  TkwPDFViewerNavigationPageVisible Bookmarks = TkwPDFViewerNavigationPageVisible::nvDefault;
};

class TkwPDFViewerNavigationPane : public QWidget {
  Q_OBJECT
public:
  using TKind = TkwPDFViewerNavigationPageKind;
  using TState = TkwPDFViewerNavigationPaneState;
  // The width of an open page at scale factor 1.
  static constexpr int kPageSize = 300;

  explicit TkwPDFViewerNavigationPane(TkwPDFViewer* AViewer, QWidget* AParent = nullptr);

  TkwPDFDocumentPageThumbnailViewer* Thumbnails() const { return FThumbnails; }
  TkwPDFViewerBookmarksPage* Bookmarks() const { return FBookmarks; }
  QToolButton* PageButton(TKind AKind) const;
  QToolButton* MaximizeButton() const { return FMaximizeButton; }

  // The pages shown, in page order.
  const std::vector<TKind>& VisiblePages() const { return FVisiblePages; }
  bool IsPageVisible(TKind AKind) const;
  bool HasActivePage() const { return FHasActivePage; }
  TKind ActivePage() const { return FActivePage; }
  TState State() const { return FState; }
  // Setting a state remembers the previous one; without an active page the
  // pane is minimized whatever is asked.
  void SetState(TState AState);
  // A page button: the active page again restores the previous state when
  // minimized and minimizes otherwise; another page becomes active and opens
  // when the pane was minimized.
  void ChoosePage(TKind AKind);
  // Activates a page by kind when it is visible, else leaves no active page.
  void SelectPage(TKind AKind);
  // The width of an open page (scaled like the viewer's font).
  int PageSize() const;

  TkwPDFViewerOptionsNavigationPane Options;
  // Rebuilds the visible pages (after a change of the options or the document).
  void Rebuild();

signals:
  void StateChanged();

private:
  void DocumentChanged();
  void ApplyState();

  TkwPDFViewer* FViewer;
  TkwPDFDocumentPageThumbnailViewer* FThumbnails;
  TkwPDFViewerBookmarksPage* FBookmarks;
  QWidget* FStrip;
  QStackedWidget* FStack;
  QToolButton* FThumbnailsButton;
  QToolButton* FBookmarksButton;
  QToolButton* FMaximizeButton;
  std::vector<TKind> FVisiblePages;
  bool FHasActivePage = false;
  TKind FActivePage = TKind::npkThumbnails;
  TState FState = TState::wsMinimized;
  TState FPrevState = TState::wsMinimized;
  bool FClearing = false;
};

}  // namespace kw
