#include "app/viewer/kwPDFViewerFindPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QToolButton>

#include "app/viewer/kwPDFViewer.h"

namespace kw {

TkwPDFViewerFindPanel::TkwPDFViewerFindPanel(TkwPDFViewer* AViewer) : QFrame(AViewer), FViewer(AViewer) {
  setObjectName("FindPanel");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  FEdit = new QLineEdit(this);
  FEdit->setPlaceholderText(tr("查找"));
  FEdit->setClearButtonEnabled(true);
  auto* previous = new QToolButton(this);
  previous->setText(tr("上一个"));
  auto* next = new QToolButton(this);
  next->setText(tr("下一个"));
  FCase = new QCheckBox(tr("区分大小写"), this);
  FCase->setChecked(AViewer->OptionsFindPanel.CaseSensitive);
  FWholeWords = new QCheckBox(tr("全字匹配"), this);
  FWholeWords->setChecked(AViewer->OptionsFindPanel.WholeWords);
  FStatus = new QLabel(this);
  auto* close = new QToolButton(this);
  close->setText("×");
  for (QWidget* w : std::initializer_list<QWidget*>{FEdit, previous, next, FCase, FWholeWords, FStatus, close})
    layout->addWidget(w);
  connect(FEdit, &QLineEdit::returnPressed, this, [this] { Find(false); });
  connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
  connect(next, &QToolButton::clicked, this, [this] { Find(false); });
  connect(close, &QToolButton::clicked, FViewer, [this] { FViewer->SetFindPanelVisible(false); });
  connect(FCase, &QCheckBox::toggled, this, [this](bool AOn) { FViewer->OptionsFindPanel.CaseSensitive = AOn; });
  connect(FWholeWords, &QCheckBox::toggled, this, [this](bool AOn) { FViewer->OptionsFindPanel.WholeWords = AOn; });
  hide();
}

void TkwPDFViewerFindPanel::keyPressEvent(QKeyEvent* AEvent) {
  // Escape in the panel (the edit passes it on) closes it.
  if (AEvent->key() == Qt::Key_Escape) {
    FViewer->SetFindPanelVisible(false);
    AEvent->accept();
    return;
  }
  QFrame::keyPressEvent(AEvent);
}

void TkwPDFViewerFindPanel::Find(bool ABackward) {
  switch (FViewer->FindText(FEdit->text().toStdU16String(), ABackward)) {
    case TkwPDFDocumentTextSearchStatus::tssFound: FStatus->clear(); break;
    case TkwPDFDocumentTextSearchStatus::tssFinished: FStatus->setText(tr("已到达文档末尾")); break;
    case TkwPDFDocumentTextSearchStatus::tssNotFound: FStatus->setText(tr("未找到")); break;
  }
}

}  // namespace kw
