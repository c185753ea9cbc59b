#include "app/viewer/kwPDFViewerNavigationPane.h"

#include <algorithm>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/viewer/kwPDFDocumentPageThumbnailViewer.h"
#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerBookmarksPage.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/model/kwPDFCatalog.h"

namespace kw {
namespace {

QString Tr(const char* AText) { return QCoreApplication::translate("TkwPDFViewerNavigationPane", AText); }

QToolButton* MakePageButton(QWidget* AParent, const char* AName, const QString& ACaption, QStyle::StandardPixmap AIcon) {
  auto* b = new QToolButton(AParent);
  b->setObjectName(AName);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setIcon(AParent->style()->standardIcon(AIcon));
  b->setIconSize(QSize(22, 22));
  b->setToolTip(ACaption);
  b->setAccessibleName(ACaption);
  return b;
}

}  // namespace

TkwPDFViewerNavigationPane::TkwPDFViewerNavigationPane(TkwPDFViewer* AViewer, QWidget* AParent)
    : QWidget(AParent), FViewer(AViewer) {
  setObjectName("NavigationPane");
  FThumbnails = new TkwPDFDocumentPageThumbnailViewer(AViewer, this);
  FBookmarks = new TkwPDFViewerBookmarksPage(AViewer, this);

  FStrip = new QWidget(this);
  FStrip->setObjectName("NavigationPaneButtons");
  FThumbnailsButton = MakePageButton(FStrip, "ThumbnailsButton", Tr("页面缩略图"), QStyle::SP_FileDialogContentsView);
  FBookmarksButton = MakePageButton(FStrip, "BookmarksButton", Tr("书签"), QStyle::SP_FileDialogDetailedView);
  FMaximizeButton = MakePageButton(FStrip, "MaximizeButton", Tr("最大化"), QStyle::SP_TitleBarMaxButton);
  auto* strip = new QVBoxLayout(FStrip);
  strip->setContentsMargins(2, 4, 2, 4);
  strip->addWidget(FThumbnailsButton);
  strip->addWidget(FBookmarksButton);
  strip->addStretch(1);

  auto* page = new QWidget(this);
  page->setObjectName("NavigationPanePage");
  auto* caption = new QLabel(page);
  caption->setObjectName("NavigationPaneCaption");
  QFont bold = font();
  bold.setBold(true);
  caption->setFont(bold);
  FStack = new QStackedWidget(page);
  FStack->addWidget(FThumbnails);
  FStack->addWidget(FBookmarks);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(6, 4, 2, 0);
  header->addWidget(caption, 1);
  header->addWidget(FMaximizeButton);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(2);
  pageLayout->addLayout(header);
  pageLayout->addWidget(FStack, 1);
  connect(this, &TkwPDFViewerNavigationPane::StateChanged, caption, [this, caption] {
    caption->setText(FActivePage == TKind::npkBookmarks ? Tr("书签") : Tr("页面缩略图"));
  });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FStrip);
  layout->addWidget(page, 1);

  connect(FThumbnailsButton, &QToolButton::clicked, this, [this] { ChoosePage(TKind::npkThumbnails); });
  connect(FBookmarksButton, &QToolButton::clicked, this, [this] { ChoosePage(TKind::npkBookmarks); });
  connect(FMaximizeButton, &QToolButton::clicked, this,
          [this] { SetState(FState == TState::wsMaximized ? TState::wsNormal : TState::wsMaximized); });
  connect(FBookmarks, &TkwPDFViewerBookmarksPage::HideRequested, this, [this] { SetState(TState::wsMinimized); });
  connect(AViewer, &TkwPDFViewer::DocumentOpened, this, &TkwPDFViewerNavigationPane::DocumentChanged);
  connect(AViewer, &TkwPDFViewer::DocumentClosing, this, &TkwPDFViewerNavigationPane::DocumentChanged);
  Rebuild();
}

QToolButton* TkwPDFViewerNavigationPane::PageButton(TKind AKind) const {
  return AKind == TKind::npkBookmarks ? FBookmarksButton : FThumbnailsButton;
}

bool TkwPDFViewerNavigationPane::IsPageVisible(TKind AKind) const {
  return std::find(FVisiblePages.begin(), FVisiblePages.end(), AKind) != FVisiblePages.end();
}

int TkwPDFViewerNavigationPane::PageSize() const { return int(kPageSize * logicalDpiX() / 96.0 + 0.5); }

void TkwPDFViewerNavigationPane::Rebuild() {
  FVisiblePages.clear();
  // The viewer counts as empty while it is being cleared.
  if (Options.Visible && FViewer->IsDocumentLoaded()) {
    auto shows = [](TkwPDFViewerNavigationPageVisible AOption, bool ADefault) {
      return AOption == TkwPDFViewerNavigationPageVisible::nvTrue ||
             (AOption == TkwPDFViewerNavigationPageVisible::nvDefault && ADefault);
    };
    bool hasBookmarks = false;
    try {
      hasBookmarks = !FViewer->Document()->Catalog().Bookmarks().Items().empty();
    } catch (const EkwPDFError&) {
      // an unreadable outline shows no bookmarks page (the tree says why)
    }
    if (shows(Options.Thumbnails, true)) FVisiblePages.push_back(TKind::npkThumbnails);
    if (shows(Options.Bookmarks, hasBookmarks)) FVisiblePages.push_back(TKind::npkBookmarks);
  }
  // The active page stays through a load (nothing shows meanwhile); a
  // document that does not show it takes it away.
  if (FHasActivePage && !FVisiblePages.empty() && !IsPageVisible(FActivePage)) FHasActivePage = false;
  ApplyState();
}

void TkwPDFViewerNavigationPane::DocumentChanged() {
  Rebuild();
  if (FHasActivePage) SetState(TState::wsMinimized);
  // A document may ask to open with its bookmarks or thumbnails showing.
  if (!FViewer->IsDocumentLoaded()) return;
  std::string mode;
  try {
    if (TkwPDFDictionary* catalog = FViewer->Document()->Catalog().Dictionary()) mode = catalog->GetName("PageMode");
  } catch (const EkwPDFError&) {
    // a damaged entry opens the document as if it had none
  }
  TKind page;
  if (mode == "UseOutlines") page = TKind::npkBookmarks;
  else if (mode == "UseThumbs") page = TKind::npkThumbnails;
  else return;
  // Opened once the load is over, so that the viewer lays its pages out
  // again for the width the open page leaves it.
  QMetaObject::invokeMethod(
      this,
      [this, page] {
        if (FViewer->IsDocumentLoaded() && IsPageVisible(page)) ChoosePage(page);
      },
      Qt::QueuedConnection);
}

void TkwPDFViewerNavigationPane::SetState(TState AState) {
  if (!FHasActivePage) AState = TState::wsMinimized;
  if (AState != FState) {
    FPrevState = FState;
    FState = AState;
  }
  ApplyState();
}

void TkwPDFViewerNavigationPane::ChoosePage(TKind AKind) {
  if (!IsPageVisible(AKind)) {
    ApplyState();
    return;
  }
  if (FHasActivePage && FActivePage == AKind) {
    // Back to the state before minimizing (opened when that was minimized too).
    if (FState == TState::wsMinimized)
      SetState(FPrevState == TState::wsMinimized ? TState::wsNormal : FPrevState);
    else
      SetState(TState::wsMinimized);
    return;
  }
  FHasActivePage = true;
  FActivePage = AKind;
  SetState(FState == TState::wsMinimized ? TState::wsNormal : FState);
}

void TkwPDFViewerNavigationPane::SelectPage(TKind AKind) {
  FHasActivePage = IsPageVisible(AKind);
  if (FHasActivePage) FActivePage = AKind;
  SetState(FState);
}

void TkwPDFViewerNavigationPane::ApplyState() {
  if (!FHasActivePage) FState = TState::wsMinimized;
  for (TKind kind : {TKind::npkThumbnails, TKind::npkBookmarks}) {
    QToolButton* b = PageButton(kind);
    b->setVisible(IsPageVisible(kind));
    b->setChecked(FHasActivePage && FActivePage == kind && FState != TState::wsMinimized);
  }
  FMaximizeButton->setChecked(FState == TState::wsMaximized);
  bool open = FState != TState::wsMinimized && IsPageVisible(FActivePage);
  FStack->setCurrentWidget(FActivePage == TKind::npkBookmarks ? static_cast<QWidget*>(FBookmarks) : FThumbnails);
  FStack->parentWidget()->setVisible(open);
  // Maximized, the page covers the viewer beside the pane.
  bool besideViewer = FViewer->parentWidget() && FViewer->parentWidget() == parentWidget();
  if (besideViewer) FViewer->setVisible(!open || FState != TState::wsMaximized);
  int stripWidth = FStrip->sizeHint().width();
  if (!open) {
    setMaximumWidth(stripWidth);
  } else {
    setMaximumWidth(QWIDGETSIZE_MAX);
    if (auto* splitter = qobject_cast<QSplitter*>(parentWidget()); splitter && FState == TState::wsNormal) {
      QList<int> sizes = splitter->sizes();
      int index = splitter->indexOf(this), total = 0;
      for (int s : sizes) total += s;
      if (index >= 0 && sizes.size() == 2) {
        sizes[index] = stripWidth + PageSize();
        sizes[1 - index] = std::max(0, total - sizes[index]);
        splitter->setSizes(sizes);
      }
    }
  }
  emit StateChanged();
}

}  // namespace kw
