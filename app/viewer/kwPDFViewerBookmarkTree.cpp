#include "app/viewer/kwPDFViewerBookmarkTree.h"

#include <algorithm>

#include <QHeaderView>

#include "app/viewer/kwPDFViewer.h"
#include "engine/model/kwPDFCatalog.h"

namespace kw {
namespace {

// Bounds for a damaged tree read into widgets.
constexpr int kMaxDepth = 64;
constexpr int kMaxItems = 100000;

QColor ItemColor(const std::vector<double>& AComponents) {
  if (AComponents.size() != 3) return {};
  auto c = [](double AValue) { return int(std::clamp(AValue, 0.0, 1.0) * 255 + 0.5); };
  return QColor(c(AComponents[0]), c(AComponents[1]), c(AComponents[2]));
}

}  // namespace

TkwPDFViewerBookmarkTree::TkwPDFViewerBookmarkTree(TkwPDFViewer* AViewer, QWidget* AParent)
    : QTreeWidget(AParent), FViewer(AViewer) {
  setObjectName("BookmarkTree");
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  header()->setStretchLastSection(true);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* AItem) { Activate(AItem); });
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* AItem) { Activate(AItem); });
  connect(AViewer, &TkwPDFViewer::DocumentOpened, this, &TkwPDFViewerBookmarkTree::Reload);
  connect(AViewer, &TkwPDFViewer::DocumentClosing, this, &QTreeWidget::clear);
  Reload();
}

void TkwPDFViewerBookmarkTree::Reload() {
  clear();
  TkwPDFDocument* document = FViewer->Document();
  if (!document || !FViewer->IsDocumentLoaded()) return;
  int count = 0;
  try {
    AddItems(nullptr, document->Catalog().Bookmarks(), 0, count);
  } catch (const EkwPDFError& e) {
    document->Warnings().Add("Bookmarks unreadable", e);
  }
}

void TkwPDFViewerBookmarkTree::AddItems(QTreeWidgetItem* AParent, TkwPDFBookmarkList& AList, int ADepth, int& ACount) {
  if (ADepth >= kMaxDepth) return;
  for (const TkwPDFBookmarkRef& b : AList.Items()) {
    if (++ACount > kMaxItems) return;
    auto* item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdU16String(b->Title()).simplified());
    item->setToolTip(0, item->text(0));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(b.get())));
    if (b->IsBold() || b->IsItalic()) {
      QFont f = font();
      f.setBold(b->IsBold());
      f.setItalic(b->IsItalic());
      item->setFont(0, f);
    }
    if (QColor c = ItemColor(b->Color()); c.isValid() && c != Qt::black) item->setForeground(0, c);
    AddItems(item, b->Children(), ADepth + 1, ACount);
  }
}

void TkwPDFViewerBookmarkTree::Activate(QTreeWidgetItem* AItem) {
  if (!AItem || !FViewer->IsDocumentLoaded()) return;
  auto* bookmark = static_cast<TkwPDFBookmark*>(AItem->data(0, Qt::UserRole).value<void*>());
  if (!bookmark) return;
  try {
    FViewer->ExecuteOperation(bookmark->GetOperation());
  } catch (const EkwPDFError& e) {
    FViewer->Document()->Warnings().Add("Bookmark unreadable", e);
  }
}

}  // namespace kw
