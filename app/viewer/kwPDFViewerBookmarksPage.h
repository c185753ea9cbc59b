#pragma once
// The bookmarks page of the navigation pane: the bookmark tree under a row of
// tool buttons, one that expands the current bookmark and one that opens the
// page's options (expanding and collapsing the top level, hiding the pane
// after a bookmark is used, the text size, going to the bookmark).
#include <QWidget>

#include "app/viewer/kwPDFViewerBookmarkTree.h"

class QAction;
class QMenu;
class QToolButton;

namespace kw {

class TkwPDFViewer;

class TkwPDFViewerBookmarksPage : public QWidget {
  Q_OBJECT
public:
  explicit TkwPDFViewerBookmarksPage(TkwPDFViewer* AViewer, QWidget* AParent = nullptr);

  TkwPDFViewerBookmarkTree* Tree() const { return FTree; }
  // The navigation pane closes after a bookmark is used.
  bool HideAfterUse() const { return FHideAfterUse; }
  void SetHideAfterUse(bool AValue) { FHideAfterUse = AValue; }
  QToolButton* ExpandButton() const { return FExpandButton; }
  QToolButton* OptionsButton() const { return FOptionsButton; }
  // The options menu as it is when opened (rebuilt each time).
  QMenu* OptionsMenu() const { return FOptionsMenu; }
  void PopulateOptionsMenu();

signals:
  // A bookmark was used and the pane should close (HideAfterUse is on).
  void HideRequested();

private:
  void UpdateButtons();

  TkwPDFViewer* FViewer;
  TkwPDFViewerBookmarkTree* FTree;
  QToolButton* FExpandButton;
  QToolButton* FOptionsButton;
  QMenu* FOptionsMenu;
  bool FHideAfterUse = false;
};

}  // namespace kw
