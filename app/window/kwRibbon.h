#pragma once
// The ribbon: a coloured tab bar over pages of command groups. A group shows
// large buttons (icon over caption) and columns of up to three small buttons
// (icon beside caption), with its caption underneath. Buttons show actions;
// an action with a menu becomes a drop-down button.
#include <QFrame>
#include <QList>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace kw {

class TkwRibbonGroup : public QFrame {
  Q_OBJECT
public:
  TkwRibbonGroup(const QString& ACaption, QWidget* AParent);
  QString Caption() const { return FCaption; }
  // A button of icon over caption, the full height of the group.
  QToolButton* AddLargeButton(QAction* AAction);
  // A button of icon beside caption; three fill a column.
  QToolButton* AddSmallButton(QAction* AAction);

private:
  QToolButton* NewButton(QAction* AAction);

  QString FCaption;
  QHBoxLayout* FColumns;
  QGridLayout* FSmallColumn = nullptr;
  int FSmallCount = 0;
};

class TkwRibbonTab : public QWidget {
  Q_OBJECT
public:
  TkwRibbonTab(const QString& ACaption, QWidget* AParent);
  QString Caption() const { return FCaption; }
  TkwRibbonGroup* AddGroup(const QString& ACaption);
  const QList<TkwRibbonGroup*>& Groups() const { return FGroups; }

private:
  QString FCaption;
  QHBoxLayout* FLayout;
  QList<TkwRibbonGroup*> FGroups;
};

class TkwRibbon : public QWidget {
  Q_OBJECT
public:
  explicit TkwRibbon(QWidget* AParent = nullptr);
  TkwRibbonTab* AddTab(const QString& ACaption);
  const QList<TkwRibbonTab*>& Tabs() const { return FTabs; }
  int CurrentTab() const;
  void SetCurrentTab(int AIndex);
  QTabBar* TabBar() const { return FTabBar; }

private:
  QTabBar* FTabBar;
  QStackedWidget* FPages;
  QList<TkwRibbonTab*> FTabs;
};

}  // namespace kw
