#pragma once
// Points, rectangles, matrices and ranges shared by every page-level area.
#include <cstdint>
#include <vector>

namespace kw {

struct TkwPointF {
  float X = 0, Y = 0;
};

// A rectangle in top-down device order.
struct TkwRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool IsEmpty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
};

// Six single-precision elements a..f, or null (never given a value), which is
// not the identity. A point maps to (a*x + c*y + e, b*x + d*y + f).
class TkwPDFTransformationMatrix {
public:
  enum class TkwMatrixOrder { Prepend, Append };

  TkwPDFTransformationMatrix() = default;  // null
  TkwPDFTransformationMatrix(float A, float B, float C, float D, float E, float F)
      : FElements{A, B, C, D, E, F}, FIsNull(false) {}
  static TkwPDFTransformationMatrix Create() { return {1, 0, 0, 1, 0, 0}; }
  static TkwPDFTransformationMatrix CreateRotate(double ADegree);
  static TkwPDFTransformationMatrix CreateScale(float AScaleX, float AScaleY) {
    return {AScaleX, 0, 0, AScaleY, 0, 0};
  }
  static TkwPDFTransformationMatrix CreateTranslate(float AX, float AY) { return {1, 0, 0, 1, AX, AY}; }
  // The matrix that applies AM1 first and then AM2.
  static TkwPDFTransformationMatrix Multiply(const TkwPDFTransformationMatrix& AM1,
                                            const TkwPDFTransformationMatrix& AM2);

  bool IsNull() const { return FIsNull; }
  bool IsIdentity() const;
  bool Equals(const TkwPDFTransformationMatrix& AOther) const;
  bool operator==(const TkwPDFTransformationMatrix& AOther) const { return Equals(AOther); }
  void Reset() { *this = Create(); }
  float A() const { return FElements[0]; }
  float B() const { return FElements[1]; }
  float C() const { return FElements[2]; }
  float D() const { return FElements[3]; }
  float E() const { return FElements[4]; }
  float F() const { return FElements[5]; }
  float operator[](int AIndex) const { return FElements[AIndex]; }

  // Prepend: AOther is applied before this matrix; Append: after it.
  void Multiply(const TkwPDFTransformationMatrix& AOther, TkwMatrixOrder AOrder = TkwMatrixOrder::Prepend);
  // Inverse; a singular matrix throws EkwPDFException.
  TkwPDFTransformationMatrix Invert() const;
  double Determinant() const { return double(FElements[0]) * FElements[3] - double(FElements[2]) * FElements[1]; }

  TkwPointF Transform(TkwPointF APoint) const;
  std::vector<TkwPointF> TransformPoints(const std::vector<TkwPointF>& APoints) const;
  // Maps the four corners and returns their bounding rectangle (top-down order kept as min/max).
  TkwRectF TransformBoundingBox(const TkwRectF& ARect) const;
  TkwRectF Transform(const TkwRectF& ARect) const { return TransformBoundingBox(ARect); }

private:
  float FElements[6] = {0, 0, 0, 0, 0, 0};
  bool FIsNull = true;
};

// A rectangle in PDF orientation: top is the larger y.
struct TkwPDFRectangle {
  float FLeft = 0, FBottom = 0, FRight = 0, FTop = 0;

  TkwPDFRectangle() = default;
  TkwPDFRectangle(float ALeft, float ABottom, float ARight, float ATop)
      : FLeft(ALeft), FBottom(ABottom), FRight(ARight), FTop(ATop) {}
  // Normalized: left and bottom are the smaller coordinates.
  static TkwPDFRectangle FromPoints(TkwPointF AP1, TkwPointF AP2);
  static TkwPDFRectangle Bounds(const std::vector<TkwPointF>& APoints);

  bool IsNull() const { return FLeft == 0 && FBottom == 0 && FRight == 0 && FTop == 0; }
  float Width() const { return FRight - FLeft; }
  float Height() const { return FTop - FBottom; }
  TkwPDFRectangle Intersect(const TkwPDFRectangle& AOther) const;
  TkwPDFRectangle Union(const TkwPDFRectangle& AOther) const;
  bool Equal(const TkwPDFRectangle& AOther, float ADelta) const;
  bool operator==(const TkwPDFRectangle& AOther) const { return Equal(AOther, 0.001f); }
  bool Contains(TkwPointF APoint) const;
  bool Intersects(const TkwPDFRectangle& AOther) const;
  TkwPDFRectangle Shrink(float AAmount) const;
};

struct TkwPDFRange {
  double FMin = 0, FMax = 0;
  bool Contains(double AValue) const { return FMin <= AValue && AValue <= FMax; }
  bool IsSame(const TkwPDFRange& AOther) const { return FMin == AOther.FMin && FMax == AOther.FMax; }
};
using TkwPDFRanges = std::vector<TkwPDFRange>;

}  // namespace kw
