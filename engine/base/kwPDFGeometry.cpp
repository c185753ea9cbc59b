/*
 * Implements the matrix and rectangle helpers declared in the geometry header. Matrices use the
 * row-vector convention, so Multiply(M1, M2) applies M1 first, and a null matrix acts as the
 * identity when multiplying in place or transforming a point. Rectangles use an all-zero value as
 * "null": an empty intersection or an empty point list returns it, and Union skips it.
 */
#include "engine/base/kwPDFGeometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/base/kwPDFExceptions.h"

namespace kw {

TkwPDFTransformationMatrix TkwPDFTransformationMatrix::CreateRotate(double ADegree) {
  // A positive angle turns counter-clockwise in y-up space. For 90 degrees c is nearly 0 and s is
  // 1, so (1,0) maps to about (0,1); c is not exactly zero because of float rounding.
  double t = ADegree * M_PI / 180.0;
  float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
  return {c, s, -s, c, 0, 0};
}

TkwPDFTransformationMatrix TkwPDFTransformationMatrix::Multiply(const TkwPDFTransformationMatrix& M1,
                                                               const TkwPDFTransformationMatrix& M2) {
  const float* a = M1.FElements;
  const float* b = M2.FElements;
  // Row-vector product M1·M2: the linear parts combine as 2x2 products, and M1's translation row
  // goes through M2's linear part before M2's own translation is added.
  return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
          a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
          a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

void TkwPDFTransformationMatrix::Multiply(const TkwPDFTransformationMatrix& AOther, TkwMatrixOrder AOrder) {
  // A null matrix stands in as the identity, so the first in-place multiply on a null matrix
  // leaves just AOther.
  TkwPDFTransformationMatrix self = IsNull() ? Create() : *this;
  *this = AOrder == TkwMatrixOrder::Prepend ? Multiply(AOther, self) : Multiply(self, AOther);
}

bool TkwPDFTransformationMatrix::IsIdentity() const {
  return !FIsNull && FElements[0] == 1 && FElements[1] == 0 && FElements[2] == 0 && FElements[3] == 1 &&
         FElements[4] == 0 && FElements[5] == 0;
}

bool TkwPDFTransformationMatrix::Equals(const TkwPDFTransformationMatrix& AOther) const {
  // A null matrix equals only another null matrix, never the identity.
  if (FIsNull || AOther.FIsNull) return FIsNull == AOther.FIsNull;
  return std::equal(std::begin(FElements), std::end(FElements), std::begin(AOther.FElements));
}

TkwPDFTransformationMatrix TkwPDFTransformationMatrix::Invert() const {
  const float* m = FElements;
  double det = Determinant();
  // The determinant is computed in double from the float elements; zero, NaN or infinity throws
  // instead of producing infinite elements.
  if (det == 0 || !std::isfinite(det)) throw EkwPDFException("Matrix is not invertible");
  double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  // The new translation is minus the old one times the inverted linear part. For
  // CreateTranslate(3,4): det is 1, a and d are 1, so e is -3 and f is -4.
  double e = -(m[4] * a + m[5] * c), f = -(m[4] * b + m[5] * d);
  return {float(a), float(b), float(c), float(d), float(e), float(f)};
}

TkwPointF TkwPDFTransformationMatrix::Transform(TkwPointF P) const {
  if (FIsNull) return P;
  const float* m = FElements;
  return {m[0] * P.X + m[2] * P.Y + m[4], m[1] * P.X + m[3] * P.Y + m[5]};
}

std::vector<TkwPointF> TkwPDFTransformationMatrix::TransformPoints(const std::vector<TkwPointF>& APoints) const {
  std::vector<TkwPointF> out;
  out.reserve(APoints.size());
  for (auto p : APoints) out.push_back(Transform(p));
  return out;
}

TkwRectF TkwPDFTransformationMatrix::TransformBoundingBox(const TkwRectF& R) const {
  TkwPointF pts[4] = {Transform(TkwPointF{R.Left, R.Top}), Transform(TkwPointF{R.Right, R.Top}),
                      Transform(TkwPointF{R.Left, R.Bottom}),
                      Transform(TkwPointF{R.Right, R.Bottom})};
  // The box starts at the first mapped corner so that min/max never include the origin; Top takes
  // the smaller y because TkwRectF is top-down.
  TkwRectF out{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
  for (auto& p : pts) {
    out.Left = std::min(out.Left, p.X);
    out.Right = std::max(out.Right, p.X);
    out.Top = std::min(out.Top, p.Y);
    out.Bottom = std::max(out.Bottom, p.Y);
  }
  return out;
}

TkwPDFRectangle TkwPDFRectangle::FromPoints(TkwPointF A, TkwPointF B) {
  return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

TkwPDFRectangle TkwPDFRectangle::Bounds(const std::vector<TkwPointF>& APoints) {
  if (APoints.empty()) return {};
  TkwPDFRectangle r{APoints[0].X, APoints[0].Y, APoints[0].X, APoints[0].Y};
  for (auto& p : APoints) {
    r.FLeft = std::min(r.FLeft, p.X);
    r.FRight = std::max(r.FRight, p.X);
    r.FBottom = std::min(r.FBottom, p.Y);
    r.FTop = std::max(r.FTop, p.Y);
  }
  return r;
}

TkwPDFRectangle TkwPDFRectangle::Intersect(const TkwPDFRectangle& O) const {
  TkwPDFRectangle r{std::max(FLeft, O.FLeft), std::max(FBottom, O.FBottom), std::min(FRight, O.FRight),
                    std::min(FTop, O.FTop)};
  // A disjoint pair yields the null rectangle. Rectangles that only touch still return a
  // zero-width or zero-height result.
  if (r.FLeft > r.FRight || r.FBottom > r.FTop) return {};
  return r;
}

TkwPDFRectangle TkwPDFRectangle::Union(const TkwPDFRectangle& O) const {
  // A null operand counts as absent, so a real rectangle lying exactly at all zeros is also
  // skipped.
  if (IsNull()) return O;
  if (O.IsNull()) return *this;
  return {std::min(FLeft, O.FLeft), std::min(FBottom, O.FBottom), std::max(FRight, O.FRight),
          std::max(FTop, O.FTop)};
}

bool TkwPDFRectangle::Equal(const TkwPDFRectangle& O, float D) const {
  return std::fabs(FLeft - O.FLeft) <= D && std::fabs(FBottom - O.FBottom) <= D &&
         std::fabs(FRight - O.FRight) <= D && std::fabs(FTop - O.FTop) <= D;
}

bool TkwPDFRectangle::Contains(TkwPointF P) const {
  return P.X >= FLeft && P.X <= FRight && P.Y >= FBottom && P.Y <= FTop;
}

bool TkwPDFRectangle::Intersects(const TkwPDFRectangle& O) const {
  return FLeft <= O.FRight && O.FLeft <= FRight && FBottom <= O.FTop && O.FBottom <= FTop;
}

TkwPDFRectangle TkwPDFRectangle::Shrink(float A) const {
  // A rectangle too small to lose AAmount on both sides comes back unchanged. For example, a width
  // of 3 with an amount of 2 needs at least 4, so nothing shrinks.
  if (Width() < 2 * A || Height() < 2 * A) return *this;
  return {FLeft + A, FBottom + A, FRight - A, FTop - A};
}

}  // namespace kw
