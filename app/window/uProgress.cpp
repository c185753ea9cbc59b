#include "app/window/uProgress.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kw {

TfrmProgress::TfrmProgress(QWidget* AOwner) : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmProgress");
  setWindowTitle(tr("导出中..."));
  lbTitle = new QLabel(tr("正在导出文档，请稍候..."), this);
  lbTitle->setObjectName("lbTitle");
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName("pbProgress");
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbTitle);
  layout->addWidget(pbProgress);
  setFixedSize(360, 90);
  // Centred on the main window (a dialog with a parent is placed so).
  setModal(false);
}

void TfrmProgress::Progress(int APercent) {
  pbProgress->setValue(std::clamp(APercent, 0, 100));
  // Repaints only: a click meanwhile must not start a second command on the
  // document that is being exported or saved.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProgress::closeEvent(QCloseEvent* AEvent) { AEvent->ignore(); }

void TfrmProgress::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Escape) return AEvent->accept();
  QDialog::keyPressEvent(AEvent);
}

}  // namespace kw
