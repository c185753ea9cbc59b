// The viewer's find: the document's search runs on a worker thread, page by
// page, reporting progress; the user interface stays live and can cancel it.
// The match found is highlighted and scrolled into view; with
// HighlightSearchResults every match of the document is found at once and
// highlighted, and next/previous step through them.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerFindPanel.h"
#include "app/viewer/kwPDFViewerTextCache.h"
#include "app/viewer/kwPDFViewerWorker.h"
#include "engine/base/kwScopeGuard.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFSelection.h"

namespace kw {

using S = TkwPDFDocumentTextSearchStatus;

bool TkwPDFViewer::IsFindPanelVisible() const { return FFindPanel && FFindPanel->isVisible(); }

void TkwPDFViewer::SetFindPanelVisible(bool AValue) {
  if (!FFindPanel) FFindPanel = new TkwPDFViewerFindPanel(this);
  if (AValue && IsDocumentLoaded()) {
    if (OptionsFindPanel.DisplayMode == TkwPDFViewerFindPanelDisplayMode::fpdmNever) return;
    bool shown = FFindPanel->isVisible();
    FFindPanel->adjustSize();
    FFindPanel->move(std::max(0, viewport()->width() - FFindPanel->width() - 12), 8);
    FFindPanel->show();
    FFindPanel->raise();
    FFindPanel->Edit()->setFocus();
    FFindPanel->Edit()->selectAll();
    if (!shown && OnShowFindPanel) OnShowFindPanel(*this);
  } else {
    if (OptionsFindPanel.DisplayMode == TkwPDFViewerFindPanelDisplayMode::fpdmAlways && IsDocumentLoaded()) return;
    bool shown = FFindPanel->isVisible();
    FFindPanel->hide();
    if (shown) {
      CancelSearch();
      ClearSearchHighlights();
      if (OptionsFindPanel.ClearSearchStringOnClose) {
        OptionsFindPanel.SearchString.clear();
        FFindPanel->Edit()->clear();
      }
      setFocus();
      if (OnHideFindPanel) OnHideFindPanel(*this);
    }
  }
  emit StateChanged();
}

void TkwPDFViewer::ClearSearchHighlights() {
  FFound.clear();
  FHighlights = nullptr;
  FContinuousSearch.reset();
  viewport()->update();
}

TkwPDFDocumentTextSearchOptions TkwPDFViewer::SearchOptions(bool ABackward) const {
  TkwPDFDocumentTextSearchOptions options;
  options.CaseSensitive = OptionsFindPanel.CaseSensitive;
  options.WholeWords = OptionsFindPanel.WholeWords;
  options.Direction =
      ABackward ? TkwPDFDocumentTextSearchDirection::tsdBackward : TkwPDFDocumentTextSearchDirection::tsdForward;
  return options;
}

void TkwPDFViewer::StartFind(const std::u16string& AText, bool ABackward, bool AInteractive) {
  if (FSearching) CancelSearch();  // a new search replaces the running one
  FFound.clear();
  viewport()->update();
  FSearchInteractive = AInteractive;
  OptionsFindPanel.SearchString = AText;
  if (!IsDocumentLoaded() || AText.empty()) {
    SearchEnded({}, false);
    return;
  }
  TkwPDFDocumentTextSearchOptions options = SearchOptions(ABackward);
  bool continuous = OptionsFindPanel.HighlightSearchResults;
  if (continuous && FContinuousSearch && FContinuousText == AText &&
      FContinuousOptions.CaseSensitive == options.CaseSensitive && FContinuousOptions.WholeWords == options.WholeWords) {
    // Every match is known: step through them without searching again.
    SearchEnded(FContinuousSearch->Next(options.Direction), false);
    return;
  }
  if (!continuous) {
    FContinuousSearch.reset();
    FHighlights = nullptr;
  }
  FSearching = true;
  FSearchPercent = 0;
  int serial = ++FSearchSerial;
  emit SearchStateChanged();
  emit StateChanged();
  TkwPDFDocument* document = FDocument;
  int start = std::max(0, FCurrentPageIndex);
  FSearchWorker->Post([this, document, start, continuous, options, AText,
                       serial](const TkwPDFViewerWorker::TCanceled& ACanceled) {
    auto progress = [this, ACanceled, serial](int APageIndex, int APercent) {
      if (ACanceled()) throw EkwPDFAbortException();
      FSearchWorker->Deliver([this, APageIndex, APercent, serial] {
        // Reports of an earlier search still on their way are dropped.
        if (serial == FSearchSerial) SearchProgress(APageIndex, APercent);
      });
    };
    TSearchOutcome outcome;
    try {
      TkwPDFPageList& pages = document->Catalog().Pages();
      if (continuous) {
        auto search = std::make_unique<TkwPDFDocumentContinuousTextSearch>();
        search->OnProgress = progress;
        search->Run(pages, AText, start, options);
        search->OnProgress = nullptr;
        outcome.Continuous = std::move(search);
      } else {
        TkwPDFDocumentSequentialTextSearch& search = document->TextSearch();
        search.OnProgress = progress;
        TkwScopeGuard detach([&search] { search.OnProgress = nullptr; });
        search.Find(pages, AText, outcome.Result, start, options);
      }
    } catch (const EkwPDFError& e) {
      outcome.Error = e.what();
    }
    outcome.Aborted = ACanceled();
    {
      std::lock_guard guard(FSearchLock);
      FSearchOutcome = std::move(outcome);
    }
    FSearchWorker->Deliver([this] { TakeSearchOutcome(); });
  });
  FContinuousText = AText;
  FContinuousOptions = options;
}

TkwPDFDocumentTextSearchStatus TkwPDFViewer::FindText(const std::u16string& AText, bool ABackward) {
  StartFind(AText, ABackward, false);
  WaitForSearch();
  return FLastSearchStatus;
}

void TkwPDFViewer::WaitForSearch() {
  if (!FSearching) return;
  FSearchWorker->WaitIdle();
  TakeSearchOutcome();
}

void TkwPDFViewer::CancelSearch() {
  if (!FSearching) return;
  FSearchWorker->CancelAll(true);
  // A result the worker reached just before the cancel is dropped too: a
  // cancelled search finds nothing.
  {
    std::lock_guard guard(FSearchLock);
    // A search that had not started yet leaves no outcome of its own.
    if (!FSearchOutcome) FSearchOutcome.emplace();
    FSearchOutcome->Aborted = true;
  }
  TakeSearchOutcome();
}

void TkwPDFViewer::SearchProgress(int APageIndex, int APercent) {
  if (!FSearching) return;
  FSearchPercent = APercent;
  emit SearchStateChanged();
  if (!OnSearchProgress || !FDocument) return;
  try {
    OnSearchProgress(*this, *FDocument, APageIndex, APercent);
  } catch (const EkwPDFAbortException&) {
    // The program's abort button: the search ends quietly.
    CancelSearch();
  }
}

void TkwPDFViewer::TakeSearchOutcome() {
  std::optional<TSearchOutcome> outcome;
  {
    std::lock_guard guard(FSearchLock);
    outcome.swap(FSearchOutcome);
  }
  if (!outcome || !FSearching) return;
  FSearching = false;
  if (!outcome->Error.empty() && FDocument) FDocument->Warnings().Add("Text search failed: " + outcome->Error);
  TkwPDFDocumentTextSearchResult result = outcome->Result;
  if (outcome->Continuous) {
    FContinuousSearch = std::move(outcome->Continuous);
    TkwPDFPageTextRanges ranges = FContinuousSearch->GetFoundRanges();
    FHighlights = ranges.empty() ? nullptr : TkwPDFRef<TkwPDFTextHighlight>(new TkwPDFTextHighlight(ranges));
    result = FContinuousSearch->Next(FContinuousOptions.Direction);
    // An aborted collection is not reused: the next search starts anew.
    if (outcome->Aborted) FContinuousSearch.reset();
  }
  if (outcome->Aborted) {
    FLastSearchStatus = S::tssNotFound;
    FSearchPercent = 0;
    if (FSearchInteractive && OnSearchProgress && FDocument) {
      try {
        OnSearchProgress(*this, *FDocument, FCurrentPageIndex, 100);
      } catch (const EkwPDFAbortException&) {
      }
    }
    emit SearchStateChanged();
    emit StateChanged();
    return;
  }
  SearchEnded(result, true);
}

void TkwPDFViewer::SearchEnded(const TkwPDFDocumentTextSearchResult& AResult, bool AReport) {
  FSearching = false;
  FLastSearchStatus = AResult.Status;
  FSearchPercent = 100;
  if (AReport && OnSearchProgress && FDocument) {
    try {
      OnSearchProgress(*this, *FDocument, AResult.Range.PageIndex, 100);
    } catch (const EkwPDFAbortException&) {
    }
  }
  if (AResult.Status == S::tssFound) ShowMatch(AResult.Range);
  emit SearchStateChanged();
  emit StateChanged();
  if (AResult.Status == S::tssFound || !FSearchInteractive) return;
  ClearSelection();
  if (ShowSearchMessages) {
    QString text = AResult.Status == S::tssFinished ? tr("已完成对文档的搜索.找不到更多匹配项.")
                                                     : tr("已完成对文档的搜索.找不到匹配项.");
    QMessageBox::information(this, QApplication::applicationDisplayName(), text);
  }
  if (IsFindPanelVisible()) FFindPanel->Edit()->setFocus();
}

void TkwPDFViewer::ShowMatch(const TkwPDFPageTextRange& ARange) {
  int index = ARange.PageIndex;
  TkwPDFPage* page = Page(index);
  if (!page) return;
  FFound.clear();
  TkwPDFRecognizedContentRef content = FTextCache->Get(index);
  if (!content) return;
  TkwPDFTextHighlight highlight({ARange});
  TkwPDFRectangle box = page->Bounds();
  float left = std::min(box.FLeft, box.FRight), bottom = std::min(box.FTop, box.FBottom);
  for (const TkwPDFOrientedRect& r : highlight.PageRects(*content, index)) {
    QPolygonF polygon;
    for (TkwPointF c : r.Corners()) polygon << QPointF(c.X + left, c.Y + bottom);
    FFound.push_back({index, polygon});
  }
  // The match into view: its page made current, its first rectangle shown.
  if (!FFound.empty()) {
    QRectF area = MatchInViewport(FFound.front());
    QRect view = viewport()->rect().adjusted(20, 20, -20, -20);
    if (!view.contains(area.toRect())) {
      verticalScrollBar()->setValue(verticalScrollBar()->value() + int(area.center().y()) - viewport()->height() / 2);
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(area.center().x()) - viewport()->width() / 2);
    }
  }
  bool changed = index != FCurrentPageIndex;
  FCurrentPageIndex = index;
  FHighlightedPage = OptionsView.HighlightCurrentPage ? index : -1;
  if (changed && OnSelectedPageChanged) OnSelectedPageChanged(*this, index);
  viewport()->update();
}

QRectF TkwPDFViewer::MatchInViewport(const TFoundRect& AMatch) const {
  QPolygonF mapped;
  for (QPointF p : AMatch.PagePolygon) mapped << PageToViewport(AMatch.PageIndex, p.x(), p.y());
  return mapped.boundingRect();
}

void TkwPDFViewer::FillTextRanges(QPainter& APainter, const TkwPDFTextHighlight& ARanges, const QColor& AColor) {
  QRect view = viewport()->rect();
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(AColor);
  for (int index : ARanges.Pages()) {
    if (!PageRectInViewport(index).intersects(view)) continue;
    TkwPDFPage* page = Page(index);
    // A page whose text is not at hand yet is painted when it arrives.
    TkwPDFRecognizedContentRef content = FTextCache->Peek(index);
    if (!page || !content) continue;
    TkwPDFRectangle box = page->Bounds();
    float left = std::min(box.FLeft, box.FRight), bottom = std::min(box.FTop, box.FBottom);
    for (const TkwPDFOrientedRect& r : ARanges.PageRects(*content, index)) {
      QPolygonF polygon;
      for (TkwPointF c : r.Corners()) polygon << PageToViewport(index, c.X + left, c.Y + bottom);
      APainter.drawPolygon(polygon);
    }
  }
}

void TkwPDFViewer::DrawHighlights(QPainter& APainter) {
  if (!FHighlights || !FDocument) return;
  FillTextRanges(APainter, *FHighlights, QColor(255, 220, 0, 90));
}

void TkwPDFViewer::DrawOverlay(QPainter& APainter) {
  DrawHighlights(APainter);
  DrawSelection(APainter);
  for (const TFoundRect& f : FFound) {
    QPolygonF mapped;
    for (QPointF p : f.PagePolygon) mapped << PageToViewport(f.PageIndex, p.x(), p.y());
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(255, 150, 0, 110));
    APainter.drawPolygon(mapped);
  }
  DrawLinkFeedback(APainter);
}

}  // namespace kw
