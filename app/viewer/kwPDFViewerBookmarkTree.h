#pragma once
// The bookmarks of the viewer's document as a tree (the navigation pane's
// bookmarks tab); clicking one carries out its operation in the viewer.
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

  TkwPDFViewer* FViewer;
};

}  // namespace kw
