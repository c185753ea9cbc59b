// The viewer's find: the document's sequential search from the current page,
// the match highlighted and scrolled into view.
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerFindPanel.h"
#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "engine/text/kwPDFSelection.h"

namespace kw {

bool TkwPDFViewer::IsFindPanelVisible() const { return FFindPanel && FFindPanel->isVisible(); }

void TkwPDFViewer::SetFindPanelVisible(bool AValue) {
  if (!FFindPanel) FFindPanel = new TkwPDFViewerFindPanel(this);
  if (AValue && IsDocumentLoaded()) {
    FFindPanel->adjustSize();
    FFindPanel->move(std::max(0, viewport()->width() - FFindPanel->width() - 12), 8);
    FFindPanel->show();
    FFindPanel->raise();
    FFindPanel->Edit()->setFocus();
    FFindPanel->Edit()->selectAll();
  } else {
    FFindPanel->hide();
    FFound.clear();
    viewport()->update();
    setFocus();
  }
  emit StateChanged();
}

TkwPDFDocumentTextSearchStatus TkwPDFViewer::FindText(const std::u16string& AText, bool ABackward) {
  FFound.clear();
  viewport()->update();
  if (!IsDocumentLoaded() || AText.empty()) return TkwPDFDocumentTextSearchStatus::tssNotFound;
  TkwPDFDocumentTextSearchOptions options;
  options.CaseSensitive = OptionsFindPanel.CaseSensitive;
  options.WholeWords = OptionsFindPanel.WholeWords;
  options.Direction =
      ABackward ? TkwPDFDocumentTextSearchDirection::tsdBackward : TkwPDFDocumentTextSearchDirection::tsdForward;
  TkwPDFDocumentTextSearchResult result;
  try {
    result = FDocument->FindText(AText, options, FCurrentPageIndex);
    // After the last match the next search starts the round again (wrap).
    if (result.Status == TkwPDFDocumentTextSearchStatus::tssFinished)
      result = FDocument->FindText(AText, options, FCurrentPageIndex);
  } catch (const EkwPDFError& e) {
    FDocument->Warnings().Add("Text search failed", e);
    return TkwPDFDocumentTextSearchStatus::tssNotFound;
  }
  if (result.Status != TkwPDFDocumentTextSearchStatus::tssFound) return result.Status;
  int index = result.Range.PageIndex;
  TkwPDFPage* page = FDocument->Pages().Items(index);
  if (!page) return result.Status;
  TkwPDFTextHighlight highlight({result.Range});
  TkwPDFRectangle box = page->Bounds();
  float left = std::min(box.FLeft, box.FRight), bottom = std::min(box.FTop, box.FBottom);
  for (const TkwPDFOrientedRect& r : highlight.PageRects(*kwGetRecognizedContent(*page), index)) {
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
  FCurrentPageIndex = index;
  FHighlightedPage = OptionsView.HighlightCurrentPage ? index : -1;
  viewport()->update();
  emit StateChanged();
  return result.Status;
}

QRectF TkwPDFViewer::MatchInViewport(const TFoundRect& AMatch) const {
  QPolygonF mapped;
  for (QPointF p : AMatch.PagePolygon) mapped << PageToViewport(AMatch.PageIndex, p.x(), p.y());
  return mapped.boundingRect();
}

void TkwPDFViewer::DrawOverlay(QPainter& APainter) {
  DrawSelection(APainter);
  for (const TFoundRect& f : FFound) {
    QPolygonF mapped;
    for (QPointF p : f.PagePolygon) mapped << PageToViewport(f.PageIndex, p.x(), p.y());
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(255, 150, 0, 110));
    APainter.drawPolygon(mapped);
  }
}

}  // namespace kw
