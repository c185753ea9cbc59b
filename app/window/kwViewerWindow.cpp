#include "app/window/kwViewerWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "app/viewer/kwPDFDocumentPageThumbnailViewer.h"
#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerActions.h"
#include "app/viewer/kwPDFViewerBookmarkTree.h"

namespace kw {

TkwViewerWindow::TkwViewerWindow(QWidget* AParent) : QMainWindow(AParent) {
  FViewer = new TkwPDFViewer(this);
  FThumbnails = new TkwPDFDocumentPageThumbnailViewer(FViewer, this);
  auto* pane = new QTabWidget(this);
  pane->setObjectName("NavigationPane");
  pane->addTab(FThumbnails, tr("页面"));
  pane->addTab(new TkwPDFViewerBookmarkTree(FViewer, pane), tr("书签"));
  FViewer->OnHyperlinkClick = [this](TkwPDFViewer&, const std::u16string& AURI, bool& AHandled) {
    AHandled = true;
    OpenLink(QString::fromStdU16String(AURI));
  };
  auto* splitter = new QSplitter(this);
  splitter->addWidget(pane);
  splitter->addWidget(FViewer);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 800});
  setCentralWidget(splitter);

  QToolBar* bar = addToolBar(tr("查看"));
  bar->setObjectName("ViewerToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(FViewer, this);
  for (TkwPDFViewerAction* a : actions) {
    if (dynamic_cast<TkwPDFViewerZoomTo*>(a)) continue;  // the steps are in the viewer's context menu
    bar->addAction(a);
  }
  FViewer->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TkwPDFViewerAction* a : actions)
    if (dynamic_cast<TkwPDFViewerZoomTo*>(a)) FViewer->addAction(a);

  FPageLabel = new QLabel(this);
  FZoomLabel = new QLabel(this);
  statusBar()->addPermanentWidget(FPageLabel);
  statusBar()->addPermanentWidget(FZoomLabel);
  connect(FViewer, &TkwPDFViewer::StateChanged, this, &TkwViewerWindow::UpdateStatus);
  setWindowTitle(QApplication::applicationDisplayName());
  resize(1100, 800);
  UpdateStatus();
}

bool TkwViewerWindow::Open(const QString& AFileName) {
  try {
    FViewer->LoadFromFile(AFileName.toStdString());
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromUtf8(e.what()));
    return false;
  }
  setWindowTitle(QFileInfo(AFileName).fileName() + " - " + QApplication::applicationDisplayName());
  FViewer->setFocus();
  return true;
}

void TkwViewerWindow::OpenLink(const QString& AURI) {
  // A document's link can lead anywhere: the user decides, and only web and
  // mail addresses are handed on.
  QUrl url(AURI, QUrl::StrictMode);
  QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) {
    QMessageBox::warning(this, QApplication::applicationDisplayName(), tr("此链接无法打开:\n%1").arg(AURI));
    return;
  }
  auto answer = QMessageBox::question(this, QApplication::applicationDisplayName(),
                                      tr("文档要打开以下地址:\n%1\n\n是否打开?").arg(url.toDisplayString()));
  if (answer == QMessageBox::Yes) QDesktopServices::openUrl(url);
}

void TkwViewerWindow::UpdateStatus() {
  bool loaded = FViewer->IsDocumentLoaded();
  FPageLabel->setText(loaded ? tr("第 %1 页, 共 %2 页").arg(FViewer->CurrentPageIndex() + 1).arg(FViewer->PageCount())
                             : QString());
  FZoomLabel->setText(loaded ? QString("%1%").arg(FViewer->ZoomFactorPercent()) : QString());
  if (!loaded) setWindowTitle(QApplication::applicationDisplayName());
  if (loaded && FViewer->IsDocumentRepaired()) statusBar()->showMessage(tr("此文档已损坏, 打开时已修复."));
  else statusBar()->clearMessage();
}

}  // namespace kw
