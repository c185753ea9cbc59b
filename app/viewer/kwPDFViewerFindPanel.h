#pragma once
// The find panel over the viewer: the text, next/previous, the case and
// whole-word options; a search that finds nothing says so.
#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kw {

class TkwPDFViewer;

class TkwPDFViewerFindPanel : public QFrame {
  Q_OBJECT
public:
  explicit TkwPDFViewerFindPanel(TkwPDFViewer* AViewer);
  QLineEdit* Edit() const { return FEdit; }
  // Searches on in the given direction with the panel's text and options.
  void Find(bool ABackward);

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  TkwPDFViewer* FViewer;
  QLineEdit* FEdit;
  QCheckBox* FCase;
  QCheckBox* FWholeWords;
  QLabel* FStatus;
};

}  // namespace kw
