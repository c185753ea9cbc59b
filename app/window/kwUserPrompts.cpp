#include "app/window/kwUserPrompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>

namespace kw {

QMessageBox::StandardButton TkwUserPrompts::Ask(QWidget* AOwner, const QString& ACaption, const QString& AText,
                                                QMessageBox::Icon AIcon, QMessageBox::StandardButtons AButtons) {
  QMessageBox box(AIcon, ACaption, AText, AButtons, AOwner);
  int answer = box.exec();
  return QMessageBox::StandardButton(answer);
}

QString TkwUserPrompts::ChooseFolder(QWidget* AOwner, const QString& ACaption) {
  return QFileDialog::getExistingDirectory(AOwner, ACaption);
}

QString TkwUserPrompts::ChooseSaveFile(QWidget* AOwner, const QString& ACaption, const QString& AFilter,
                                       const QString& ADefaultSuffix, const QString& AProposedName) {
  // Qt's file dialog asks before replacing an existing file.
  QFileDialog dialog(AOwner, ACaption, AProposedName, AFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!ADefaultSuffix.isEmpty()) dialog.setDefaultSuffix(ADefaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString TkwUserPrompts::ChooseOpenFile(QWidget* AOwner, const QString& ACaption, const QString& AFilter) {
  return QFileDialog::getOpenFileName(AOwner, ACaption, QString(), AFilter);
}

int TkwUserPrompts::Execute(QDialog& ADialog) { return ADialog.exec(); }

bool TkwUserPrompts::OpenUrl(const QUrl& AUrl) { return QDesktopServices::openUrl(AUrl); }

}  // namespace kw
