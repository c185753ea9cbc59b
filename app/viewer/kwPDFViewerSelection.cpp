// The viewer's text selection: a drag with the select tool selects from the
// character boundary where it started to the one under the pointer (pages
// between taken whole); Select All; copying puts the text on the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include "app/viewer/kwPDFViewer.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "engine/text/kwPDFTextHitTest.h"

namespace kw {
namespace {

// How far beside a line a point still counts as on it (points).
constexpr TkwPointF kExpansion{4, 4};

}  // namespace

bool TkwPDFViewer::TextPositionAt(QPoint APoint, TkwPDFTextPosition& APosition) {
  int index;
  double x, y;
  if (!ViewportToPage(APoint, index, x, y)) return false;
  TkwPDFPage* page = FDocument->Pages().Items(index);
  if (!page) return false;
  TkwPDFRectangle box = page->Bounds();
  TkwPointF p{float(x - std::min(box.FLeft, box.FRight)), float(y - std::min(box.FTop, box.FBottom))};
  try {
    TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*page);
    APosition.PageIndex = index;
    APosition.Position = kwFindTextPosition(*content, p, kExpansion);
  } catch (const EkwPDFError& e) {
    FDocument->Warnings().Add("Text of a page unreadable", e);
    return false;
  }
  return true;
}

void TkwPDFViewer::SelectTo(QPoint APoint) {
  TkwPDFTextPosition end;
  if (!TextPositionAt(APoint, end)) return;
  TkwPDFPageTextRanges ranges = kwRangesBetween(FDocument->Catalog().Pages(), FSelectionStart, end);
  FSelection = ranges.empty() ? nullptr : TkwPDFTextSelectionRef(new TkwPDFTextSelection(std::move(ranges)));
  viewport()->update();
  emit StateChanged();
}

void TkwPDFViewer::SelectAll() {
  if (!IsDocumentLoaded()) return;
  FSelection = kwSelectAll(FDocument->Catalog().Pages());
  viewport()->update();
  emit StateChanged();
}

void TkwPDFViewer::ClearSelection() {
  if (!FSelection) return;
  FSelection = nullptr;
  viewport()->update();
  emit StateChanged();
}

std::u16string TkwPDFViewer::SelectedText() const {
  if (!FSelection || !FDocument) return {};
  return FSelection->Text(FDocument->Catalog().Pages());
}

void TkwPDFViewer::CopyToClipboard() {
  std::u16string text = SelectedText();
  if (!text.empty()) QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
}

void TkwPDFViewer::DrawSelection(QPainter& APainter) {
  if (!FSelection || !FDocument) return;
  QRect view = viewport()->rect();
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(QColor(0, 120, 215, 90));
  for (int index : FSelection->Pages()) {
    if (!PageRectInViewport(index).intersects(view)) continue;
    TkwPDFPage* page = FDocument->Pages().Items(index);
    if (!page) continue;
    TkwPDFRectangle box = page->Bounds();
    float left = std::min(box.FLeft, box.FRight), bottom = std::min(box.FTop, box.FBottom);
    TkwPDFRecognizedContentRef content;
    try {
      content = kwGetRecognizedContent(*page);
    } catch (const EkwPDFError&) {
      continue;
    }
    for (const TkwPDFOrientedRect& r : FSelection->PageRects(*content, index)) {
      QPolygonF polygon;
      for (TkwPointF c : r.Corners()) polygon << PageToViewport(index, c.X + left, c.Y + bottom);
      APainter.drawPolygon(polygon);
    }
  }
}

}  // namespace kw
