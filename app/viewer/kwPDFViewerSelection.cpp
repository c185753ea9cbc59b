// The viewer's selection with the select tool: a drag selects from the
// character boundary where it started to the one under the pointer (pages
// between taken whole), scrolling when the pointer leaves the view; quick
// clicks select a word, a line, a page; a click on an image selects it.
// Select All; copying puts the text or the picture on the clipboard. The
// pages' text comes from the text cache, recognized in the background.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerPageRenderer.h"
#include "app/viewer/kwPDFViewerTextCache.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFPage.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/text/kwPDFTextHitTest.h"

namespace kw {
namespace {

// How far beside a line a point still counts as on it (points).
constexpr TkwPointF kExpansion{4, 4};
// The band along the view's edges where a drag scrolls (pixels), and the
// most it scrolls per step.
constexpr int kAutoScrollBand = 24;
constexpr int kAutoScrollStep = 40;

// Pixels per point at which a selected image is copied: its own bitmap's
// width over the width it is placed at on the page. An image whose bitmap is
// unknown is copied at two pixels per point. At least one pixel across the
// page, so a tiny bitmap stretched past the page still gives a picture.
double kwImageSelectionScale(const TkwPDFImage& AImage, double APageWidth) {
  double scale = 2.0;
  const TkwPDFRectangle& r = AImage.Bounds();
  double placed = std::abs(double(r.FRight) - r.FLeft);
  auto* bitmap = dynamic_cast<const TkwPDFDocumentImage*>(AImage.DocumentImage());
  if (bitmap && bitmap->Width() > 0 && placed > 1e-3) scale = bitmap->Width() / placed;
  if (APageWidth > 0) scale = std::max(scale, 1.0 / APageWidth);
  return scale;
}

}  // namespace

bool TkwPDFViewer::TextPointAt(QPoint APoint, int& APageIndex, TkwPointF& ATextPoint) const {
  double x, y;
  if (!ViewportToPage(APoint, APageIndex, x, y)) return false;
  TkwPDFPage* page = Page(APageIndex);
  if (!page) return false;
  TkwPDFRectangle box = page->Bounds();
  ATextPoint = {float(x - std::min(box.FLeft, box.FRight)), float(y - std::min(box.FTop, box.FBottom))};
  return true;
}

bool TkwPDFViewer::TextPositionAt(QPoint APoint, TkwPDFTextPosition& APosition) {
  int index;
  TkwPointF p;
  if (!TextPointAt(APoint, index, p)) return false;
  TkwPDFRecognizedContentRef content = FTextCache->Get(index);
  if (!content) return false;
  APosition.PageIndex = index;
  APosition.Position = kwFindTextPosition(*content, p, kExpansion);
  return true;
}

void TkwPDFViewer::SelectionChanged() {
  viewport()->update();
  if (OnSelectionChanged) OnSelectionChanged(*this);
  emit StateChanged();
}

void TkwPDFViewer::SetTextSelection(TkwPDFPageTextRanges ARanges) {
  FImageSelection = nullptr;
  FSelection = ARanges.empty() ? nullptr : TkwPDFTextSelectionRef(new TkwPDFTextSelection(std::move(ARanges)));
  SelectionChanged();
}

void TkwPDFViewer::SelectTo(QPoint APoint) {
  // Beyond the view's edges the point is kept on the nearest page edge.
  QRect view = viewport()->rect();
  QPoint at(std::clamp(APoint.x(), view.left(), view.right()), std::clamp(APoint.y(), view.top(), view.bottom()));
  TkwPDFTextPosition end;
  if (!TextPositionAt(at, end)) return;
  SetTextSelection(kwRangesBetween(FDocument->Catalog().Pages(), FSelectionStart, end));
}

void TkwPDFViewer::SelectClicked(QPoint APoint, int ACount) {
  FSelecting = false;
  int index;
  TkwPointF p;
  TkwPDFRecognizedContentRef content;
  if (TextPointAt(APoint, index, p)) content = FTextCache->Get(index);
  bool onText = content && OptionsSelection.Text && kwFindLine(*content, p, kExpansion);
  if (onText && ACount >= 2) {
    std::optional<TkwPDFPageTextRange> range;
    if (ACount == 2) range = kwWordRangeAt(index, *content, p, kExpansion);
    else if (ACount == 3) range = kwLineRangeAt(index, *content, p, kExpansion);
    else range = kwPageRange(index);
    if (range) SetTextSelection({*range});
    return;
  }
  if (ACount == 1 && content && OptionsSelection.Text) {
    // A drag starts here; the old selection goes at once.
    ClearSelection();
    FSelectionStart = {index, kwFindTextPosition(*content, p, kExpansion)};
    FSelecting = true;
    if (onText) return;
  }
  if (ACount == 1 && content && OptionsSelection.Images && !onText) {
    if (TkwPDFImage* image = kwImageAt(*content, p)) {
      FSelection = nullptr;
      FImageSelection = new TkwPDFImageSelection(index, image);
      FSelecting = false;
      SelectionChanged();
      return;
    }
  }
  if (!FSelecting) ClearSelection();
}

void TkwPDFViewer::SelectAll() {
  if (!IsDocumentLoaded()) return;
  FImageSelection = nullptr;
  FSelection = kwSelectAll(FDocument->Catalog().Pages());
  SelectionChanged();
}

void TkwPDFViewer::ClearSelection() {
  if (!FSelection && !FImageSelection) return;
  FSelection = nullptr;
  FImageSelection = nullptr;
  SelectionChanged();
}

std::u16string TkwPDFViewer::SelectedText() const {
  if (!FSelection || !FDocument) return {};
  return FSelection->Text(FDocument->Catalog().Pages());
}

QImage TkwPDFViewer::SelectedImage() const {
  if (!FImageSelection || !FDocument) return {};
  TkwPDFPage* page = Page(FImageSelection->PageIndex());
  if (!page) return {};
  TkwPDFRectangle box = page->Bounds();
  TkwPointF size{std::abs(box.FRight - box.FLeft), std::abs(box.FTop - box.FBottom)};
  double scale = kwImageSelectionScale(*FImageSelection->Image(), size.X);
  auto g = TkwPDFDocumentExport::GeometryAtScale(*page, scale * page->UserUnit(), TkwPDFRotationAngle::ra0);
  // A large bitmap on a large page: the whole page is rendered, so it is
  // brought down to a bounded size.
  constexpr double kMaxPixels = 64e6;
  if (double(g.Width) * g.Height > kMaxPixels) {
    scale *= std::sqrt(kMaxPixels / (double(g.Width) * g.Height)) * 0.999;
    g = TkwPDFDocumentExport::GeometryAtScale(*page, scale * page->UserUnit(), TkwPDFRotationAngle::ra0);
  }
  if (g.Width <= 0 || g.Height <= 0 || double(g.Width) * g.Height > kMaxPixels) return {};
  QImage images;
  page->RunLocked([&] { images = kwRenderViewerPageImages(*page, scale * page->UserUnit(), {g.Width, g.Height}, {}); });
  if (images.isNull()) return {};
  TkwPDFRectangle r = FImageSelection->Bounds(size);
  float k = float(scale);
  TkwRectF frame{0, 0, float(g.Width), float(g.Height)};
  TkwPointF a = page->ToUserSpace({r.FLeft, r.FBottom}, {72, 72}, {k, k}, frame, TkwPDFRotationAngle::ra0);
  TkwPointF b = page->ToUserSpace({r.FRight, r.FTop}, {72, 72}, {k, k}, frame, TkwPDFRotationAngle::ra0);
  // The image's rectangle rounded to whole pixels.
  QRectF placed = QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized();
  QRect cut = QRect(QPoint(int(std::lround(placed.left())), int(std::lround(placed.top()))),
                    QPoint(int(std::lround(placed.right())) - 1, int(std::lround(placed.bottom())) - 1))
                  .intersected(images.rect());
  if (cut.isEmpty()) return {};
  QImage picture(cut.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawImage(QPoint(0, 0), images, cut);
  return picture;
}

void TkwPDFViewer::CopyToClipboard() {
  if (FImageSelection) {
    QImage picture = SelectedImage();
    if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
    return;
  }
  std::u16string text = SelectedText();
  if (!text.empty()) QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
}

void TkwPDFViewer::DrawSelection(QPainter& APainter) {
  if (!FDocument) return;
  if (FImageSelection) {
    int index = FImageSelection->PageIndex();
    if (TkwPDFPage* page = Page(index)) {
      TkwPDFRectangle box = page->Bounds();
      float left = std::min(box.FLeft, box.FRight), bottom = std::min(box.FTop, box.FBottom);
      TkwPDFRectangle r = FImageSelection->Bounds({std::abs(box.FRight - box.FLeft), std::abs(box.FTop - box.FBottom)});
      QPolygonF frame;
      frame << PageToViewport(index, r.FLeft + left, r.FBottom + bottom) << PageToViewport(index, r.FRight + left, r.FBottom + bottom)
            << PageToViewport(index, r.FRight + left, r.FTop + bottom) << PageToViewport(index, r.FLeft + left, r.FTop + bottom);
      QColor color = QColor::fromRgba(FImageSelection->FrameColor);
      APainter.setPen(QPen(color, 2));
      color.setAlpha(50);
      APainter.setBrush(color);
      APainter.drawPolygon(frame);
    }
  }
  if (!FSelection) return;
  FillTextRanges(APainter, *FSelection, QColor(0, 120, 215, 90));
}

void TkwPDFViewer::UpdateTextCursor(QPoint APoint) {
  // The I-beam over text, when the page's text is at hand (asked for otherwise).
  bool over = false;
  int index;
  TkwPointF p;
  if (!FHandTool && !FOverLink && OptionsSelection.Text && TextPointAt(APoint, index, p))
    if (TkwPDFRecognizedContentRef content = FTextCache->Peek(index))
      over = kwFindLine(*content, p, kExpansion) != nullptr;
  if (over == FOverText) return;
  FOverText = over;
  if (FOverLink) return;
  if (over) viewport()->setCursor(Qt::IBeamCursor);
  else UpdateCursor();
}

void TkwPDFViewer::AutoScroll() {
  if (!FSelecting || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    FAutoScrollTimer.stop();
    return;
  }
  QRect band = viewport()->rect().adjusted(kAutoScrollBand, kAutoScrollBand, -kAutoScrollBand, -kAutoScrollBand);
  QPoint p = FLastMousePoint;
  auto step = [](int AOutside) { return std::clamp(AOutside / 2 + 4, 4, kAutoScrollStep); };
  int dx = 0, dy = 0;
  if (p.y() < band.top()) dy = -step(band.top() - p.y());
  else if (p.y() > band.bottom()) dy = step(p.y() - band.bottom());
  if (p.x() < band.left()) dx = -step(band.left() - p.x());
  else if (p.x() > band.right()) dx = step(p.x() - band.right());
  if (dx == 0 && dy == 0) {
    FAutoScrollTimer.stop();
    return;
  }
  QPoint before = ScrollPosition();
  SetScrollPosition(before + QPoint(dx, dy));
  if (ScrollPosition() != before) SelectTo(p);
}

}  // namespace kw
