#pragma once
// The find panel over the viewer: the text, next/previous, the case,
// whole-word and highlight-all options; while a search runs it shows how far
// it got and offers to stop it; a search that finds nothing says so.
#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kw {

class TkwPDFViewer;

class TkwPDFViewerFindPanel : public QFrame {
  Q_OBJECT
public:
  explicit TkwPDFViewerFindPanel(TkwPDFViewer* AViewer);
  QLineEdit* Edit() const { return FEdit; }
  QToolButton* StopButton() const { return FStop; }
  // Searches on in the given direction with the panel's text and options.
  void Find(bool ABackward);

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void UpdateState();

  TkwPDFViewer* FViewer;
  QLineEdit* FEdit;
  QCheckBox* FCase;
  QCheckBox* FWholeWords;
  QCheckBox* FHighlightAll;
  QLabel* FStatus;
  QToolButton* FStop;
};

}  // namespace kw
