#include "platform/graphics/kwGeometry.h"

#include <cmath>

namespace kw::platform {

bool Matrix::IsInvertible() const {
  double d = Determinant();
  return std::isfinite(d) && d != 0;
}

Matrix Matrix::Inverted() const {
  double d = Determinant();
  if (!std::isfinite(d) || d == 0) return {};
  // The 2x2 part inverts by the adjugate over d, and the translation is -D times it. Example: {2,
  // 0, 0, 4, 10, 20} gives {0.5, 0, 0, 0.25, -5, -5}.
  double i11 = M22 / d, i12 = -M12 / d, i21 = -M21 / d, i22 = M11 / d;
  return {i11, i12, i21, i22, -(Dx * i11 + Dy * i21), -(Dx * i12 + Dy * i22)};
}

}  // namespace kw::platform
