#pragma once
// The bookmarks of the viewer's document as a tree (the navigation pane's
// bookmarks tab), open or closed as the document says; clicking one carries
// out its operation in the viewer. The selected bookmark follows the page
// shown: the last one, in reading order, that leads to it or to a page before.
#include <utility>
#include <vector>

#include <QTreeWidget>

namespace kw {

class TkwPDFViewer;
class TkwPDFBookmarkList;

enum class TkwPDFViewerBookmarkTextSize { btsSmall, btsMedium, btsLarge };

class TkwPDFViewerBookmarkTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TkwPDFViewerBookmarkTree(TkwPDFViewer* AViewer, QWidget* AParent = nullptr);
  // Rebuilds the tree from the viewer's document (empty without one).
  void Reload();

  // The selected bookmark has children and is collapsed: it can be expanded.
  bool CanExpandCurrent() const;
  // Expands the selected bookmark one level.
  void ExpandCurrent();
  // Some top-level bookmark with children is expanded.
  bool IsAnyTopLevelExpanded() const;
  // Collapses the top-level bookmarks when any is expanded, else expands them.
  void ToggleTopLevel();
  // Carries out the selected bookmark's operation.
  void GoToCurrent();
  TkwPDFViewerBookmarkTextSize TextSize() const { return FTextSize; }
  void SetTextSize(TkwPDFViewerBookmarkTextSize AValue);

signals:
  // A bookmark's operation was carried out.
  void BookmarkUsed();

private:
  void ApplyFont(QTreeWidgetItem* AItem);
  void AddItems(QTreeWidgetItem* AParent, TkwPDFBookmarkList& AList, int ADepth, int& ACount);
  void Activate(QTreeWidgetItem* AItem);
  void FollowPage();

  TkwPDFViewer* FViewer;
  std::vector<std::pair<QTreeWidgetItem*, int>> FItemPages;  // in reading order; page -1 when none
  bool FPagesKnown = false;
  bool FActivating = false;
  int FFollowedPage = -1;
  TkwPDFViewerBookmarkTextSize FTextSize = TkwPDFViewerBookmarkTextSize::btsMedium;
};

}  // namespace kw
