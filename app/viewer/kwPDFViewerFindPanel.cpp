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
  FEdit->setText(QString::fromStdU16String(AViewer->OptionsFindPanel.SearchString));
  auto* previous = new QToolButton(this);
  previous->setText(tr("上一个"));
  auto* next = new QToolButton(this);
  next->setText(tr("下一个"));
  FCase = new QCheckBox(tr("区分大小写"), this);
  FCase->setChecked(AViewer->OptionsFindPanel.CaseSensitive);
  FWholeWords = new QCheckBox(tr("全字匹配"), this);
  FWholeWords->setChecked(AViewer->OptionsFindPanel.WholeWords);
  FHighlightAll = new QCheckBox(tr("突出显示全部"), this);
  FHighlightAll->setObjectName("HighlightAll");
  FHighlightAll->setChecked(AViewer->OptionsFindPanel.HighlightSearchResults);
  FStatus = new QLabel(this);
  FStop = new QToolButton(this);
  FStop->setObjectName("StopSearch");
  FStop->setText(tr("中断"));
  FStop->setToolTip(tr("停止搜索"));
  FStop->hide();
  auto* close = new QToolButton(this);
  close->setText("×");
  for (QWidget* w :
       std::initializer_list<QWidget*>{FEdit, previous, next, FCase, FWholeWords, FHighlightAll, FStatus, FStop, close})
    layout->addWidget(w);
  connect(FEdit, &QLineEdit::returnPressed, this, [this] { Find(false); });
  connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
  connect(next, &QToolButton::clicked, this, [this] { Find(false); });
  connect(FStop, &QToolButton::clicked, this, [this] { FViewer->CancelSearch(); });
  connect(close, &QToolButton::clicked, FViewer, [this] { FViewer->SetFindPanelVisible(false); });
  connect(FCase, &QCheckBox::toggled, this, [this](bool AOn) { FViewer->OptionsFindPanel.CaseSensitive = AOn; });
  connect(FWholeWords, &QCheckBox::toggled, this, [this](bool AOn) { FViewer->OptionsFindPanel.WholeWords = AOn; });
  connect(FHighlightAll, &QCheckBox::toggled, this,
          [this](bool AOn) { FViewer->OptionsFindPanel.HighlightSearchResults = AOn; });
  connect(FViewer, &TkwPDFViewer::SearchStateChanged, this, &TkwPDFViewerFindPanel::UpdateState);
  hide();
}

void TkwPDFViewerFindPanel::keyPressEvent(QKeyEvent* AEvent) {
  // Escape in the panel (the edit passes it on) stops a running search, or
  // else closes the panel.
  if (AEvent->key() == Qt::Key_Escape) {
    if (FViewer->IsSearching()) FViewer->CancelSearch();
    else FViewer->SetFindPanelVisible(false);
    AEvent->accept();
    return;
  }
  QFrame::keyPressEvent(AEvent);
}

void TkwPDFViewerFindPanel::Find(bool ABackward) {
  FViewer->StartFind(FEdit->text().toStdU16String(), ABackward, true);
}

void TkwPDFViewerFindPanel::UpdateState() {
  bool busy = FViewer->IsSearching();
  FStop->setVisible(busy);
  if (busy) {
    FStatus->setText(tr("正在搜索… %1%").arg(FViewer->SearchPercent()));
  } else {
    switch (FViewer->LastSearchStatus()) {
      case TkwPDFDocumentTextSearchStatus::tssFound: {
        const TkwPDFTextHighlight* all = FViewer->SearchHighlights();
        FStatus->setText(all ? tr("%n 个匹配项", nullptr, int(all->Ranges().size())) : QString());
        break;
      }
      case TkwPDFDocumentTextSearchStatus::tssFinished: FStatus->setText(tr("找不到更多匹配项")); break;
      case TkwPDFDocumentTextSearchStatus::tssNotFound: FStatus->setText(tr("未找到")); break;
    }
  }
  adjustSize();
  move(std::max(0, FViewer->viewport()->width() - width() - 12), y());
}

}  // namespace kw
