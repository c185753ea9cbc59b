#include "app/window/uExportToBitmaps.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kw {

TfrmExportToBitmaps::TfrmExportToBitmaps(QWidget* AOwner) : TfrmExportToFileDialog(AOwner) {
  setObjectName("frmExportToBitmaps");
  teFilePrefix = new QLineEdit("Image_", this);
  teFilePrefix->setObjectName("teFilePrefix");
  // The prefix names files inside the chosen folder, never another folder.
  teFilePrefix->setValidator(new QRegularExpressionValidator(QRegularExpression("[^/\\\\]*"), teFilePrefix));
  FRows->insertRow(1, tr("文件名前缀:"), teFilePrefix);
  cbOpenAfterExport->setText(tr("Open folder after export"));
  FitSize();
}

}  // namespace kw
