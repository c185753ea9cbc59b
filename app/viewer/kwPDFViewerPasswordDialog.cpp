#include "app/viewer/kwPDFViewerPasswordDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kw {

TkwPDFViewerPasswordDialogForm::TkwPDFViewerPasswordDialogForm(QWidget* AParent) : QDialog(AParent) {
  setObjectName("PasswordDialog");
  setWindowTitle(tr("输入密码"));
  auto* text = new QLabel(tr("此文档受密码保护.输入有效的用户或所有者密码以打开它."), this);
  text->setWordWrap(true);
  auto* label = new QLabel(tr("密码:"), this);
  FPassword = new QLineEdit(this);
  FPassword->setEchoMode(QLineEdit::Password);
  FPassword->setObjectName("Password");
  label->setBuddy(FPassword);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(FPassword, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(row);
  layout->addWidget(buttons);
  FPassword->setFocus();
}

std::u16string TkwPDFViewerPasswordDialogForm::Password() const {
  QString text = FPassword->text();
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

}  // namespace kw
