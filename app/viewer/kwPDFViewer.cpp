#include "app/viewer/kwPDFViewer.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/viewer/kwPDFViewerFindPanel.h"
#include "app/viewer/kwPDFViewerPasswordDialog.h"
#include "app/viewer/kwPDFViewerTextCache.h"
#include "app/viewer/kwPDFViewerWorker.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

using T = TkwPDFViewerViewStateChangeType;

TkwPDFViewer::TkwPDFViewer(QWidget* AParent) : TkwPDFDocumentCustomViewer(AParent) {
  setObjectName("PDFViewer");
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);  // the hand cursor over links
  FZoomTimer.setSingleShot(true);
  connect(&FZoomTimer, &QTimer::timeout, this, &TkwPDFViewer::ZoomPaused);
  FAutoScrollTimer.setInterval(30);
  connect(&FAutoScrollTimer, &QTimer::timeout, this, &TkwPDFViewer::AutoScroll);
  FSearchWorker = new TkwPDFViewerWorker(this);
  FTextCache = new TkwPDFViewerTextCache(this);
  // A page's text arrived: highlights and selection on it can be painted, and
  // the pointer over it may stand on text.
  connect(FTextCache, &TkwPDFViewerTextCache::Ready, this, [this](int APage) {
    if ((FHighlights || FSelection) && PageRectInViewport(APage).intersects(viewport()->rect())) viewport()->update();
    QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(at) && !FSelecting && !FDragging) UpdateTextCursor(at);
  });
  FRepairNotice = new QLabel(viewport());
  FRepairNotice->setObjectName("RepairNotice");
  FRepairNotice->setText(tr("此文档已损坏, 打开时已修复.") + " <a href=\"close\">×</a>");
  FRepairNotice->setToolTip(tr("读取文件时发现并修复了错误; 部分内容可能显示不正确."));
  FRepairNotice->setStyleSheet(
      "QLabel { background: rgba(255, 244, 200, 230); color: #5a4a00; border: 1px solid #d8c880;"
      " border-radius: 4px; padding: 3px 8px; }");
  FRepairNotice->hide();
  connect(FRepairNotice, &QLabel::linkActivated, FRepairNotice, &QLabel::hide);
}

TkwPDFViewer::~TkwPDFViewer() {
  // Views over the document (the thumbnails) let go of it before it is freed.
  OnDocumentUnloaded = nullptr;
  OnSearchProgress = nullptr;
  Clear();
}

// --- loading -----------------------------------------------------------------

void TkwPDFViewer::LoadFromFile(const std::string& AFileName) {
  Load([&](TkwPDFDocument& ADocument) {
    ADocument.MapFile = MapFile;
    ADocument.LoadFromFile(AFileName);
  });
}

void TkwPDFViewer::LoadFromStream(TkwBytes AData) {
  Load([&](TkwPDFDocument& ADocument) { ADocument.LoadFromStream(std::move(AData)); });
}

void TkwPDFViewer::Load(const std::function<void(TkwPDFDocument&)>& ALoad) {
  // While loading (a password may be asked meanwhile) the view shows a frozen
  // picture of what it showed before.
  if (isVisible() && FDocument) FLockedImage = viewport()->grab();
  FLoading = true;
  TkwScopeGuard loading([this] {
    FLoading = false;
    FLockedImage = QPixmap();
    viewport()->update();
  });
  Clear();
  auto document = std::make_unique<TkwPDFDocument>();
  document->PasswordAttemptsLimit = PasswordAttemptsLimit;
  document->OnGetPassword = [this](TkwPDFDocument&, std::u16string& APassword) { return AskPassword(APassword); };
  ALoad(*document);  // an error leaves the viewer empty (it was cleared above)
  document->OnGetPassword = nullptr;
  FOwnedDocument = std::move(document);
  DocumentLoaded();
}

bool TkwPDFViewer::AskPassword(std::u16string& APassword) {
  APassword.clear();
  if (OnGetPassword) return OnGetPassword(*this, APassword);
  TkwPDFViewerPasswordDialogForm dialog(window());
  if (dialog.exec() != QDialog::Accepted) return false;
  APassword = dialog.Password();
  return true;
}

void TkwPDFViewer::DocumentLoaded() {
  FCurrentPageIndex = 0;
  FTargetPageIndex = -1;
  SetRotationAngleValue(TkwPDFRotationAngle::ra0);
  ++FUpdateLock;
  {
    TkwScopeGuard unlock([this] { --FUpdateLock; });
    SetDocument(FOwnedDocument.get());
    FTextCache->SetDocument(FOwnedDocument.get());
    SetScrollPosition({0, 0});
    SetCurrentPageIndex(0);
    // A page narrower than the widest one starts centred in the view.
    horizontalScrollBar()->setValue(FLayout.PageRect(0).center().x() - viewport()->width() / 2);
  }
  FRepaired = FOwnedDocument->Warnings().Count() > 0;
  ShowRepairNotice();
  RunOpenAction();
  ClearViewStateHistory();
  if (OptionsFindPanel.DisplayMode == TkwPDFViewerFindPanelDisplayMode::fpdmAlways) SetFindPanelVisible(true);
  emit StateChanged();
  emit DocumentOpened();
  if (OnDocumentLoaded) OnDocumentLoaded(*this, *FOwnedDocument, FOwnedDocument->LoadInfo());
}

void TkwPDFViewer::Clear() {
  if (FClearing) return;
  bool had = FOwnedDocument != nullptr;
  FClearing = true;
  TkwScopeGuard clearing([this] { FClearing = false; });
  FZoomTimer.stop();
  FAutoScrollTimer.stop();
  // A running search stops first (the worker reads the document).
  CancelSearch();
  FContinuousSearch.reset();
  FHighlights = nullptr;
  FTextCache->SetDocument(nullptr);
  FRenderer->Start();
  if (had) emit DocumentClosing();
  SetDocument(nullptr);  // cancels rendering and waits for the running task
  FOwnedDocument.reset();
  FHistory = TkwPDFViewerViewStateHistory();
  FCurrentPageIndex = 0;
  FTargetPageIndex = -1;
  FRepaired = false;
  FRepairNotice->hide();
  FDragging = false;
  FLinks.Clear();
  FFound.clear();
  FSelection = nullptr;
  FImageSelection = nullptr;
  FSelecting = false;
  FOverText = false;
  if (FFindPanel && FFindPanel->isVisible() &&
      OptionsFindPanel.DisplayMode != TkwPDFViewerFindPanelDisplayMode::fpdmNever) {
    FFindPanel->hide();
    if (OnHideFindPanel) OnHideFindPanel(*this);
  }
  FPressedLink = nullptr;
  FOverLink = false;
  UpdateCursor();
  viewport()->setToolTip(QString());
  viewport()->update();
  if (had && OnDocumentUnloaded) OnDocumentUnloaded(*this);
  emit StateChanged();
}

bool TkwPDFViewer::IsDocumentLoaded() const { return FDocument && !FDocument->IsEmpty() && !FClearing; }

std::vector<QSizeF> TkwPDFViewer::PageSizes() const {
  return FDocument ? TkwPDFDocumentCustomViewer::PageSizes() : std::vector<QSizeF>();
}

void TkwPDFViewer::PagesComplete() {
  // Reading the whole page tree may have found damage (a wrong page count).
  if (!FOwnedDocument || FUpdateLock > 0) return;
  if (!FRepaired && FOwnedDocument->Warnings().Count() > 0) {
    FRepaired = true;
    ShowRepairNotice();
  }
  emit StateChanged();
}

void TkwPDFViewer::ShowRepairNotice() {
  if (!FRepaired) {
    FRepairNotice->hide();
    return;
  }
  FRepairNotice->adjustSize();
  FRepairNotice->move(viewport()->width() - FRepairNotice->width() - 12, 8);
  FRepairNotice->show();
}

void TkwPDFViewer::paintEvent(QPaintEvent* AEvent) {
  if (FLoading && !FLockedImage.isNull()) {
    QPainter painter(viewport());
    painter.fillRect(AEvent->rect(), palette().color(QPalette::Dark));
    painter.drawPixmap(0, 0, FLockedImage);
    painter.fillRect(viewport()->rect(), QColor(255, 255, 255, 60));  // dimmed: not live
    return;
  }
  TkwPDFDocumentCustomViewer::paintEvent(AEvent);
}

void TkwPDFViewer::resizeEvent(QResizeEvent* AEvent) {
  TkwPDFDocumentCustomViewer::resizeEvent(AEvent);
  if (FRepairNotice->isVisible()) FRepairNotice->move(viewport()->width() - FRepairNotice->width() - 12, 8);
}

// --- pages and scrolling ---------------------------------------------------------

void TkwPDFViewer::ScrollPageToTop(int AIndex) {
  QRect r = FLayout.PageRect(AIndex);
  if (r.isNull()) return;
  ++FUpdateLock;
  TkwScopeGuard unlock([this] { --FUpdateLock; });
  verticalScrollBar()->setValue(r.top());
}

void TkwPDFViewer::SetCurrentPageIndex(int AValue) {
  if (!FDocument) return;
  AValue = std::clamp(AValue, -1, PageCount() - 1);
  if (AValue >= 0) ScrollPageToTop(AValue);
  FTargetPageIndex = AValue;
  bool changed = AValue != FCurrentPageIndex;
  FCurrentPageIndex = std::max(AValue, 0);
  FHighlightedPage = OptionsView.HighlightCurrentPage ? FCurrentPageIndex : -1;
  viewport()->update();
  if (changed && OnSelectedPageChanged) OnSelectedPageChanged(*this, FCurrentPageIndex);
  AddViewState(T::vsctScrolling);
  emit StateChanged();
}

void TkwPDFViewer::UpdateCurrentPage() {
  if (!FDocument || FTargetPageIndex >= 0) return;
  int page = FLayout.CurrentPage(ViewportInContent());
  if (page < 0 || page == FCurrentPageIndex) return;
  FCurrentPageIndex = page;
  FHighlightedPage = OptionsView.HighlightCurrentPage ? page : -1;
  if (OnSelectedPageChanged) OnSelectedPageChanged(*this, page);
  emit StateChanged();
}

void TkwPDFViewer::ScrollChanged() {
  if (FUpdateLock > 0) return;
  FTargetPageIndex = -1;
  UpdateCurrentPage();
  AddViewState(T::vsctScrolling);
}

// --- rotation, zoom, layout ----------------------------------------------------------

void TkwPDFViewer::SetRotationAngle(TkwPDFRotationAngle AValue) {
  if (AValue == FRotationAngle) return;
  int page = FCurrentPageIndex;
  SetRotationAngleValue(AValue);
  if (FDocument) {
    ClearRenderer();  // bitmaps of the old rotation are of no use
    ++FUpdateLock;
    {
      TkwScopeGuard unlock([this] { --FUpdateLock; });
      RebuildPages();
      ScrollPageToTop(page);
    }
    FCurrentPageIndex = page;
    AddViewState(T::vsctRotation);
  }
  emit StateChanged();
}

void TkwPDFViewer::RotateClockwise() { SetRotationAngle(kwRotateViewAngle(FRotationAngle, -90)); }
void TkwPDFViewer::RotateCounterclockwise() { SetRotationAngle(kwRotateViewAngle(FRotationAngle, 90)); }

void TkwPDFViewer::SetZoomFactor(int AValue, std::optional<QPoint> AAnchor) { ApplyZoom(AValue, AAnchor, false); }

void TkwPDFViewer::ZoomIn(std::optional<QPoint> AAnchor) {
  ApplyZoom(OptionsZoom.ZoomFactor + std::max(1, OptionsZoom.ZoomStep), AAnchor, false);
}

void TkwPDFViewer::ZoomOut(std::optional<QPoint> AAnchor) {
  ApplyZoom(OptionsZoom.ZoomFactor - std::max(1, OptionsZoom.ZoomStep), AAnchor, false);
}

void TkwPDFViewer::ApplyZoom(int AValue, std::optional<QPoint> AAnchor, bool AFromMode) {
  int value = std::clamp(AValue, OptionsZoom.MinZoomFactor, std::max(OptionsZoom.MinZoomFactor, OptionsZoom.MaxZoomFactor));
  if (!AFromMode) OptionsZoom.ZoomMode = TkwPDFViewerZoomMode::pzmNone;
  if (value == OptionsZoom.ZoomFactor && value == int(FZoomFactor)) return;
  double previous = FZoomFactor;
  OptionsZoom.ZoomFactor = value;
  SetZoomFactorValue(value);
  if (!FDocument) {
    emit StateChanged();
    return;
  }
  // The point kept in place: under the pointer when it is over a page, else the centre.
  QPoint anchor(viewport()->width() / 2, viewport()->height() / 2);
  if (AAnchor && FLayout.PageAt(*AAnchor + ScrollPosition()) >= 0) anchor = *AAnchor;
  QPoint old = ScrollPosition();
  if (OptionsBehavior.RenderContentDelay > 0) {
    FRenderer->Stop();
    FZoomTimer.start(std::clamp(OptionsBehavior.RenderContentDelay, 50, 1000));
  }
  ++FUpdateLock;
  {
    TkwScopeGuard unlock([this] { --FUpdateLock; });
    RecalculateLayout();
    if (FTargetPageIndex >= 0 && !AAnchor) {
      ScrollPageToTop(FTargetPageIndex);
    } else {
      SetScrollPosition({kwAnchoredScrollOffset(old.x(), anchor.x(), previous, value),
                         kwAnchoredScrollOffset(old.y(), anchor.y(), previous, value)});
    }
  }
  FTargetPageIndex >= 0 ? void() : UpdateCurrentPage();
  if (OnZoomFactorChanged) OnZoomFactorChanged(*this);
  if (!FLoading) AddViewState(T::vsctZooming);
  emit StateChanged();
}

void TkwPDFViewer::ZoomPaused() {
  FRenderer->ReleaseContent();
  FRenderer->Start();
  UpdateRenderer(true);
}

void TkwPDFViewer::BeforeLayout() {
  if (!FDocument || OptionsZoom.ZoomMode == TkwPDFViewerZoomMode::pzmNone) return;
  int zoom = OptionsZoom.ZoomMode == TkwPDFViewerZoomMode::pzmPageWidth
                 ? FLayout.PageWidthZoom(viewport()->size(), FRotationAngle)
                 : FLayout.PagesZoom(viewport()->size(), FCurrentPageIndex, FRotationAngle);
  zoom = std::clamp(zoom, OptionsZoom.MinZoomFactor, std::max(OptionsZoom.MinZoomFactor, OptionsZoom.MaxZoomFactor));
  if (zoom == int(FZoomFactor)) return;
  OptionsZoom.ZoomFactor = zoom;
  SetZoomFactorValue(zoom);
  if (OnZoomFactorChanged) OnZoomFactorChanged(*this);
  emit StateChanged();
}

void TkwPDFViewer::SetZoomMode(TkwPDFViewerZoomMode AMode) {
  OptionsZoom.ZoomMode = AMode;
  if (AMode == TkwPDFViewerZoomMode::pzmNone || !FDocument) {
    emit StateChanged();
    return;
  }
  int page = FCurrentPageIndex;
  double before = FZoomFactor;
  ++FUpdateLock;
  {
    TkwScopeGuard unlock([this] { --FUpdateLock; });
    RecalculateLayout();
    ScrollPageToTop(page);
  }
  FTargetPageIndex = page;
  if (int(before) != int(FZoomFactor) && !FLoading) AddViewState(T::vsctZooming);
  emit StateChanged();
}

void TkwPDFViewer::SetPageLayout(TkwPDFViewerPageLayout ALayout) {
  if (ALayout == OptionsView.PageLayout) return;
  OptionsView.PageLayout = ALayout;
  if (!FDocument) return;
  int page = FCurrentPageIndex;
  ++FUpdateLock;
  TkwScopeGuard unlock([this] { --FUpdateLock; });
  RecalculateLayout();
  ScrollPageToTop(page);
}

void TkwPDFViewer::SetDarkMode(bool AValue) {
  if (AValue == OptionsView.DarkMode) return;
  OptionsView.DarkMode = AValue;
  FDarkMode = AValue;
  if (FDocument) {
    ClearRenderer();
    viewport()->update();
    UpdateRenderer(true);
  }
  emit StateChanged();
}

// --- history ------------------------------------------------------------------------------

TkwPDFViewerViewState TkwPDFViewer::TakeViewState(TkwPDFViewerViewStateChangeType AType) const {
  TkwPDFViewerViewState s;
  s.FChangeType = AType;
  s.FCurrentPageIndex = FTargetPageIndex >= 0 ? FTargetPageIndex : FCurrentPageIndex;
  s.FScrollPosition = ScrollPosition();
  s.FRotationAngle = FRotationAngle;
  s.FZoomFactor = OptionsZoom.ZoomFactor;
  s.FZoomMode = OptionsZoom.ZoomMode;
  QDateTime now = QDateTime::currentDateTime();
  s.FDay = now.date().toJulianDay();
  s.FMilliseconds = now.time().msecsSinceStartOfDay();
  return s;
}

void TkwPDFViewer::AddViewState(TkwPDFViewerViewStateChangeType AType) {
  if (FLoading || !IsDocumentLoaded() || FHistory.IsLocked()) return;
  bool couldGoBack = FHistory.CanGoToPrev(), couldGoForward = FHistory.CanGoToNext();
  FHistory.Add(TakeViewState(AType));
  if (couldGoBack != FHistory.CanGoToPrev() || couldGoForward != FHistory.CanGoToNext()) emit StateChanged();
}

void TkwPDFViewer::ClearViewStateHistory() { FHistory.Clear(TakeViewState(T::vsctNone)); }

void TkwPDFViewer::ApplyViewState(const TkwPDFViewerViewState& AState) {
  FHistory.Lock();
  TkwScopeGuard unlock([this] { FHistory.Unlock(); });
  ++FUpdateLock;
  {
    TkwScopeGuard updates([this] { --FUpdateLock; });
    SetRotationAngle(AState.FRotationAngle);
    OptionsZoom.ZoomMode = TkwPDFViewerZoomMode::pzmNone;
    if (AState.FZoomFactor != OptionsZoom.ZoomFactor) {
      OptionsZoom.ZoomFactor = AState.FZoomFactor;
      SetZoomFactorValue(AState.FZoomFactor);
      RecalculateLayout();
      if (OnZoomFactorChanged) OnZoomFactorChanged(*this);
    }
    SetScrollPosition(AState.FScrollPosition);
  }
  int page = std::clamp(AState.FCurrentPageIndex, 0, std::max(0, PageCount() - 1));
  bool changed = page != FCurrentPageIndex;
  FCurrentPageIndex = page;
  FTargetPageIndex = -1;
  FHighlightedPage = OptionsView.HighlightCurrentPage ? page : -1;
  OptionsZoom.ZoomMode = AState.FZoomMode;
  UpdateRenderer();
  viewport()->update();
  if (changed && OnSelectedPageChanged) OnSelectedPageChanged(*this, page);
}

void TkwPDFViewer::GoToPrevView() {
  if (const TkwPDFViewerViewState* s = FHistory.GoToPrev()) ApplyViewState(*s);
  emit StateChanged();
}

void TkwPDFViewer::GoToNextView() {
  if (const TkwPDFViewerViewState* s = FHistory.GoToNext()) ApplyViewState(*s);
  emit StateChanged();
}

// --- tools, keyboard, mouse --------------------------------------------------------------

void TkwPDFViewer::SetHandTool(bool AValue) {
  FHandTool = AValue;
  FDragging = false;
  UpdateCursor();
  emit StateChanged();
}

void TkwPDFViewer::UpdateCursor() {
  if (FHandTool) viewport()->setCursor(FDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
  else if (FOverText) viewport()->setCursor(Qt::IBeamCursor);
  else viewport()->unsetCursor();
}

void TkwPDFViewer::keyPressEvent(QKeyEvent* AEvent) {
  if (!FDocument) return TkwPDFDocumentCustomViewer::keyPressEvent(AEvent);
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  int page = std::max(40, int(viewport()->height() * 0.9));
  bool shift = AEvent->modifiers() & Qt::ShiftModifier;
  if (AEvent->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    AEvent->accept();
    return;
  }
  switch (AEvent->key()) {
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Right:
      if (h->maximum() > 0) h->setValue(h->value() + h->singleStep());
      else SetCurrentPageIndex(FCurrentPageIndex + 1);
      break;
    case Qt::Key_Left:
      if (h->maximum() > 0) h->setValue(h->value() - h->singleStep());
      else SetCurrentPageIndex(std::max(0, FCurrentPageIndex - 1));
      break;
    case Qt::Key_PageDown: v->setValue(v->value() + page); break;
    case Qt::Key_PageUp: v->setValue(v->value() - page); break;
    case Qt::Key_Space: v->setValue(v->value() + (shift ? -page : page)); break;
    case Qt::Key_Home: SetCurrentPageIndex(0); v->setValue(0); break;
    case Qt::Key_End: SetCurrentPageIndex(PageCount() - 1); break;
    default: return TkwPDFDocumentCustomViewer::keyPressEvent(AEvent);
  }
  AEvent->accept();
}

void TkwPDFViewer::wheelEvent(QWheelEvent* AEvent) {
  if (!(AEvent->modifiers() & Qt::ControlModifier)) return TkwPDFDocumentCustomViewer::wheelEvent(AEvent);
  AEvent->accept();
  int delta = AEvent->angleDelta().y();
  if (delta == 0 || !FDocument) return;
  QPoint at = AEvent->position().toPoint();
  if (delta > 0) ZoomIn(at);
  else ZoomOut(at);
}

void TkwPDFViewer::mousePressEvent(QMouseEvent* AEvent) {
  setFocus();
  if (FHandTool && AEvent->button() == Qt::LeftButton && FDocument) {
    FDragging = true;
    FDragStart = AEvent->position().toPoint();
    FDragScroll = ScrollPosition();
    UpdateCursor();
    AEvent->accept();
    return;
  }
  FPressedLink = nullptr;
  if (AEvent->button() == Qt::LeftButton && FDocument) {
    QPoint at = AEvent->position().toPoint();
    if (TkwPDFLinkAnnotation* link = LinkAt(at)) {
      // Shown pressed (its highlighting mode) until the button is let go.
      FPressedLink = TkwPDFAnnotationRef(link);
      FPressedLinkPage = FLayout.PageAt(at + ScrollPosition());
      FLinkPressedShown = true;
      viewport()->update();
      AEvent->accept();
      return;
    }
    // The select tool: quick clicks select a word, a line, the page; a
    // single one starts a drag selection (or selects an image).
    int count = FClicks.Click(QDateTime::currentMSecsSinceEpoch(), int(AEvent->button()),
                              TkwPointF{float(at.x()), float(at.y())}, QApplication::doubleClickInterval());
    FLastMousePoint = at;
    SelectClicked(at, count);
    AEvent->accept();
    return;
  }
  TkwPDFDocumentCustomViewer::mousePressEvent(AEvent);
}

void TkwPDFViewer::mouseMoveEvent(QMouseEvent* AEvent) {
  if (FDragging) {
    QPoint moved = AEvent->position().toPoint() - FDragStart;
    ++FUpdateLock;
    {
      TkwScopeGuard unlock([this] { --FUpdateLock; });
      SetScrollPosition(FDragScroll - moved);
    }
    FTargetPageIndex = -1;
    UpdateCurrentPage();
    AEvent->accept();
    return;
  }
  if (FSelecting && (AEvent->buttons() & Qt::LeftButton)) {
    FLastMousePoint = AEvent->position().toPoint();
    SelectTo(FLastMousePoint);
    // Past the view's edges the view scrolls on while the button is held.
    QRect band = viewport()->rect().adjusted(24, 24, -24, -24);
    if (!band.contains(FLastMousePoint) && !FAutoScrollTimer.isActive()) FAutoScrollTimer.start();
    AEvent->accept();
    return;
  }
  if (FPressedLink) {
    bool over = LinkAt(AEvent->position().toPoint(), false) == FPressedLink.get();
    if (over != FLinkPressedShown) {
      FLinkPressedShown = over;
      viewport()->update();
    }
    AEvent->accept();
    return;
  }
  if (FDocument) {
    UpdateLinkCursor(AEvent->position().toPoint());
    UpdateTextCursor(AEvent->position().toPoint());
  }
  TkwPDFDocumentCustomViewer::mouseMoveEvent(AEvent);
}

void TkwPDFViewer::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (FDragging && AEvent->button() == Qt::LeftButton) {
    FDragging = false;
    UpdateCursor();
    AddViewState(T::vsctScrolling);
    AEvent->accept();
    return;
  }
  if (FSelecting && AEvent->button() == Qt::LeftButton) {
    FSelecting = false;
    FAutoScrollTimer.stop();
    AEvent->accept();
    return;
  }
  if (FPressedLink && AEvent->button() == Qt::LeftButton) {
    // A link is followed when the button is let go over the link it went down on.
    TkwPDFAnnotationRef pressed = std::move(FPressedLink);
    FPressedLink = nullptr;
    FLinkPressedShown = false;
    viewport()->update();
    if (LinkAt(AEvent->position().toPoint()) == pressed.get())
      ExecuteOperation(static_cast<TkwPDFLinkAnnotation*>(pressed.get())->InteractiveOperation());
    AEvent->accept();
    return;
  }
  TkwPDFDocumentCustomViewer::mouseReleaseEvent(AEvent);
}

}  // namespace kw
