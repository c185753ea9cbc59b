#pragma once
// Plain geometry and colour types of the drawing services. No Qt here: the
// engine includes this header.
#include <cstdint>

namespace kw::platform {

// A colour as 0xAARRGGBB (not premultiplied).
using Argb = uint32_t;

constexpr Argb MakeArgb(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
  return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}
constexpr uint8_t AlphaOf(Argb C) { return uint8_t(C >> 24); }
constexpr uint8_t RedOf(Argb C) { return uint8_t(C >> 16); }
constexpr uint8_t GreenOf(Argb C) { return uint8_t(C >> 8); }
constexpr uint8_t BlueOf(Argb C) { return uint8_t(C); }

struct PointF {
  double X = 0;
  double Y = 0;
  friend bool operator==(const PointF&, const PointF&) = default;
};

struct RectF {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  double Left() const { return X; }
  double Top() const { return Y; }
  double Right() const { return X + Width; }
  double Bottom() const { return Y + Height; }
  bool IsEmpty() const { return !(Width > 0) || !(Height > 0); }
  friend bool operator==(const RectF&, const RectF&) = default;
};

// An integer rectangle in device pixels: [X, X + Width) x [Y, Y + Height).
struct Rect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Right() const { return X + Width; }
  int Bottom() const { return Y + Height; }
  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a matrix operation puts the new matrix relative to the current one.
// Prepend: the new matrix acts first (GDI+'s default); Append: it acts last.
enum class MatrixOrder { Prepend, Append };

// An affine matrix in row-vector convention, as in PDF, GDI+ and Qt:
//   x' = M11 x + M21 y + Dx,  y' = M12 x + M22 y + Dy.
// A * B applies A first, then B.
struct Matrix {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

  static Matrix Translation(double ADx, double ADy) { return {1, 0, 0, 1, ADx, ADy}; }
  static Matrix Scaling(double ASx, double ASy) { return {ASx, 0, 0, ASy, 0, 0}; }

  PointF Map(PointF P) const { return {M11 * P.X + M21 * P.Y + Dx, M12 * P.X + M22 * P.Y + Dy}; }
  // Maps a vector (no translation).
  PointF MapVector(PointF P) const { return {M11 * P.X + M21 * P.Y, M12 * P.X + M22 * P.Y}; }
  double Determinant() const { return M11 * M22 - M12 * M21; }
  bool IsIdentity() const { return M11 == 1 && M12 == 0 && M21 == 0 && M22 == 1 && Dx == 0 && Dy == 0; }
  // True when the matrix has no rotation or skew (axis-aligned scaling and translation).
  bool IsAxisAligned() const { return M12 == 0 && M21 == 0; }
  bool IsInvertible() const;
  // The inverse; the identity when the matrix is singular.
  Matrix Inverted() const;

  friend Matrix operator*(const Matrix& A, const Matrix& B) {
    return {A.M11 * B.M11 + A.M12 * B.M21, A.M11 * B.M12 + A.M12 * B.M22,
            A.M21 * B.M11 + A.M22 * B.M21, A.M21 * B.M12 + A.M22 * B.M22,
            A.Dx * B.M11 + A.Dy * B.M21 + B.Dx, A.Dx * B.M12 + A.Dy * B.M22 + B.Dy};
  }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

}  // namespace kw::platform
