// The main window's construction: commands, ribbon, status bar, navigation
// pane and the ties to the viewer's events.
#include "app/window/uPDFViewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerActions.h"
#include "app/viewer/kwPDFViewerNavigationPane.h"
#include "app/window/kwFacadeHooks.h"
#include "app/window/kwRibbon.h"
#include "app/window/kwRibbonIcons.h"
#include "app/window/kwUserPrompts.h"
#include "app/window/kwZoomTrackBar.h"
#include "app/window/uProgress.h"
#include "app/window/uTipDialog.h"
#include "app/window/kwPDFViewerPrintRegistration.h"

namespace kw {
namespace {

using G = TkwRibbonGlyph;

// Colours of the icon tiles, by kind of command.
const QColor kBlue(39, 118, 212), kGreen(40, 160, 90), kOrange(236, 130, 40), kPurple(132, 92, 206),
    kRed(222, 78, 70), kTeal(22, 160, 165), kPink(226, 80, 140), kSky(0, 150, 220);

// "结束" runs the window's close question instead of unloading at once.
class TCloseDocumentCommand : public TkwPDFViewerCloseDocument {
public:
  TCloseDocumentCommand(TkwPDFViewer* AViewer, TfrmPDFViewer* AWindow)
      : TkwPDFViewerCloseDocument(AViewer, AWindow), FWindow(AWindow) {}
  void Execute() override { FWindow->CloseDocument(); }

private:
  TfrmPDFViewer* FWindow;
};

QAction* NewAction(QObject* AParent, const QString& AName, const QString& ACaption, const QIcon& AIcon) {
  auto* action = new QAction(AIcon, ACaption, AParent);
  action->setObjectName(AName);
  return action;
}

// A caption and an editor side by side, as one entry of a drop-down menu.
QWidgetAction* EditorEntry(QMenu* AMenu, const QString& ACaption, QWidget* AEditor) {
  auto* holder = new QWidget(AMenu);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(8, 3, 8, 3);
  row->addWidget(new QLabel(ACaption, holder));
  AEditor->setParent(holder);
  row->addWidget(AEditor, 1);
  auto* entry = new QWidgetAction(AMenu);
  entry->setDefaultWidget(holder);
  AMenu->addAction(entry);
  return entry;
}

template <class A>
A* Take(QList<TkwPDFViewerAction*>& AList, A* AAction, const QIcon& AIcon) {
  AAction->setIcon(AIcon);
  AList.append(AAction);
  return AAction;
}

}  // namespace

TfrmPDFViewer::TfrmPDFViewer(QWidget* AParent) : QMainWindow(AParent), FPrompts(std::make_unique<TkwUserPrompts>()) {
  setObjectName("frmPDFViewer");
  setWindowIcon(kwApplicationIcon());
  // The viewer's print command reaches Qt's printing system through this hook.
  kwRegisterPDFViewerPrinting();
  FViewer = new TkwPDFViewer(this);
  auto* splitter = new QSplitter(this);
  FNavigationPane = new TkwPDFViewerNavigationPane(FViewer, splitter);
  splitter->addWidget(FNavigationPane);
  splitter->addWidget(FViewer);
  splitter->setStretchFactor(1, 1);
  splitter->setCollapsible(0, false);
  FTipDialog = new TfrmTipDialog(this);

  CreateActions();
  CreateRibbon();
  CreateStatusBar();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FRibbon);
  layout->addWidget(splitter, 1);
  setCentralWidget(central);
  ConnectViewer();

  // The viewer starts in the continuous page layout.
  acSinglePageContinuous->setChecked(true);
  resize(1180, 820);
  UpdateControls();
}

TfrmPDFViewer::~TfrmPDFViewer() {
  // The viewer outlives this body (it is a child) and unloads its document
  // when it goes: nothing of that may reach the window any more.
  if (FListenedDocument) FListenedDocument->RemoveListener(this);
  FListenedDocument = nullptr;
  FViewer->disconnect(this);
  FViewer->OnDocumentLoaded = nullptr;
  FViewer->OnDocumentUnloaded = nullptr;
  FViewer->OnSelectedPageChanged = nullptr;
  FViewer->OnZoomFactorChanged = nullptr;
  FViewer->OnHyperlinkClick = nullptr;
  FViewer->OnFileLinkClick = nullptr;
  FViewer->OnCustomDrawPreRenderPage = nullptr;
  FViewer->OnCustomDrawPreRenderPageThumbnail = nullptr;
  kwRelaySearchProgress(*FViewer, nullptr);
  kwRelayFindPanelVisibility(*FViewer, nullptr);
}

bool TfrmPDFViewer::CanSaveDocuments() { return kwDocumentCanSave<TkwPDFDocument>; }

void TfrmPDFViewer::SetPrompts(std::unique_ptr<TkwUserPrompts> APrompts) { FPrompts = std::move(APrompts); }

QString TfrmPDFViewer::ApplicationTitle() const { return tr("Pagelark Viewer"); }

void TfrmPDFViewer::CreateActions() {
  QList<TkwPDFViewerAction*>& v = FViewerActions;
  acCloseDocument = Take(v, new TCloseDocumentCommand(FViewer, this), kwRibbonIcon(G::Close, kRed));

  acSave = NewAction(this, "acSave", tr("保存"), kwRibbonIcon(G::Save, kBlue));
  acSave->setShortcut(QKeySequence::Save);
  acSaveAs = NewAction(this, "acSaveAs", tr("另存为"), kwRibbonIcon(G::SaveAs, kBlue));
  acSaveAs->setShortcut(QKeySequence::SaveAs);
  connect(acSave, &QAction::triggered, this, [this] { RunCommand([this] { Save(); }); });
  connect(acSaveAs, &QAction::triggered, this, [this] { RunCommand([this] { SaveAs(); }); });

  acSinglePageContinuous =
      NewAction(this, "acSinglePageContinuous", tr("单页连续"), kwRibbonIcon(G::SinglePageContinuous, kTeal));
  acSinglePageContinuous->setCheckable(true);
  connect(acSinglePageContinuous, &QAction::toggled, this, [this](bool AChecked) {
    FViewer->SetPageLayout(AChecked ? TkwPDFViewerPageLayout::plSinglePageContinuous
                                    : TkwPDFViewerPageLayout::plDefault);
  });

  acAllowEdit = NewAction(this, "acAllowEdit", tr("仅读"), kwRibbonIcon(G::ReadOnly, kOrange));
  acAllowEdit->setCheckable(true);
  connect(acAllowEdit, &QAction::triggered, this, [this] {
    FViewer->OptionsForm.AllowEdit = !FViewer->OptionsForm.AllowEdit;
    UpdateActions();
  });

  acFormDataExport = NewAction(this, "acFormDataExport", tr("导出"), kwRibbonIcon(G::Export, kGreen));
  acFormDataImport = NewAction(this, "acFormDataImport", tr("导入"), kwRibbonIcon(G::Import, kGreen));
  acFormDataReset = NewAction(this, "acFormDataReset", tr("重置"), kwRibbonIcon(G::Reset, kGreen));

  acExportToTIFF = NewAction(this, "acExportToTIFF", tr("TIFF"), kwRibbonIcon(G::Picture, kPurple));
  acExportToPNG = NewAction(this, "acExportToPNG", tr("PNG"), kwRibbonIcon(G::Picture, kPink));
  connect(acExportToTIFF, &QAction::triggered, this, [this] { RunCommand([this] { ExportToTIFF(); }); });
  connect(acExportToPNG, &QAction::triggered, this, [this] { RunCommand([this] { ExportToPNG(); }); });

  acTipWeChat = NewAction(this, "acTipWeChat", tr("微信赞赏码"), kwRibbonIcon(G::Heart, kGreen));
  acTipAlipay = NewAction(this, "acTipAlipay", tr("支付宝赞赏码"), kwRibbonIcon(G::Coin, kSky));
  connect(acTipWeChat, &QAction::triggered, this, [this] { ShowTip(true); });
  connect(acTipAlipay, &QAction::triggered, this, [this] { ShowTip(false); });

  // The menus: navigation, rotation, zoom.
  auto* navigation = new QMenu(this);
  navigation->setObjectName("NavigationMenu");
  bseActivePage = new QSpinBox;
  bseActivePage->setObjectName("bseActivePage");
  bseActivePage->setMinimumWidth(70);
  EditorEntry(navigation, tr("活动页面:"), bseActivePage);
  navigation->addSeparator();
  auto* prevPage = Take(v, new TkwPDFViewerGoToPrevPage(FViewer, this), kwRibbonIcon(G::PrevPage, kBlue));
  auto* nextPage = Take(v, new TkwPDFViewerGoToNextPage(FViewer, this), kwRibbonIcon(G::NextPage, kBlue));
  auto* firstPage = Take(v, new TkwPDFViewerGoToFirstPage(FViewer, this), kwRibbonIcon(G::FirstPage, kBlue));
  auto* lastPage = Take(v, new TkwPDFViewerGoToLastPage(FViewer, this), kwRibbonIcon(G::LastPage, kBlue));
  navigation->addActions({prevPage, nextPage, firstPage, lastPage});
  navigation->addSeparator();
  navigation->addAction(Take(v, new TkwPDFViewerGoToPrevView(FViewer, this), kwRibbonIcon(G::PrevView, kTeal)));
  navigation->addAction(Take(v, new TkwPDFViewerGoToNextView(FViewer, this), kwRibbonIcon(G::NextView, kTeal)));
  acNavigationMenu = NewAction(this, "acNavigationMenu", tr("导航"), kwRibbonIcon(G::Navigate, kBlue));
  acNavigationMenu->setMenu(navigation);

  auto* rotation = new QMenu(this);
  rotation->setObjectName("RotateMenu");
  auto* clockwise = Take(v, new TkwPDFViewerRotateClockwise(FViewer, this), kwRibbonIcon(G::RotateClockwise, kOrange));
  clockwise->setText(tr("顺时针"));
  auto* counter = Take(v, new TkwPDFViewerRotateCounterClockwise(FViewer, this),
                       kwRibbonIcon(G::RotateCounterClockwise, kOrange));
  counter->setText(tr("逆时针"));
  rotation->addActions({clockwise, counter});
  acRotateMenu = NewAction(this, "acRotateMenu", tr("旋转视图"), kwRibbonIcon(G::Rotate, kOrange));
  acRotateMenu->setMenu(rotation);

  FZoomMenu = CreateZoomMenu();
  acZoomMenu = NewAction(this, "acZoomMenu", tr("缩放"), kwRibbonIcon(G::Zoom, kPurple));
  acZoomMenu->setMenu(FZoomMenu);

  // Shortcuts work wherever the focus is in the window, whichever ribbon tab shows.
  addActions({acSave, acSaveAs, acExportToPNG, acExportToTIFF});
}

QMenu* TfrmPDFViewer::CreateZoomMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("ZoomMenu");
  bteActualZoom = new QLineEdit;
  bteActualZoom->setObjectName("bteActualZoom");
  bteActualZoom->setMaximumWidth(80);
  EditorEntry(menu, tr("实际尺寸:"), bteActualZoom);
  connect(bteActualZoom, &QLineEdit::editingFinished, this, &TfrmPDFViewer::ZoomTextChanged);
  menu->addSeparator();
  for (int zoom : kwViewerZoomSteps()) menu->addAction(Take(FViewerActions, new TkwPDFViewerZoomTo(FViewer, zoom, this), QIcon()));
  menu->addSeparator();
  menu->addAction(Take(FViewerActions, new TkwPDFViewerZoomActualSize(FViewer, this), QIcon()));
  menu->addAction(Take(FViewerActions, new TkwPDFViewerZoomToPageLevel(FViewer, this), QIcon()));
  menu->addAction(Take(FViewerActions, new TkwPDFViewerZoomFitWidth(FViewer, this), QIcon()));
  return menu;
}

void TfrmPDFViewer::CreateRibbon() {
  QList<TkwPDFViewerAction*>& v = FViewerActions;
  auto find = [&]<class A>(A*) -> A* {
    for (TkwPDFViewerAction* a : v)
      if (auto* found = dynamic_cast<A*>(a)) return found;
    return nullptr;
  };
  FRibbon = new TkwRibbon(this);
  TkwRibbonTab* home = FRibbon->AddTab(tr("主页"));

  TkwRibbonGroup* file = home->AddGroup(tr("文件"));
  file->AddLargeButton(Take(v, new TkwPDFViewerOpenDocument(FViewer, this), kwRibbonIcon(G::Open, kOrange)));
  file->AddSmallButton(acSave);
  // The button's caption is "保存到"; the command itself is "另存为".
  auto* saveTo = NewAction(this, "acSaveTo", tr("保存到"), acSaveAs->icon());
  saveTo->setEnabled(acSaveAs->isEnabled());
  connect(saveTo, &QAction::triggered, acSaveAs, &QAction::trigger);
  connect(acSaveAs, &QAction::enabledChanged, saveTo, &QAction::setEnabled);
  file->AddSmallButton(saveTo);
  file->AddSmallButton(acCloseDocument);
  file->AddLargeButton(Take(v, new TkwPDFViewerShowPrintForm(FViewer, this), kwRibbonIcon(G::Print, kBlue)));

  TkwRibbonGroup* findGroup = home->AddGroup(tr("查找"));
  findGroup->AddLargeButton(Take(v, new TkwPDFViewerFind(FViewer, this), kwRibbonIcon(G::Find, kPurple)));

  TkwRibbonGroup* tools = home->AddGroup(tr("工具栏"));
  tools->AddSmallButton(Take(v, new TkwPDFViewerSelectTool(FViewer, this), kwRibbonIcon(G::SelectTool, kSky)));
  tools->AddSmallButton(Take(v, new TkwPDFViewerHandTool(FViewer, this), kwRibbonIcon(G::HandTool, kSky)));
  tools->AddSmallButton(Take(v, new TkwPDFViewerSelectAll(FViewer, this), kwRibbonIcon(G::SelectAll, kSky)));

  TkwRibbonGroup* navigation = home->AddGroup(tr("导航"));
  navigation->AddLargeButton(find((TkwPDFViewerGoToPrevPage*)nullptr));
  navigation->AddLargeButton(find((TkwPDFViewerGoToNextPage*)nullptr));
  navigation->AddSmallButton(acNavigationMenu);
  navigation->AddSmallButton(acRotateMenu);

  TkwRibbonGroup* view = home->AddGroup(tr("查看"));
  view->AddLargeButton(acSinglePageContinuous);
  view->AddSmallButton(Take(v, new TkwPDFViewerZoomIn(FViewer, this), kwRibbonIcon(G::ZoomIn, kPurple)));
  view->AddSmallButton(Take(v, new TkwPDFViewerZoomOut(FViewer, this), kwRibbonIcon(G::ZoomOut, kPurple)));
  view->AddSmallButton(acZoomMenu);

  TkwRibbonGroup* exports = home->AddGroup(tr("导出"));
  exports->AddLargeButton(acExportToTIFF);
  exports->AddLargeButton(acExportToPNG);

  TkwRibbonTab* interaction = FRibbon->AddTab(tr("交互"));
  interaction->AddGroup(tr("设置"))->AddLargeButton(acAllowEdit);
  TkwRibbonGroup* data = interaction->AddGroup(tr("当前数据"));
  data->AddLargeButton(acFormDataExport);
  data->AddLargeButton(acFormDataImport);
  data->AddLargeButton(acFormDataReset);
  TkwRibbonGroup* tips = interaction->AddGroup(tr("赞赏码"));
  tips->AddLargeButton(acTipWeChat);
  tips->AddLargeButton(acTipAlipay);

  for (TkwPDFViewerAction* a : v) {
    addAction(a);  // shortcuts anywhere in the window
    a->UpdateState();
  }
}

void TfrmPDFViewer::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(true);
  bar->setStyleSheet(
      "QStatusBar { background: #eef3f9; border-top: 1px solid #c9d6e6; }"
      "QStatusBar::item { border: none; }"
      "QStatusBar QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px; }"
      "QStatusBar QToolButton:hover { background: #dfeaf8; border-color: #bcd4f0; }");
  auto findAction = [this]<class A>(A*) -> A* {
    for (TkwPDFViewerAction* a : FViewerActions)
      if (auto* found = dynamic_cast<A*>(a)) return found;
    return nullptr;
  };
  auto smallButton = [](QAction* AAction, QWidget* AParent) {
    auto* button = new QToolButton(AParent);
    button->setDefaultAction(AAction);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
  };

  // 1. The empty panel.
  auto* empty = new QLabel(bar);
  empty->setObjectName("sbEmpty");
  empty->setFixedWidth(300);
  bar->addWidget(empty);

  // 2. Navigation: first, previous, "页", the page editor, " of N", next, last.
  auto* navigation = new QWidget(bar);
  navigation->setObjectName("StatusBarNavigation");
  auto* row = new QHBoxLayout(navigation);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(smallButton(findAction((TkwPDFViewerGoToFirstPage*)nullptr), navigation));
  row->addWidget(smallButton(findAction((TkwPDFViewerGoToPrevPage*)nullptr), navigation));
  row->addWidget(new QLabel(tr("页"), navigation));
  sseActivePage = new QSpinBox(navigation);
  sseActivePage->setObjectName("sseActivePage");
  sseActivePage->setButtonSymbols(QAbstractSpinBox::NoButtons);
  sseActivePage->setAlignment(Qt::AlignRight);
  sseActivePage->setFixedWidth(33);
  row->addWidget(sseActivePage);
  sbPageCount = new QLabel(navigation);
  sbPageCount->setObjectName("sbPageCount");
  row->addWidget(sbPageCount);
  row->addWidget(smallButton(findAction((TkwPDFViewerGoToNextPage*)nullptr), navigation));
  row->addWidget(smallButton(findAction((TkwPDFViewerGoToLastPage*)nullptr), navigation));
  bar->addWidget(navigation);

  // 3. Zoom: the zoom menu and the current zoom.
  auto* zoom = new QWidget(bar);
  zoom->setObjectName("StatusBarZoom");
  auto* zoomRow = new QHBoxLayout(zoom);
  zoomRow->setContentsMargins(8, 0, 0, 0);
  zoomRow->setSpacing(4);
  QToolButton* zoomButton = smallButton(acZoomMenu, zoom);
  zoomButton->setPopupMode(QToolButton::InstantPopup);
  zoomButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  zoomRow->addWidget(zoomButton);
  biStatusBarCurrentZoom = new QLabel(QStringLiteral("100%"), zoom);
  biStatusBarCurrentZoom->setObjectName("biStatusBarCurrentZoom");
  biStatusBarCurrentZoom->setMinimumWidth(40);
  zoomRow->addWidget(biStatusBarCurrentZoom);
  bar->addWidget(zoom);

  // 4. The zoom slider.
  tbZoom = new TkwZoomTrackBar(bar);
  tbZoom->setObjectName("tbZoom");
  tbZoom->setFixedWidth(150);
  tbZoom->setEnabled(false);
  bar->addWidget(tbZoom);
  connect(tbZoom, &TkwZoomTrackBar::PositionChanged, this, &TfrmPDFViewer::ZoomSliderChanged);

  // 5. Search progress, shown with the find panel.
  bsSearchProgress = new QWidget(bar);
  bsSearchProgress->setObjectName("bsSearchProgress");
  auto* searchRow = new QHBoxLayout(bsSearchProgress);
  searchRow->setContentsMargins(8, 0, 0, 0);
  pbSearchProgress = new QProgressBar(bsSearchProgress);
  pbSearchProgress->setObjectName("pbSearchProgress");
  pbSearchProgress->setRange(0, 100);
  pbSearchProgress->setValue(0);
  pbSearchProgress->setFixedWidth(120);
  pbSearchProgress->setMaximumHeight(16);
  searchRow->addWidget(pbSearchProgress);
  btnAbortSearch = new QPushButton(tr("中断"), bsSearchProgress);
  btnAbortSearch->setObjectName("btnAbortSearch");
  btnAbortSearch->setEnabled(false);
  searchRow->addWidget(btnAbortSearch);
  bar->addWidget(bsSearchProgress);
  bsSearchProgress->hide();
  connect(btnAbortSearch, &QPushButton::clicked, this, [this] {
    FAbortTextSearch = true;
    btnAbortSearch->setEnabled(false);
  });

  auto editorChanged = [this](int AValue) { PageEditorChanged(AValue); };
  connect(bseActivePage, &QSpinBox::valueChanged, this, editorChanged);
  connect(sseActivePage, &QSpinBox::valueChanged, this, editorChanged);
}

void TfrmPDFViewer::ConnectViewer() {
  FViewer->OnDocumentLoaded = [this](TkwPDFViewer&, TkwPDFDocument&, const TkwPDFDocumentLoadInfo&) {
    DocumentLoaded();
  };
  FViewer->OnDocumentUnloaded = [this](TkwPDFViewer&) { DocumentUnloaded(); };
  FViewer->OnSelectedPageChanged = [this](TkwPDFViewer&, int) { SelectedPageChanged(); };
  FViewer->OnZoomFactorChanged = [this](TkwPDFViewer&) { ViewerZoomChanged(); };
  FViewer->OnHyperlinkClick = [this](TkwPDFViewer&, const std::u16string& AURI, bool& AHandled) {
    HyperlinkClick(QString::fromStdU16String(AURI), AHandled);
  };
  FViewer->OnFileLinkClick = [this](TkwPDFViewer&, const std::u16string& AFile, TkwPDFViewerFileLinkKind AKind,
                                    bool& AHandled) {
    FileLinkClick(QString::fromStdU16String(AFile), AKind == TkwPDFViewerFileLinkKind::flkLaunch, AHandled);
  };
  // The document goes away after this: stop listening to it first.
  connect(FViewer, &TkwPDFViewer::DocumentClosing, this, [this] {
    if (FListenedDocument) FListenedDocument->RemoveListener(this);
    FListenedDocument = nullptr;
  });
  auto preRender = [this](TkwPDFDocumentCustomViewer&, QPainter& APainter, const TkwPDFPreRenderPageInfo& AInfo,
                          bool& ADone) { DrawPreRenderPage(APainter, AInfo, ADone); };
  FViewer->OnCustomDrawPreRenderPage = preRender;
  FViewer->OnCustomDrawPreRenderPageThumbnail = preRender;
  kwRelaySearchProgress(*FViewer, [this](int APageIndex, int APercent) { SearchProgress(APageIndex, APercent); });
  // The search progress shows with the find panel: told by the viewer's find
  // panel events where they exist, else read from its state on every change.
  if (!kwRelayFindPanelVisibility(*FViewer, [this](bool AShown) { ShowSearchProgress(AShown); }))
    connect(FViewer, &TkwPDFViewer::StateChanged, this,
            [this] { ShowSearchProgress(FViewer->IsFindPanelVisible()); });
  connect(FViewer, &TkwPDFViewer::StateChanged, this, &TfrmPDFViewer::UpdateActions);
}

}  // namespace kw
