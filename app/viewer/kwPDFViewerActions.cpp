/*
 * Defines the viewer commands as QActions bound to one TkwPDFViewer. Each command overrides
 * Execute, and where needed IsEnabled and IsChecked, while the base class does the wiring.
 * Triggering runs Execute only if the command is enabled at that moment, then refreshes its
 * enabled and checked state. Every StateChanged from the viewer also refreshes every command built
 * on it. kwCreateViewerActions builds the whole set, including one ZoomTo per preset step, and
 * brings each to the viewer's current state before returning it.
 */
#include "app/viewer/kwPDFViewerActions.h"

#include "app/viewer/kwPDFViewerPrintHook.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace kw {
namespace {

// All captions translate in the one "TkwPDFViewerActions" context, whichever action class uses
// them.
QString Tr(const char* AText) { return QCoreApplication::translate("TkwPDFViewerActions", AText); }

// A null viewer, a disabled viewer or a viewer without a document all count as not loaded; most
// commands start from this rule and add their own condition.
bool Loaded(const TkwPDFViewer* AViewer) {
  return AViewer && AViewer->isEnabled() && AViewer->IsDocumentLoaded();
}

}  // namespace

// FViewer may be null: the trigger handler then never runs Execute, and no StateChanged connection
// is made, so the state set at creation stays.
TkwPDFViewerAction::TkwPDFViewerAction(TkwPDFViewer* AViewer, const QString& ACaption, const QString& AHint,
                                       QObject* AParent)
    : QAction(ACaption, AParent), FViewer(AViewer) {
  // The hint serves as both tooltip and status-bar text; an empty hint leaves both as QAction sets
  // them.
  if (!AHint.isEmpty()) {
    setToolTip(AHint);
    setStatusTip(AHint);
  }
  // IsEnabled is checked again here because the shown enabled state can lag the viewer.
  // UpdateState runs even when Execute is skipped, so a checkable action's own toggle from the
  // click is reset to what IsChecked reports.
  connect(this, &QAction::triggered, this, [this] {
    if (FViewer && IsEnabled()) Execute();
    UpdateState();
  });
  if (AViewer) connect(AViewer, &TkwPDFViewer::StateChanged, this, &TkwPDFViewerAction::UpdateState);
}

bool TkwPDFViewerAction::IsEnabled() const { return Loaded(FViewer); }

// Only checkable actions have their checked state written; the others keep theirs untouched.
void TkwPDFViewerAction::UpdateState() {
  setEnabled(IsEnabled());
  if (isCheckable()) setChecked(IsChecked());
}

// --- documents ---

TkwPDFViewerOpenDocument::TkwPDFViewerOpenDocument(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("打开"), Tr("打开一个 PDF文件"), AParent) {
  setShortcut(QKeySequence::Open);
}
// Opening needs no loaded document or enabled viewer, but the trigger handler still requires a
// non-null viewer.
bool TkwPDFViewerOpenDocument::IsEnabled() const { return true; }
void TkwPDFViewerOpenDocument::Execute() {
  // The dialog's owner is the active window, falling back to the viewer's top-level window when
  // the application has none active.
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : FViewer->window();
  QString name = QFileDialog::getOpenFileName(owner, QString(), QString(), Tr("PDF 文档(*.pdf)"));
  // A cancelled dialog returns an empty name, and nothing changes.
  if (name.isEmpty()) return;
  // A failed load leaves the viewer empty and is reported in a message box. Focus moves to the
  // viewer only after a successful load. Only std::exception-derived errors are caught.
  try {
    FViewer->LoadFromFile(name.toStdString());
  } catch (const std::exception& e) {
    QMessageBox::critical(owner, QApplication::applicationDisplayName(), QString::fromUtf8(e.what()));
    return;
  }
  FViewer->setFocus();
}

TkwPDFViewerCloseDocument::TkwPDFViewerCloseDocument(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("结束"), Tr("关闭文档"), AParent) {
  setShortcut(QKeySequence::Close);
}
void TkwPDFViewerCloseDocument::Execute() { FViewer->Clear(); }

// --- pages ---

TkwPDFViewerGoToFirstPage::TkwPDFViewerGoToFirstPage(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("第一页"), Tr("显示第一页"), AParent) {
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
}
// Enabled only when the current page is not already the first.
bool TkwPDFViewerGoToFirstPage::IsEnabled() const {
  return TkwPDFViewerAction::IsEnabled() && FViewer->CurrentPageIndex() != 0;
}
void TkwPDFViewerGoToFirstPage::Execute() { FViewer->SetCurrentPageIndex(0); }

TkwPDFViewerGoToPrevPage::TkwPDFViewerGoToPrevPage(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("上一页"), Tr("显示上一页"), AParent) {
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
}
bool TkwPDFViewerGoToPrevPage::IsEnabled() const {
  return TkwPDFViewerAction::IsEnabled() && FViewer->CurrentPageIndex() > 0;
}
void TkwPDFViewerGoToPrevPage::Execute() { FViewer->SetCurrentPageIndex(FViewer->CurrentPageIndex() - 1); }

TkwPDFViewerGoToNextPage::TkwPDFViewerGoToNextPage(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("下一页"), Tr("显示下一页"), AParent) {
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
}
bool TkwPDFViewerGoToNextPage::IsEnabled() const {
  // Enabled until the last page, e.g. with 5 pages index 4 disables it.
  return TkwPDFViewerAction::IsEnabled() && FViewer->CurrentPageIndex() < FViewer->PageCount() - 1;
}
void TkwPDFViewerGoToNextPage::Execute() { FViewer->SetCurrentPageIndex(FViewer->CurrentPageIndex() + 1); }

TkwPDFViewerGoToLastPage::TkwPDFViewerGoToLastPage(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("最后一页"), Tr("显示最后一页"), AParent) {
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
}
bool TkwPDFViewerGoToLastPage::IsEnabled() const {
  // Same condition as going to the next page: there is nothing to do once the last page is
  // current.
  return TkwPDFViewerAction::IsEnabled() && FViewer->CurrentPageIndex() < FViewer->PageCount() - 1;
}
void TkwPDFViewerGoToLastPage::Execute() { FViewer->SetCurrentPageIndex(FViewer->PageCount() - 1); }

// --- zoom ---

TkwPDFViewerZoomIn::TkwPDFViewerZoomIn(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("放大"), Tr("放大以获得PDF文档的特写视图"), AParent) {
  // Ctrl+= is added beside the standard zoom-in sequence so the key works without Shift on
  // keyboards where '+' needs it.
  setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
}
bool TkwPDFViewerZoomIn::IsEnabled() const {
  // Strict comparison: at exactly MaxZoomFactor the command turns off.
  return TkwPDFViewerAction::IsEnabled() && FViewer->OptionsZoom.ZoomFactor < FViewer->OptionsZoom.MaxZoomFactor;
}
void TkwPDFViewerZoomIn::Execute() { FViewer->ZoomIn(); }

TkwPDFViewerZoomOut::TkwPDFViewerZoomOut(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("缩小"), Tr("缩小以查看缩小后的页面"), AParent) {
  setShortcut(QKeySequence::ZoomOut);
}
bool TkwPDFViewerZoomOut::IsEnabled() const {
  // Mirrors zoom-in: at exactly MinZoomFactor the command turns off.
  return TkwPDFViewerAction::IsEnabled() && FViewer->OptionsZoom.MinZoomFactor < FViewer->OptionsZoom.ZoomFactor;
}
void TkwPDFViewerZoomOut::Execute() { FViewer->ZoomOut(); }

TkwPDFViewerZoomTo::TkwPDFViewerZoomTo(TkwPDFViewer* AViewer, int AZoomFactor, QObject* AParent)
    : TkwPDFViewerAction(AViewer, QString("%1%").arg(AZoomFactor), QString(), AParent), FZoomFactor(AZoomFactor) {
  setCheckable(true);
}
// Checked only on an exact match, so a factor between steps (e.g. 137 after wheel zooming) checks
// no step.
bool TkwPDFViewerZoomTo::IsChecked() const { return FViewer && FViewer->OptionsZoom.ZoomFactor == FZoomFactor; }
void TkwPDFViewerZoomTo::Execute() { FViewer->SetZoomFactor(FZoomFactor); }

TkwPDFViewerZoomActualSize::TkwPDFViewerZoomActualSize(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("实际尺寸"), QString(), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
}
// Checked at 100 regardless of zoom mode, together with the 100% ZoomTo step.
bool TkwPDFViewerZoomActualSize::IsChecked() const { return FViewer && FViewer->OptionsZoom.ZoomFactor == 100; }
void TkwPDFViewerZoomActualSize::Execute() { FViewer->SetZoomFactor(100); }

TkwPDFViewerZoomToPageLevel::TkwPDFViewerZoomToPageLevel(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("放大到页面级别"), QString(), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
}
// Checked by zoom mode, not by factor, so it stays checked while that mode drives the factor.
bool TkwPDFViewerZoomToPageLevel::IsChecked() const {
  return FViewer && FViewer->ZoomMode() == TkwPDFViewerZoomMode::pzmPages;
}
void TkwPDFViewerZoomToPageLevel::Execute() { FViewer->SetZoomMode(TkwPDFViewerZoomMode::pzmPages); }

TkwPDFViewerZoomFitWidth::TkwPDFViewerZoomFitWidth(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("合适宽度"), QString(), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
}
bool TkwPDFViewerZoomFitWidth::IsChecked() const {
  return FViewer && FViewer->ZoomMode() == TkwPDFViewerZoomMode::pzmPageWidth;
}
void TkwPDFViewerZoomFitWidth::Execute() { FViewer->SetZoomMode(TkwPDFViewerZoomMode::pzmPageWidth); }

// --- rotation and history ---

TkwPDFViewerRotateClockwise::TkwPDFViewerRotateClockwise(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("顺时针方向旋转"), Tr("顺时针旋转当前视图"), AParent) {
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
}
void TkwPDFViewerRotateClockwise::Execute() { FViewer->RotateClockwise(); }

TkwPDFViewerRotateCounterClockwise::TkwPDFViewerRotateCounterClockwise(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("逆时针方向旋转"), Tr("逆时针旋转当前视图"), AParent) {
  setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
}
void TkwPDFViewerRotateCounterClockwise::Execute() { FViewer->RotateCounterclockwise(); }

TkwPDFViewerGoToPrevView::TkwPDFViewerGoToPrevView(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("上一个视图"), Tr("返回到前面的视图"), AParent) {
  setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
}
bool TkwPDFViewerGoToPrevView::IsEnabled() const {
  return TkwPDFViewerAction::IsEnabled() && FViewer->CanGoToPrevView();
}
void TkwPDFViewerGoToPrevView::Execute() { FViewer->GoToPrevView(); }

TkwPDFViewerGoToNextView::TkwPDFViewerGoToNextView(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("下一个视图"), Tr("转到下一个视图"), AParent) {
  setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
}
bool TkwPDFViewerGoToNextView::IsEnabled() const {
  return TkwPDFViewerAction::IsEnabled() && FViewer->CanGoToNextView();
}
void TkwPDFViewerGoToNextView::Execute() { FViewer->GoToNextView(); }

// --- tools ---
// A checkable action has already flipped its checked state when it executes,
// so the state shown before the click is the opposite of isChecked().

TkwPDFViewerSelectTool::TkwPDFViewerSelectTool(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("选择工具"), QString(), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence(Qt::Key_V));
}
// Checked whenever the hand tool is off, so exactly one of the two tool actions shows checked
// after UpdateState.
bool TkwPDFViewerSelectTool::IsChecked() const { return FViewer && !FViewer->HandTool(); }
// Traced: with the hand tool on, this action is unchecked; a click checks it, and !isChecked()
// gives SetHandTool(false). Clicking it while already checked unchecks it and turns the hand tool
// on.
void TkwPDFViewerSelectTool::Execute() { FViewer->SetHandTool(!isChecked()); }

TkwPDFViewerHandTool::TkwPDFViewerHandTool(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("手工具"), QString(), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence(Qt::Key_H));
}
bool TkwPDFViewerHandTool::IsChecked() const { return FViewer && FViewer->HandTool(); }
// Traced: with the hand tool off, a click checks this action and isChecked() gives
// SetHandTool(true). Clicking it again turns the hand tool off.
void TkwPDFViewerHandTool::Execute() { FViewer->SetHandTool(isChecked()); }

// Selection, copying and the find panel work on the document's recognized text.
TkwPDFViewerSelectAll::TkwPDFViewerSelectAll(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("全部选择"), Tr("选择文档中的所有文本"), AParent) {
  setShortcut(QKeySequence::SelectAll);
}
// IsTextSearchAvailable returns true in the viewer, so this currently reduces to the loaded check.
bool TkwPDFViewerSelectAll::IsEnabled() const {
  return TkwPDFViewerAction::IsEnabled() && FViewer->IsTextSearchAvailable();
}
void TkwPDFViewerSelectAll::Execute() { FViewer->SelectAll(); }

TkwPDFViewerCopy::TkwPDFViewerCopy(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("复制"), Tr("将所选文本复制到剪贴板"), AParent) {
  setShortcut(QKeySequence::Copy);
}
// Either a text selection or an image selection enables copying.
bool TkwPDFViewerCopy::IsEnabled() const { return TkwPDFViewerAction::IsEnabled() && FViewer->HasSelection(); }
void TkwPDFViewerCopy::Execute() { FViewer->CopyToClipboard(); }

TkwPDFViewerFind::TkwPDFViewerFind(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("查找"), Tr("查找文本"), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence::Find);
}
// Offered only when the find panel's display mode is manual; other modes leave showing the panel
// to the viewer.
bool TkwPDFViewerFind::IsEnabled() const {
  return TkwPDFViewerAction::IsEnabled() && FViewer->IsTextSearchAvailable() &&
         FViewer->OptionsFindPanel.DisplayMode == TkwPDFViewerFindPanelDisplayMode::fpdmManual;
}
bool TkwPDFViewerFind::IsChecked() const { return FViewer && FViewer->IsFindPanelVisible(); }
// Toggles from the panel's actual visibility rather than from isChecked(), so the result does not
// depend on the click's own toggle.
void TkwPDFViewerFind::Execute() { FViewer->SetFindPanelVisible(!FViewer->IsFindPanelVisible()); }

TkwPDFViewerShowPrintForm::TkwPDFViewerShowPrintForm(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("&打印"), Tr("打印"), AParent) {
  setShortcut(QKeySequence::Print);
}
// Enablement comes from the print hook's rule alone, not from the base loaded check.
bool TkwPDFViewerShowPrintForm::IsEnabled() const {
  return kwPDFViewerCanPrint(FViewer);
}
void TkwPDFViewerShowPrintForm::Execute() {
  // Checked again because Execute can be reached without the trigger handler's guard.
  if (!IsEnabled()) return;
  kwPDFViewerPrintHook().PrintDialog(FViewer);
}

TkwPDFViewerDarkMode::TkwPDFViewerDarkMode(TkwPDFViewer* AViewer, QObject* AParent)
    : TkwPDFViewerAction(AViewer, Tr("夜间模式"), Tr("反转文字和线条的明暗, 图像保持原样"), AParent) {
  setCheckable(true);
  setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
}
// Dark mode can be switched with any viewer, even one without a document, so the setting is ready
// for the next load.
bool TkwPDFViewerDarkMode::IsEnabled() const { return FViewer != nullptr; }
bool TkwPDFViewerDarkMode::IsChecked() const { return FViewer && FViewer->DarkMode(); }
// isChecked() already holds the new state after the click's toggle.
void TkwPDFViewerDarkMode::Execute() { FViewer->SetDarkMode(isChecked()); }

const QList<int>& kwViewerZoomSteps() {
  // The order here is the order of the ZoomTo actions in the returned list.
  static const QList<int> steps{10, 25, 50, 75, 100, 125, 150, 200, 400, 500};
  return steps;
}

// Every action is created with AParent as its QObject parent, which owns them; with a null AParent
// the caller must delete them.
QList<TkwPDFViewerAction*> kwCreateViewerActions(TkwPDFViewer* AViewer, QObject* AParent) {
  QList<TkwPDFViewerAction*> actions{
      new TkwPDFViewerOpenDocument(AViewer, AParent),   new TkwPDFViewerCloseDocument(AViewer, AParent),
      new TkwPDFViewerGoToFirstPage(AViewer, AParent),  new TkwPDFViewerGoToPrevPage(AViewer, AParent),
      new TkwPDFViewerGoToNextPage(AViewer, AParent),   new TkwPDFViewerGoToLastPage(AViewer, AParent),
      new TkwPDFViewerZoomOut(AViewer, AParent),        new TkwPDFViewerZoomIn(AViewer, AParent),
      new TkwPDFViewerZoomActualSize(AViewer, AParent), new TkwPDFViewerZoomToPageLevel(AViewer, AParent),
      new TkwPDFViewerZoomFitWidth(AViewer, AParent),   new TkwPDFViewerRotateCounterClockwise(AViewer, AParent),
      new TkwPDFViewerRotateClockwise(AViewer, AParent), new TkwPDFViewerGoToPrevView(AViewer, AParent),
      new TkwPDFViewerGoToNextView(AViewer, AParent),   new TkwPDFViewerSelectTool(AViewer, AParent),
      new TkwPDFViewerHandTool(AViewer, AParent),       new TkwPDFViewerSelectAll(AViewer, AParent),
      new TkwPDFViewerCopy(AViewer, AParent),
      new TkwPDFViewerFind(AViewer, AParent),           new TkwPDFViewerShowPrintForm(AViewer, AParent),
      new TkwPDFViewerDarkMode(AViewer, AParent)};
  // The preset zoom steps follow the fixed commands, one ZoomTo per step.
  for (int zoom : kwViewerZoomSteps()) actions.append(new TkwPDFViewerZoomTo(AViewer, zoom, AParent));
  // Each action starts in step with the viewer, since no StateChanged may come before the actions
  // are first shown.
  for (TkwPDFViewerAction* a : actions) a->UpdateState();
  return actions;
}

}  // namespace kw
