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

class TkwPDFViewerBookmarkTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TkwPDFViewerBookmarkTree(TkwPDFViewer* AViewer, QWidget* AParent = nullptr);
  // Rebuilds the tree from the viewer's document (empty without one).
  void Reload();

private:
  void AddItems(QTreeWidgetItem* AParent, TkwPDFBookmarkList& AList, int ADepth, int& ACount);
  void Activate(QTreeWidgetItem* AItem);
  void FollowPage();

  TkwPDFViewer* FViewer;
  std::vector<std::pair<QTreeWidgetItem*, int>> FItemPages;  // in reading order; page -1 when none
  bool FPagesKnown = false;
  bool FActivating = false;
  int FFollowedPage = -1;
};

}  // namespace kw
