#include "app/viewer/kwPDFViewerBookmarkTree.h"

#include <algorithm>

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

#include "app/viewer/kwPDFViewer.h"
#include "engine/base/kwScopeGuard.h"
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
  connect(AViewer, &TkwPDFViewer::DocumentClosing, this, [this] {
    FItemPages.clear();
    clear();
  });
  connect(AViewer, &TkwPDFViewer::StateChanged, this, &TkwPDFViewerBookmarkTree::FollowPage);
  Reload();
}

void TkwPDFViewerBookmarkTree::Reload() {
  FItemPages.clear();
  FPagesKnown = false;
  FFollowedPage = -1;
  clear();
  TkwPDFDocument* document = FViewer->Document();
  if (!document || !FViewer->IsDocumentLoaded()) return;
  int count = 0;
  try {
    AddItems(nullptr, document->Catalog().Bookmarks(), 0, count);
    FollowPage();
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
    ApplyFont(item);
    if (QColor c = ItemColor(b->Color()); c.isValid() && c != Qt::black) item->setForeground(0, c);
    FItemPages.emplace_back(item, -1);
    AddItems(item, b->Children(), ADepth + 1, ACount);
    if (b->Expanded()) item->setExpanded(true);
  }
}

void TkwPDFViewerBookmarkTree::Activate(QTreeWidgetItem* AItem) {
  if (!AItem || !FViewer->IsDocumentLoaded()) return;
  auto* bookmark = static_cast<TkwPDFBookmark*>(AItem->data(0, Qt::UserRole).value<void*>());
  if (!bookmark) return;
  {
    FActivating = true;
    TkwScopeGuard done([this] { FActivating = false; });
    try {
      FViewer->ExecuteOperation(bookmark->GetOperation());
    } catch (const EkwPDFError& e) {
      FViewer->Document()->Warnings().Add("Bookmark unreadable", e);
    }
  }
  emit BookmarkUsed();
}

bool TkwPDFViewerBookmarkTree::CanExpandCurrent() const {
  QTreeWidgetItem* item = currentItem();
  return item && item->isSelected() && item->childCount() > 0 && !item->isExpanded();
}

void TkwPDFViewerBookmarkTree::ExpandCurrent() {
  if (CanExpandCurrent()) currentItem()->setExpanded(true);
}

bool TkwPDFViewerBookmarkTree::IsAnyTopLevelExpanded() const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->childCount() > 0 && topLevelItem(i)->isExpanded()) return true;
  return false;
}

void TkwPDFViewerBookmarkTree::ToggleTopLevel() {
  bool expand = !IsAnyTopLevelExpanded();
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->childCount() > 0) topLevelItem(i)->setExpanded(expand);
}

void TkwPDFViewerBookmarkTree::GoToCurrent() {
  if (QTreeWidgetItem* item = currentItem(); item && item->isSelected()) Activate(item);
}

void TkwPDFViewerBookmarkTree::SetTextSize(TkwPDFViewerBookmarkTextSize AValue) {
  if (AValue == FTextSize) return;
  FTextSize = AValue;
  QTreeWidgetItemIterator it(this);
  for (; *it; ++it) ApplyFont(*it);
  doItemsLayout();
}

void TkwPDFViewerBookmarkTree::ApplyFont(QTreeWidgetItem* AItem) {
  auto* bookmark = static_cast<TkwPDFBookmark*>(AItem->data(0, Qt::UserRole).value<void*>());
  QFont f = font();
  double base = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
  switch (FTextSize) {
    case TkwPDFViewerBookmarkTextSize::btsSmall: f.setPointSizeF(base * 0.85); break;
    case TkwPDFViewerBookmarkTextSize::btsLarge: f.setPointSizeF(base * 1.25); break;
    default: break;
  }
  f.setBold(bookmark && bookmark->IsBold());
  f.setItalic(bookmark && bookmark->IsItalic());
  AItem->setFont(0, f);
}

void TkwPDFViewerBookmarkTree::FollowPage() {
  // The bookmarks' pages are looked up once every page is known: the first
  // page is shown before that.
  if (FActivating || FItemPages.empty() || !FViewer->IsDocumentLoaded() || !FViewer->ArePagesComplete()) return;
  int current = FViewer->CurrentPageIndex();
  if (current == FFollowedPage) return;
  FFollowedPage = current;
  if (!FPagesKnown) {
    // The pages the bookmarks lead to, resolved once on first need.
    FPagesKnown = true;
    for (auto& [item, page] : FItemPages) {
      auto* bookmark = static_cast<TkwPDFBookmark*>(item->data(0, Qt::UserRole).value<void*>());
      try {
        const TkwPDFInteractiveOperation& operation = bookmark->GetOperation();
        if (operation.FDestination) page = operation.FDestination->PageIndex();
      } catch (const EkwPDFError&) {
        page = -1;
      }
    }
  }
  QTreeWidgetItem* found = nullptr;
  int foundPage = -1;
  for (const auto& [item, page] : FItemPages)
    if (page >= 0 && page <= current && page >= foundPage) {
      found = item;
      foundPage = page;
    }
  // Inside a closed branch the nearest shown ancestor stands for it.
  for (QTreeWidgetItem* p = found ? found->parent() : nullptr; p; p = p->parent())
    if (!p->isExpanded()) found = p;
  if (!found) {
    clearSelection();
    return;
  }
  if (currentItem() != found) {
    blockSignals(true);
    setCurrentItem(found);
    blockSignals(false);
    scrollToItem(found);
  }
}

}  // namespace kw
