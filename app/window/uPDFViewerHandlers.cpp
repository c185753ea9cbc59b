// The main window's handlers: keeping the controls in step with the viewer,
// the page editors, the zoom controls, closing and saving, links, the search
// progress and the tip dialog.
#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QStatusBar>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerActions.h"
#include "app/window/kwFacadeHooks.h"
#include "app/window/kwUserPrompts.h"
#include "app/window/kwZoomText.h"
#include "app/window/kwZoomTrackBar.h"
#include "app/window/uPDFViewer.h"
#include "app/window/uProgress.h"
#include "app/window/uTipDialog.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {
namespace {

QString PercentText(int AValue) { return QStringLiteral("%1%").arg(AValue); }

// Addresses a link may open: web pages and mail. Anything else (a local file,
// a program's own scheme) is not handed to the desktop from a document.
bool IsOpenableLink(const QUrl& AUrl) {
  static const QStringList schemes{"http", "https", "ftp", "mailto"};
  return AUrl.isValid() && !AUrl.isRelative() && schemes.contains(AUrl.scheme().toLower());
}

}  // namespace

bool TfrmPDFViewer::OpenFile(const QString& AFileName) {
  try {
    FViewer->LoadFromFile(AFileName.toStdString());
  } catch (const EkwPDFAbortException&) {
    return false;
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  FViewer->setFocus();
  return true;
}

void TfrmPDFViewer::RunCommand(const std::function<void()>& ACommand) {
  try {
    ACommand();
  } catch (const EkwPDFAbortException&) {
    // A cancellation: nothing to show.
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TfrmPDFViewer::ShowError(const QString& AMessage) {
  Prompts().Tell(this, ApplicationTitle(), AMessage, QMessageBox::Critical);
}

// --- controls ---

void TfrmPDFViewer::UpdateControls() {
  bool loaded = FViewer->IsDocumentLoaded();
  QString fileName = loaded ? QString::fromStdString(FViewer->Document()->Information().FileName) : QString();
  setWindowTitle(fileName.isEmpty() ? ApplicationTitle()
                                    : QFileInfo(fileName).absoluteFilePath() + " - " + ApplicationTitle());
  for (QAction* a : {acExportToPNG, acExportToTIFF, acSinglePageContinuous, acZoomMenu, acRotateMenu, acNavigationMenu})
    a->setEnabled(loaded);
  tbZoom->setEnabled(loaded);
  bteActualZoom->setEnabled(loaded);
  statusBar()->setVisible(loaded);
  InitPageEditor(bseActivePage);
  InitPageEditor(sseActivePage);
  sbPageCount->setText(tr(" of ") + QString::number(loaded ? FViewer->PageCount() : 0));
  UpdateActions();
}

void TfrmPDFViewer::InitPageEditor(QSpinBox* AEditor) {
  bool loaded = FViewer->IsDocumentLoaded();
  ++FLockCount;
  TkwScopeGuard unlock([this] { --FLockCount; });
  AEditor->setEnabled(loaded);
  AEditor->setRange(1, std::max(1, loaded ? FViewer->PageCount() : 1));
  AEditor->setValue(loaded ? FViewer->CurrentPageIndex() + 1 : 1);
}

// The update rules of the window's own commands, run whenever the viewer or
// the document changes.
void TfrmPDFViewer::UpdateActions() {
  bool loaded = FViewer->IsDocumentLoaded();
  bool idle = !FProgressDialog;
  bool modified = loaded && FViewer->Document()->Modified();
  acSave->setEnabled(CanSaveDocuments() && idle && modified);
  acSaveAs->setEnabled(CanSaveDocuments() && idle && loaded);
  acAllowEdit->setEnabled(loaded);
  acAllowEdit->setChecked(loaded && !FViewer->OptionsForm.AllowEdit);
  bool formData = idle && AllowFormDataOperation();
  for (QAction* a : {acFormDataExport, acFormDataImport, acFormDataReset}) a->setEnabled(formData);
  acExportToPNG->setEnabled(loaded && idle);
  acExportToTIFF->setEnabled(loaded && idle);
}

bool TfrmPDFViewer::AllowFormDataOperation() const {
  // Form data needs fields other than signatures; the document model does
  // not read interactive forms yet, so no document has any.
  return false;
}

void TfrmPDFViewer::DocumentChanged(TkwPDFDocument&, TkwPDFDocumentChanges) { UpdateActions(); }

void TfrmPDFViewer::DocumentLoaded() {
  TkwPDFDocument* document = FViewer->Document();
  FViewer->SetZoomFactor(100);
  FViewer->ClearViewStateHistory();
  if (FListenedDocument != document) {
    if (FListenedDocument) FListenedDocument->RemoveListener(this);
    FListenedDocument = document;
    document->AddListener(this);
  }
  kwRelaySaveProgress(*document, [this](int APercent) {
    if (FProgressDialog) FProgressDialog->Progress(APercent);
  });
  ViewerZoomChanged();
  UpdateControls();
}

void TfrmPDFViewer::DocumentUnloaded() {
  FListenedDocument = nullptr;  // let go in DocumentClosing, before the document went
  pbSearchProgress->setValue(0);
  UpdateControls();
}

// --- pages ---

void TfrmPDFViewer::SelectedPageChanged() {
  ++FLockCount;
  TkwScopeGuard unlock([this] { --FLockCount; });
  int page = FViewer->CurrentPageIndex() + 1;
  int count = FViewer->PageCount();
  bseActivePage->setValue(page);
  sseActivePage->setValue(std::clamp(page, 1, std::max(1, count)));
  sbPageCount->setText(tr(" of ") + QString::number(count));
}

void TfrmPDFViewer::PageEditorChanged(int AValue) {
  if (FLockCount != 0) return;
  FViewer->SetCurrentPageIndex(AValue - 1);
}

// --- zoom ---

void TfrmPDFViewer::ZoomTextChanged() {
  int value = kwParseZoomText(bteActualZoom->text(), FPrevZoomFactor);
  // Setting the factor the viewer already has would end a fitting zoom mode.
  if (value != FViewer->ZoomFactorPercent()) FViewer->SetZoomFactor(value);
  FPrevZoomFactor = FViewer->ZoomFactorPercent();
  bteActualZoom->setText(PercentText(FPrevZoomFactor));
}

void TfrmPDFViewer::ZoomSliderChanged(int APercent) {
  biStatusBarCurrentZoom->setText(PercentText(APercent));
  if (FZoomLock == 0 && FViewer->IsDocumentLoaded() && APercent != FViewer->ZoomFactorPercent())
    FViewer->SetZoomFactor(APercent);
}

void TfrmPDFViewer::ViewerZoomChanged() {
  int zoom = FViewer->ZoomFactorPercent();
  // The box shows the factor in force, which is also what an unreadable
  // entry falls back to.
  FPrevZoomFactor = zoom;
  bteActualZoom->setText(PercentText(zoom));
  // The slider follows without setting the factor again, which would end a
  // fitting zoom mode.
  ++FZoomLock;
  TkwScopeGuard unlock([this] { --FZoomLock; });
  tbZoom->SetPosition(zoom);
  biStatusBarCurrentZoom->setText(PercentText(tbZoom->Position()));
}

// --- closing and saving ---

void TfrmPDFViewer::CloseDocument() {
  if (!FViewer->IsDocumentLoaded()) return;
  TkwPDFDocument* document = FViewer->Document();
  if (!document->Modified()) {
    FViewer->Clear();
    return;
  }
  QString name = QFileInfo(QString::fromStdString(document->Information().FileName)).completeBaseName();
  auto answer = Prompts().Ask(this, ApplicationTitle(), tr("文档 %1 已更改。关闭前是否保存更改?").arg(name),
                              QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) RunCommand([this] { Save(); });
  else if (answer == QMessageBox::No) FViewer->Clear();
}

void TfrmPDFViewer::Save() {
  if (!FViewer->IsDocumentLoaded() || FProgressDialog) return;
  if (!CanSaveDocuments()) {
    Prompts().Tell(this, ApplicationTitle(), tr("这个版本还不能保存文档."), QMessageBox::Information);
    return;
  }
  TkwPDFDocument* document = FViewer->Document();
  // A document read from memory has no file of its own: ask for one.
  if (document->Information().FileName.empty()) return SaveAs();
  kwSaveDocument(*document, document->Information().FileName);
  UpdateActions();
}

void TfrmPDFViewer::SaveAs() {
  if (!FViewer->IsDocumentLoaded() || FProgressDialog || !CanSaveDocuments()) return;
  TkwPDFDocument* document = FViewer->Document();
  QString name = Prompts().ChooseSaveFile(this, tr("另存为"), tr("PDF Document (*.pdf)"), QString(),
                                          QString::fromStdString(document->Information().FileName));
  if (name.isEmpty()) return;
  document->Information().SetProducer(u"Pagelark Viewer");
  BeginLongOperation();
  {
    TkwScopeGuard end([this] { EndLongOperation(); });
    FProgressDialog->setWindowTitle(tr("Saving..."));
    FProgressDialog->lbTitle->setText(tr("正在保存文档，请稍候."));
    FProgressDialog->show();
    if (QFileInfo(name).suffix().isEmpty()) name += ".pdf";
    kwSaveDocument(*document, name.toStdString());
  }
  UpdateControls();
}

void TfrmPDFViewer::BeginLongOperation() {
  FViewer->setEnabled(false);
  FProgressDialog = new TfrmProgress(this);
  for (TkwPDFViewerAction* a : FViewerActions) a->UpdateState();
  UpdateActions();
}

void TfrmPDFViewer::EndLongOperation() {
  delete FProgressDialog;
  FProgressDialog = nullptr;
  FViewer->setEnabled(true);
  for (TkwPDFViewerAction* a : FViewerActions) a->UpdateState();
  UpdateActions();
}

void TfrmPDFViewer::closeEvent(QCloseEvent* AEvent) {
  // The document is in use until a running export or save ends.
  if (FProgressDialog) return AEvent->ignore();
  // Closing the window would lose the changes of a modified document: the
  // same question as the close command.
  if (FViewer->IsDocumentLoaded() && FViewer->Document()->Modified()) {
    CloseDocument();
    if (FViewer->IsDocumentLoaded() && FViewer->Document()->Modified()) return AEvent->ignore();
  }
  AEvent->accept();
}

// --- links, pages without picture, search, tips ---

void TfrmPDFViewer::HyperlinkClick(const QString& AURI, bool& AHandled) {
  AHandled = true;
  QUrl url(AURI, QUrl::StrictMode);
  if (!IsOpenableLink(url)) {
    Prompts().Tell(this, tr("安全警告"), tr("该文档的链接不是网页或邮件地址, 不会打开:\n") + AURI,
                   QMessageBox::Warning);
    return;
  }
  QString quoted = AURI;
  quoted.replace("'", "''");
  QString text = tr("该文档正试图使用以下URL访问外部资源:") + "\n'" + quoted + "'\n" + tr("你想要打开它吗?");
  if (Prompts().Ask(this, tr("安全警告"), text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) ==
      QMessageBox::Yes)
    Prompts().OpenUrl(url);
}

void TfrmPDFViewer::FileLinkClick(const QString& AFile, bool ALaunch, bool& AHandled) {
  AHandled = true;
  QFileInfo info(AFile);
  // A relative name is relative to the folder of the document that links it.
  if (info.isRelative() && FViewer->IsDocumentLoaded()) {
    const std::string& own = FViewer->Document()->Information().FileName;
    if (!own.empty()) info = QFileInfo(QFileInfo(QString::fromStdString(own)).dir(), AFile);
  }
  if (ALaunch || !info.isFile() || info.suffix().compare("pdf", Qt::CaseInsensitive) != 0) {
    Prompts().Tell(this, tr("安全警告"), tr("该文档的链接要打开的不是一个PDF文档, 不会打开:\n") + AFile,
                   QMessageBox::Warning);
    return;
  }
  QString path = info.absoluteFilePath();
  QString quoted = path;
  quoted.replace("'", "''");
  QString text = tr("该文档正试图打开以下文件:") + "\n'" + quoted + "'\n" + tr("你想要打开它吗?");
  if (Prompts().Ask(this, tr("安全警告"), text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // The click is still being handled on the current document: replace it
  // only after the viewer has returned.
  QTimer::singleShot(0, this, [this, path] {
    CloseDocument();
    // Cancelled, or a save that failed: the changed document stays.
    if (FViewer->IsDocumentLoaded() && FViewer->Document()->Modified()) return;
    OpenFile(path);
  });
}

void TfrmPDFViewer::DrawPreRenderPage(QPainter& APainter, const TkwPDFPreRenderPageInfo& AInfo, bool& ADone) {
  // With an older picture of the page at hand the viewer stretches it;
  // without one the page is white until its picture arrives.
  if (AInfo.Thumbnail && !AInfo.Thumbnail->isNull()) return;
  APainter.fillRect(AInfo.PageRect, Qt::white);
  ADone = true;
}

void TfrmPDFViewer::ShowSearchProgress(bool AVisible) {
  // Shown in a status bar that may itself be hidden (no document).
  bsSearchProgress->setVisible(AVisible);
}

void TfrmPDFViewer::SearchProgress(int, int APercent) {
  pbSearchProgress->setValue(std::clamp(APercent, 0, 100));
  // A report that arrives while an earlier one processes events only moves
  // the bar: the abort is raised by the outer one, after the event loop is
  // left (an exception must not pass through Qt's event delivery).
  if (FSearchProgressDepth > 0) return;
  ++FSearchProgressDepth;
  {
    TkwScopeGuard leave([this] { --FSearchProgressDepth; });
    // Lets the abort button be clicked while the search runs.
    QCoreApplication::processEvents();
  }
  if (FAbortTextSearch) {
    FAbortTextSearch = false;
    btnAbortSearch->setEnabled(false);
    throw EkwPDFAbortException();
  }
  btnAbortSearch->setEnabled(APercent < 100);
}

void TfrmPDFViewer::ShowTip(bool AWeChat) {
  FTipDialog->Select(AWeChat ? TfrmTipDialog::TKind::WeChat : TfrmTipDialog::TKind::Alipay);
  Prompts().Execute(*FTipDialog);
}

}  // namespace kw
