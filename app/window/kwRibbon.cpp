#include "app/window/kwRibbon.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kw {
namespace {

// The flat, colourful look: a blue strip for the tabs, a light page for the
// groups, buttons without frames that light up under the pointer.
const char* kRibbonStyle = R"(
kw--TkwRibbon { background: #1f6fc5; }
kw--TkwRibbon QTabBar { background: #1f6fc5; }
kw--TkwRibbon QTabBar::tab { color: white; background: transparent; padding: 5px 18px 6px 18px;
  margin-top: 4px; margin-left: 2px; border: none; border-top-left-radius: 3px; border-top-right-radius: 3px; }
kw--TkwRibbon QTabBar::tab:hover:!selected { background: #3a86d6; }
kw--TkwRibbon QTabBar::tab:selected { background: #f4f7fb; color: #1f5fa8; font-weight: bold; }
kw--TkwRibbon QStackedWidget { background: #f4f7fb; border-bottom: 1px solid #c9d6e6; }
kw--TkwRibbonTab { background: #f4f7fb; }
kw--TkwRibbonGroup { background: transparent; border: none; border-right: 1px solid #d3dde9; }
kw--TkwRibbonGroup QLabel#GroupCaption { color: #5e6f84; font-size: 11px; }
kw--TkwRibbonGroup QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 2px 4px; color: #1d2733; }
kw--TkwRibbonGroup QToolButton:hover { background: #dfeaf8; border-color: #bcd4f0; }
kw--TkwRibbonGroup QToolButton:pressed { background: #c6dbf4; }
kw--TkwRibbonGroup QToolButton:checked { background: #cfe2f8; border-color: #7eaee6; }
kw--TkwRibbonGroup QToolButton:disabled { color: #9aa5b1; }
kw--TkwRibbonGroup QToolButton[ribbonSize="large"]::menu-indicator { subcontrol-position: bottom center; subcontrol-origin: padding; bottom: -2px; }
kw--TkwRibbonGroup QToolButton[ribbonSize="small"][hasMenu="true"] { padding-right: 14px; }
kw--TkwRibbonGroup QToolButton[ribbonSize="small"]::menu-indicator { subcontrol-position: center right; subcontrol-origin: padding; right: 2px; }
)";

}  // namespace

// --- group ---

TkwRibbonGroup::TkwRibbonGroup(const QString& ACaption, QWidget* AParent) : QFrame(AParent), FCaption(ACaption) {
  setObjectName("RibbonGroup");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 2);
  layout->setSpacing(2);
  FColumns = new QHBoxLayout;
  FColumns->setSpacing(2);
  layout->addLayout(FColumns, 1);
  auto* caption = new QLabel(ACaption, this);
  caption->setObjectName("GroupCaption");
  caption->setAlignment(Qt::AlignHCenter);
  layout->addWidget(caption);
}

QToolButton* TkwRibbonGroup::NewButton(QAction* AAction) {
  auto* button = new QToolButton(this);
  button->setDefaultAction(AAction);
  button->setAutoRaise(true);
  button->setObjectName(AAction->objectName().isEmpty() ? QString() : "btn" + AAction->objectName());
  if (AAction->menu()) {
    button->setPopupMode(QToolButton::InstantPopup);
    button->setProperty("hasMenu", true);
  }
  return button;
}

QToolButton* TkwRibbonGroup::AddLargeButton(QAction* AAction) {
  QToolButton* button = NewButton(AAction);
  button->setProperty("ribbonSize", "large");
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setMinimumWidth(52);
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  FColumns->addWidget(button);
  FSmallColumn = nullptr;
  return button;
}

QToolButton* TkwRibbonGroup::AddSmallButton(QAction* AAction) {
  if (!FSmallColumn || FSmallCount == 3) {
    FSmallColumn = new QGridLayout;
    FSmallColumn->setSpacing(1);
    FSmallColumn->setRowStretch(3, 1);
    FColumns->addLayout(FSmallColumn);
    FSmallCount = 0;
  }
  QToolButton* button = NewButton(AAction);
  button->setProperty("ribbonSize", "small");
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(16, 16));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FSmallColumn->addWidget(button, FSmallCount++, 0);
  return button;
}

// --- tab ---

TkwRibbonTab::TkwRibbonTab(const QString& ACaption, QWidget* AParent) : QWidget(AParent), FCaption(ACaption) {
  FLayout = new QHBoxLayout(this);
  FLayout->setContentsMargins(2, 2, 2, 0);
  FLayout->setSpacing(0);
  FLayout->addStretch(1);
}

TkwRibbonGroup* TkwRibbonTab::AddGroup(const QString& ACaption) {
  auto* group = new TkwRibbonGroup(ACaption, this);
  FLayout->insertWidget(FLayout->count() - 1, group);
  FGroups.append(group);
  return group;
}

// --- ribbon ---

TkwRibbon::TkwRibbon(QWidget* AParent) : QWidget(AParent) {
  setObjectName("Ribbon");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(kRibbonStyle);
  FTabBar = new QTabBar(this);
  FTabBar->setDrawBase(false);
  FTabBar->setExpanding(false);
  FPages = new QStackedWidget(this);
  FPages->setFixedHeight(96);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTabBar);
  layout->addWidget(FPages);
  connect(FTabBar, &QTabBar::currentChanged, FPages, &QStackedWidget::setCurrentIndex);
}

TkwRibbonTab* TkwRibbon::AddTab(const QString& ACaption) {
  auto* tab = new TkwRibbonTab(ACaption, FPages);
  tab->setAttribute(Qt::WA_StyledBackground);
  FPages->addWidget(tab);
  FTabBar->addTab(ACaption);
  FTabs.append(tab);
  return tab;
}

int TkwRibbon::CurrentTab() const { return FTabBar->currentIndex(); }
void TkwRibbon::SetCurrentTab(int AIndex) { FTabBar->setCurrentIndex(AIndex); }

}  // namespace kw
