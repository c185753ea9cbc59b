#pragma once
// Everything the main window asks the user or hands to the desktop: message
// boxes, file and folder choosers, modal dialogs, opening a file or an
// address with the desktop's default program. The window goes through one
// object of this class, so that tests can answer in the user's place.
#include <QMessageBox>
#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace kw {

class TkwUserPrompts {
public:
  virtual ~TkwUserPrompts() = default;
  // A message box; the answer is one of AButtons (the last one when closed).
  virtual QMessageBox::StandardButton Ask(QWidget* AOwner, const QString& ACaption, const QString& AText,
                                          QMessageBox::Icon AIcon, QMessageBox::StandardButtons AButtons);
  // An error or a notice with an OK button.
  void Tell(QWidget* AOwner, const QString& ACaption, const QString& AText,
            QMessageBox::Icon AIcon = QMessageBox::Critical) {
    Ask(AOwner, ACaption, AText, AIcon, QMessageBox::Ok);
  }
  // Empty when cancelled. AFilter is in Qt's form ("PDF (*.pdf);;All (*)").
  virtual QString ChooseFolder(QWidget* AOwner, const QString& ACaption);
  virtual QString ChooseSaveFile(QWidget* AOwner, const QString& ACaption, const QString& AFilter,
                                 const QString& ADefaultSuffix, const QString& AProposedName);
  virtual QString ChooseOpenFile(QWidget* AOwner, const QString& ACaption, const QString& AFilter);
  // Shows a dialog modally; QDialog::Accepted or Rejected.
  virtual int Execute(QDialog& ADialog);
  // Opens a file, a folder or an address with the desktop's default program.
  virtual bool OpenUrl(const QUrl& AUrl);
};

}  // namespace kw
