// The page exports of the main window: the options dialog, then the folder
// (PNG files) or the file (one TIFF), then the export under the progress
// dialog, and the result opened when asked for.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

#include "app/viewer/kwPDFViewer.h"
#include "app/window/kwUserPrompts.h"
#include "app/window/uExportToBitmaps.h"
#include "app/window/uPDFViewer.h"
#include "app/window/uProgress.h"
#include "engine/base/kwScopeGuard.h"
#include "engine/document/kwPDFDocumentExport.h"

namespace kw {

void TfrmPDFViewer::ExportToPNG() {
  TfrmExportToBitmaps dialog(this);
  ExportPages(dialog, [this](TfrmExportToFileDialog& ADialog, double AScale) { return ExportStepPNG(ADialog, AScale); });
}

void TfrmPDFViewer::ExportToTIFF() {
  TfrmExportToFileDialog dialog(this);
  ExportPages(dialog, [this](TfrmExportToFileDialog& ADialog, double AScale) { return ExportStepTIFF(ADialog, AScale); });
}

void TfrmPDFViewer::ExportPages(TfrmExportToFileDialog& ADialog,
                                const std::function<QString(TfrmExportToFileDialog&, double)>& AStep) {
  if (!FViewer->IsDocumentLoaded() || FProgressDialog) return;
  if (Prompts().Execute(ADialog) != QDialog::Accepted) return;
  bool openAfter = ADialog.cbOpenAfterExport->isChecked();
  QString path = AStep(ADialog, ADialog.ZoomScale());
  if (openAfter && !path.isEmpty()) Prompts().OpenUrl(QUrl::fromLocalFile(path));
}

QString TfrmPDFViewer::ExportStepPNG(TfrmExportToFileDialog& ADialog, double AScale) {
  QString folder = Prompts().ChooseFolder(this, tr("选择导出的文件夹"));
  if (folder.isEmpty()) return QString();
  auto& options = static_cast<TfrmExportToBitmaps&>(ADialog);
  BeginLongOperation();
  TkwScopeGuard end([this] { EndLongOperation(); });
  FProgressDialog->show();
  TkwPDFDocumentExport::ExportToBitmaps(*FViewer->Document(), folder.toStdString(),
                                        options.teFilePrefix->text().toStdString(), AScale, FViewer->RotationAngle(),
                                        [this](int APercent) {
                                          if (FProgressDialog) FProgressDialog->Progress(APercent);
                                        });
  return folder;
}

QString TfrmPDFViewer::ExportStepTIFF(TfrmExportToFileDialog&, double AScale) {
  QString name = Prompts().ChooseSaveFile(this, tr("导出为 TIFF"), tr("TIFF - Tag Image File Format (*.tiff)"),
                                          "tiff", QString());
  if (name.isEmpty()) return QString();
  bool written;
  {
    BeginLongOperation();
    TkwScopeGuard end([this] { EndLongOperation(); });
    FProgressDialog->show();
    written = TkwPDFDocumentExport::ExportToTIFF(*FViewer->Document(), name.toStdString(), AScale,
                                                 FViewer->RotationAngle(), [this](int APercent) {
                                                   if (FProgressDialog) FProgressDialog->Progress(APercent);
                                                 });
  }
  // The exporter reports a failure only by its answer: say so, and open nothing.
  if (!written) {
    ShowError(tr("无法导出到文件 %1.").arg(QFileInfo(name).fileName()));
    return QString();
  }
  return name;
}

}  // namespace kw
