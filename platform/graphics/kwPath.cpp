/*
 * Implements Path as a pointer to an Impl that holds a QPainterPath and a FigureOpen flag
 * recording whether the next segment continues the current subpath. AddLine and AddBezier go
 * through JoinTo, which either opens a subpath with moveTo or bridges a gap with lineTo.
 * AddRectangle, AddPath, CloseFigure and Widen clear the flag, so the next segment starts a new
 * figure. GetBounds and Widen work on a copy mapped through the optional matrix and outlined by
 * QPainterPathStroker.
 */
#include "platform/graphics/kwPath.h"

#include <cmath>

#include <QPainterPathStroker>

#include "platform/graphics/kwQtPrivate.h"
#include "platform/graphics/kwQtPrivateDraw.h"

namespace kw::platform {

Path::Path(FillMode AFillMode) : FImpl(std::make_unique<Impl>()) { SetFillMode(AFillMode); }
Path::~Path() = default;
// Impl is copied member by member; QPainterPath is implicitly shared, so the copy costs little
// until either side changes.
Path::Path(const Path& A) : FImpl(std::make_unique<Impl>(*A.FImpl)) {}
Path& Path::operator=(const Path& A) {
  if (this != &A) *FImpl = *A.FImpl;
  return *this;
}
// The moved-from path keeps a null FImpl, so afterwards only assignment or destruction may be used
// on it.
Path::Path(Path&& A) noexcept : FImpl(std::move(A.FImpl)) {}
Path& Path::operator=(Path&& A) noexcept {
  FImpl = std::move(A.FImpl);
  return *this;
}

// Only the flag changes: the next segment opens its subpath with moveTo and leaves the previous
// one unclosed.
void Path::StartFigure() { FImpl->FigureOpen = false; }

void Path::CloseFigure() {
  // Closing only an open figure means a second CloseFigure, or one with no figure, adds nothing.
  if (FImpl->FigureOpen) FImpl->QtPath.closeSubpath();
  FImpl->FigureOpen = false;
}

namespace {
// Example: after AddLine((0,0),(10,0)), a call AddLine((10,0),(10,5)) adds a single lineTo, while
// AddLine((20,0),(20,5)) first adds lineTo(20,0).
void JoinTo(Path::Impl& AImpl, PointF AFrom) {
  QPointF from = ToQPointF(AFrom);
  if (!AImpl.FigureOpen) {
    AImpl.QtPath.moveTo(from);
    AImpl.FigureOpen = true;
  } else if (AImpl.QtPath.currentPosition() != from) {
    AImpl.QtPath.lineTo(from);
  }
}
}  // namespace

void Path::AddLine(PointF AFrom, PointF ATo) {
  JoinTo(*FImpl, AFrom);
  FImpl->QtPath.lineTo(ToQPointF(ATo));
}

void Path::AddBezier(PointF AFrom, PointF AControl1, PointF AControl2, PointF ATo) {
  JoinTo(*FImpl, AFrom);
  FImpl->QtPath.cubicTo(ToQPointF(AControl1), ToQPointF(AControl2), ToQPointF(ATo));
}

void Path::AddRectangle(const RectF& ARect) {
  FImpl->QtPath.addRect(ToQRectF(ARect));
  // addRect makes its own closed subpath; clearing the flag keeps the next line from being joined
  // to the rectangle's last corner.
  FImpl->FigureOpen = false;
}

void Path::AddPath(const Path& APath) {
  // The rule is saved and restored around addPath, so the result keeps this path's fill mode
  // whatever APath uses.
  Qt::FillRule rule = FImpl->QtPath.fillRule();
  FImpl->QtPath.addPath(APath.FImpl->QtPath);
  FImpl->QtPath.setFillRule(rule);
  FImpl->FigureOpen = false;
}

FillMode Path::GetFillMode() const {
  return FImpl->QtPath.fillRule() == Qt::WindingFill ? FillMode::Winding : FillMode::Alternate;
}

void Path::SetFillMode(FillMode AMode) {
  FImpl->QtPath.setFillRule(AMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
}

bool Path::IsEmpty() const { return FImpl->QtPath.elementCount() == 0; }
// Counts QPainterPath elements, so a cubic counts as three points (two controls and the end).
int Path::PointCount() const { return FImpl->QtPath.elementCount(); }
bool Path::Contains(PointF APoint) const { return FImpl->QtPath.contains(ToQPointF(APoint)); }

namespace {
QPainterPath StrokeOutline(const QPainterPath& APath, const Pen& APen, double AFlatness) {
  QPen pen = ToQPen(APen);
  QPainterPathStroker stroker(pen);
  // A zero or negative pen width is outlined as 1 unit, and a non-positive flatness falls back to
  // 0.25.
  stroker.setWidth(APen.Width > 0 ? APen.Width : 1.0);
  stroker.setCurveThreshold(AFlatness > 0 ? AFlatness : 0.25);
  return stroker.createStroke(APath);
}

bool IsFinite(const QRectF& R) {
  return std::isfinite(R.x()) && std::isfinite(R.y()) && std::isfinite(R.width()) && std::isfinite(R.height());
}
}  // namespace

RectF Path::GetBounds(const Matrix* AMatrix, const Pen* APen) const {
  if (IsEmpty()) return {};
  QPainterPath path = FImpl->QtPath;
  if (AMatrix) path = ToQTransform(*AMatrix).map(path);
  // With a pen, the control-point rectangle, which can extend beyond the curve itself, is united
  // with the stroke outline's bounds; without a pen, it is replaced by the tighter boundingRect.
  QRectF bounds = path.controlPointRect();
  if (APen) {
    // The stroke outline of the untransformed-width pen in the path's space.
    QPainterPath stroke = StrokeOutline(path, *APen, 0.25);
    bounds = bounds.united(stroke.boundingRect());
  } else {
    bounds = path.boundingRect();
  }
  // NaN or infinite coordinates, from the points or the matrix, give an empty RectF instead of
  // unusable bounds.
  if (!IsFinite(bounds)) return {};
  return FromQRectF(bounds);
}

bool Path::Widen(const Pen& APen, const Matrix* AMatrix, double AFlatness) {
  if (IsEmpty()) return false;
  QPainterPath path = FImpl->QtPath;
  if (AMatrix) path = ToQTransform(*AMatrix).map(path);
  QPainterPath stroke = StrokeOutline(path, APen, AFlatness);
  if (stroke.isEmpty() || !IsFinite(stroke.boundingRect())) return false;
  // The stroker's outline overlaps itself where the stroke crosses; the winding rule keeps those
  // overlaps filled, whereas even-odd would leave holes.
  stroke.setFillRule(Qt::WindingFill);
  FImpl->QtPath = stroke;
  FImpl->FigureOpen = false;
  return true;
}

void Path::Transform(const Matrix& AMatrix) {
  Qt::FillRule rule = FImpl->QtPath.fillRule();
  // FigureOpen is left as it is, so a following segment is joined to the mapped current position.
  FImpl->QtPath = ToQTransform(AMatrix).map(FImpl->QtPath);
  FImpl->QtPath.setFillRule(rule);
}

}  // namespace kw::platform
