#pragma once
// The password prompt shown while an encrypted document loads.
#include <string>

#include <QDialog>

class QLineEdit;

namespace kw {

class TkwPDFViewerPasswordDialogForm : public QDialog {
  Q_OBJECT
public:
  explicit TkwPDFViewerPasswordDialogForm(QWidget* AParent = nullptr);
  std::u16string Password() const;
  QLineEdit* PasswordEdit() const { return FPassword; }

private:
  QLineEdit* FPassword;
};

}  // namespace kw
