#include "app/window/uExportToFileDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kw {

TfrmExportToFileDialog::TfrmExportToFileDialog(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmExportToFileDialog");
  setWindowTitle(tr("导出选项"));
  sePageZoom = new QSpinBox(this);
  sePageZoom->setObjectName("sePageZoom");
  sePageZoom->setRange(10, 500);
  sePageZoom->setSingleStep(25);
  sePageZoom->setValue(100);
  sePageZoom->setSuffix("%");
  cbOpenAfterExport = new QCheckBox(tr("导出后打开"), this);
  cbOpenAfterExport->setObjectName("cbOpenAfterExport");
  btnOk = new QPushButton(tr("确定"), this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton(tr("取消"), this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  FRows = new QFormLayout;
  FRows->addRow(tr("页面缩放:"), sePageZoom);
  FRows->addRow(QString(), cbOpenAfterExport);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(9, 9, 9, 9);
  layout->addLayout(FRows);
  layout->addStretch(1);
  layout->addLayout(buttons);
  FitSize();
}

double TfrmExportToFileDialog::ZoomScale() const { return sePageZoom->value() / 100.0; }

void TfrmExportToFileDialog::FitSize() {
  // 267 x 141 is the dialog's size with its own rows; more rows make it taller.
  QSize hint = sizeHint();
  setFixedSize(std::max(267, hint.width()), std::max(141, hint.height()));
}

}  // namespace kw
