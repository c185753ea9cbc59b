#pragma once
// The progress dialog of a long operation (export, save): a title and a bar
// from 0 to 100, on top of the main window. Progress() moves the bar and lets
// the window repaint; the user cannot close it, the operation ends it.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace kw {

class TfrmProgress : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProgress(QWidget* AOwner);
  QLabel* lbTitle;
  QProgressBar* pbProgress;
  // Sets the bar to APercent and processes pending paint events.
  void Progress(int APercent);

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
};

}  // namespace kw
