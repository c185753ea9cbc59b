#pragma once
// The main window: the ribbon with the program's commands over the document
// viewer and its navigation pane, and the status bar with the page editor, the
// zoom menu and slider and the search progress. It keeps the controls in step
// with the viewer, asks before closing a modified document, warns before a
// link or an attachment leaves the program, and runs the page exports.
#include <functional>
#include <memory>

#include <QMainWindow>

#include "engine/document/kwPDFDocument.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace kw {

class TfrmExportToFileDialog;
class TfrmProgress;
class TfrmTipDialog;
class TkwPDFViewer;
class TkwPDFViewerAction;
class TkwPDFViewerNavigationPane;
class TkwRibbon;
class TkwUserPrompts;
class TkwZoomTrackBar;
struct TkwPDFPreRenderPageInfo;

class TfrmPDFViewer : public QMainWindow, private IkwPDFDocumentListener {
  Q_OBJECT
public:
  explicit TfrmPDFViewer(QWidget* AParent = nullptr);
  ~TfrmPDFViewer() override;

  // Opens a file (the command line's); shows the error and answers false when it cannot.
  bool OpenFile(const QString& AFileName);

  TkwPDFViewer* Viewer() const { return FViewer; }
  TkwRibbon* Ribbon() const { return FRibbon; }
  // Who answers the window's questions (tests put their own answers here).
  TkwUserPrompts& Prompts() const { return *FPrompts; }
  void SetPrompts(std::unique_ptr<TkwUserPrompts> APrompts);
  // True when the document facade can write files (save and save as).
  static bool CanSaveDocuments();

  // The window's own commands.
  QAction* acSave;
  QAction* acSaveAs;
  QAction* acSinglePageContinuous;
  QAction* acAllowEdit;
  QAction* acFormDataExport;
  QAction* acFormDataImport;
  QAction* acFormDataReset;
  QAction* acExportToPNG;
  QAction* acExportToTIFF;
  QAction* acTipWeChat;
  QAction* acTipAlipay;
  // The drop-down menus "导航", "旋转视图" and "缩放" (the last one is also in the status bar).
  QAction* acNavigationMenu;
  QAction* acRotateMenu;
  QAction* acZoomMenu;
  // The viewer's "结束", carried out by CloseDocument.
  QAction* acCloseDocument;

  QSpinBox* bseActivePage;   // in the "导航" menu
  QLineEdit* bteActualZoom;  // in the "缩放" menu
  QSpinBox* sseActivePage;   // in the status bar
  QLabel* sbPageCount;
  QLabel* biStatusBarCurrentZoom;
  TkwZoomTrackBar* tbZoom;
  QWidget* bsSearchProgress;  // the search progress tool bar
  QProgressBar* pbSearchProgress;
  QPushButton* btnAbortSearch;

  // The handlers (public so that tests can drive them as the events would).
  void UpdateControls();
  void CloseDocument();
  void Save();
  void SaveAs();
  void ExportToPNG();
  void ExportToTIFF();
  void ZoomTextChanged();
  // The viewer's search progress: may raise the silent abort when "中断" was clicked.
  void SearchProgress(int APageIndex, int APercent);
  void ShowSearchProgress(bool AVisible);
  void HyperlinkClick(const QString& AURI, bool& AHandled);
  // A link to another file: another PDF opens here after a question (once the
  // click is over); a Launch link is never carried out from a document.
  void FileLinkClick(const QString& AFile, bool ALaunch, bool& AHandled);
  void ShowTip(bool AWeChat);
  TfrmProgress* ProgressDialog() const { return FProgressDialog; }
  int PrevZoomFactor() const { return FPrevZoomFactor; }
  bool IsAbortTextSearchRequested() const { return FAbortTextSearch; }

protected:
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void CreateActions();
  void CreateRibbon();
  void CreateStatusBar();
  void ConnectViewer();
  QMenu* CreateZoomMenu();
  void UpdateActions();
  void UpdateRibbonStates();
  void DocumentLoaded();
  void DocumentUnloaded();
  void SelectedPageChanged();
  void PageEditorChanged(int AValue);
  void ZoomSliderChanged(int APercent);
  void ViewerZoomChanged();
  void InitPageEditor(QSpinBox* AEditor);
  bool AllowFormDataOperation() const;
  void DrawPreRenderPage(QPainter& APainter, const TkwPDFPreRenderPageInfo& AInfo, bool& ADone);
  void DocumentChanged(TkwPDFDocument& ADocument, TkwPDFDocumentChanges AChanges) override;

  // A long operation (save as, export): the viewer disabled, the progress
  // dialog shown; EndLongOperation undoes both, also after an error.
  void BeginLongOperation();
  void EndLongOperation();
  // The export flow: options, then the folder or file, then the export.
  void ExportPages(TfrmExportToFileDialog& ADialog, const std::function<QString(TfrmExportToFileDialog&, double)>& AStep);
  QString ExportStepPNG(TfrmExportToFileDialog& ADialog, double AScale);
  QString ExportStepTIFF(TfrmExportToFileDialog& ADialog, double AScale);
  // Runs a command; an error of the engine is shown in a message box (a
  // cancellation is not).
  void RunCommand(const std::function<void()>& ACommand);
  void ShowError(const QString& AMessage);
  QString ApplicationTitle() const;

  TkwPDFViewer* FViewer;
  TkwPDFViewerNavigationPane* FNavigationPane;
  TkwRibbon* FRibbon;
  QMenu* FZoomMenu;
  QList<TkwPDFViewerAction*> FViewerActions;
  TfrmTipDialog* FTipDialog;
  std::unique_ptr<TkwUserPrompts> FPrompts;
  TkwPDFDocument* FListenedDocument = nullptr;

  bool FAbortTextSearch = false;
  int FLockCount = 0;  // the page editors are being set by the window
  int FZoomLock = 0;   // the zoom slider is being set by the window
  int FSearchProgressDepth = 0;
  int FPrevZoomFactor = 100;
  TfrmProgress* FProgressDialog = nullptr;  // owned; set during a long operation
};

}  // namespace kw
