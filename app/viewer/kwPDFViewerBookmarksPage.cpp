#include "app/viewer/kwPDFViewerBookmarksPage.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/viewer/kwPDFViewer.h"

namespace kw {
namespace {

QString Tr(const char* AText) { return QCoreApplication::translate("TkwPDFViewerBookmarksPage", AText); }

}  // namespace

TkwPDFViewerBookmarksPage::TkwPDFViewerBookmarksPage(TkwPDFViewer* AViewer, QWidget* AParent)
    : QWidget(AParent), FViewer(AViewer) {
  setObjectName("BookmarksPage");
  FTree = new TkwPDFViewerBookmarkTree(AViewer, this);
  FExpandButton = new QToolButton(this);
  FExpandButton->setObjectName("ExpandCurrentBookmark");
  FExpandButton->setAutoRaise(true);
  FExpandButton->setIcon(style()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton));
  FExpandButton->setToolTip(Tr("展开当前书签"));
  FOptionsMenu = new QMenu(this);
  FOptionsMenu->setObjectName("BookmarksOptionsMenu");
  FOptionsButton = new QToolButton(this);
  FOptionsButton->setObjectName("BookmarksOptions");
  FOptionsButton->setAutoRaise(true);
  FOptionsButton->setText(Tr("选项"));
  FOptionsButton->setPopupMode(QToolButton::InstantPopup);
  FOptionsButton->setMenu(FOptionsMenu);

  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(2, 2, 2, 2);
  tools->addWidget(FExpandButton);
  tools->addStretch(1);
  tools->addWidget(FOptionsButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(tools);
  layout->addWidget(FTree, 1);

  connect(FExpandButton, &QToolButton::clicked, FTree, &TkwPDFViewerBookmarkTree::ExpandCurrent);
  connect(FOptionsMenu, &QMenu::aboutToShow, this, &TkwPDFViewerBookmarksPage::PopulateOptionsMenu);
  connect(FTree, &QTreeWidget::itemExpanded, this, &TkwPDFViewerBookmarksPage::UpdateButtons);
  connect(FTree, &QTreeWidget::itemCollapsed, this, &TkwPDFViewerBookmarksPage::UpdateButtons);
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, &TkwPDFViewerBookmarksPage::UpdateButtons);
  connect(FTree, &QTreeWidget::currentItemChanged, this, &TkwPDFViewerBookmarksPage::UpdateButtons);
  connect(AViewer, &TkwPDFViewer::StateChanged, this, &TkwPDFViewerBookmarksPage::UpdateButtons);
  connect(FTree, &TkwPDFViewerBookmarkTree::BookmarkUsed, this, [this] {
    if (FHideAfterUse) emit HideRequested();
  });
  UpdateButtons();
}

void TkwPDFViewerBookmarksPage::UpdateButtons() { FExpandButton->setEnabled(FTree->CanExpandCurrent()); }

void TkwPDFViewerBookmarksPage::PopulateOptionsMenu() {
  QMenu* m = FOptionsMenu;
  m->clear();
  QAction* expand = m->addAction(Tr("展开当前书签"), FTree, &TkwPDFViewerBookmarkTree::ExpandCurrent);
  expand->setEnabled(FTree->CanExpandCurrent());
  m->addSeparator();
  bool hasBookmarks = FTree->topLevelItemCount() > 0;
  QAction* top = m->addAction(FTree->IsAnyTopLevelExpanded() ? Tr("折叠顶级书签") : Tr("展开顶级书签"), FTree,
                              &TkwPDFViewerBookmarkTree::ToggleTopLevel);
  top->setEnabled(hasBookmarks);
  m->addSeparator();
  QAction* hide = m->addAction(Tr("使用后隐藏"), this, [this] { FHideAfterUse = !FHideAfterUse; });
  hide->setCheckable(true);
  hide->setChecked(FHideAfterUse);
  m->addSeparator();
  QMenu* size = m->addMenu(Tr("文本大小"));
  auto* sizes = new QActionGroup(size);
  using S = TkwPDFViewerBookmarkTextSize;
  for (auto [caption, value] : {std::pair{"小", S::btsSmall}, std::pair{"中", S::btsMedium}, std::pair{"大", S::btsLarge}}) {
    QAction* a = size->addAction(Tr(caption), FTree, [this, value] { FTree->SetTextSize(value); });
    a->setCheckable(true);
    a->setChecked(FTree->TextSize() == value);
    sizes->addAction(a);
  }
  m->addSeparator();
  QTreeWidgetItem* current = FTree->currentItem();
  QAction* go = m->addAction(Tr("转到书签"), FTree, &TkwPDFViewerBookmarkTree::GoToCurrent);
  go->setEnabled(current && current->isSelected());
}

}  // namespace kw
