#include "app/viewer/kwPDFViewerTypes.h"

#include <algorithm>
#include <cmath>

namespace kw {

TkwPDFRotationAngle kwRotateViewAngle(TkwPDFRotationAngle AAngle, int ADelta) {
  int angle = kwRotationAngleToDegrees(AAngle) + ADelta;
  while (angle > 270) angle -= 360;
  while (angle < -270) angle += 360;
  switch (angle) {
    case 90: case -270: return TkwPDFRotationAngle::raPlus90;
    case 180: case -180: return TkwPDFRotationAngle::ra180;
    case 270: case -90: return TkwPDFRotationAngle::raMinus90;
    default: return TkwPDFRotationAngle::ra0;
  }
}

bool kwSameRenderFactor(double A, double B) {
  double smaller = std::min(std::fabs(A), std::fabs(B));
  return std::fabs(A - B) <= std::max(0.0001, 0.0001 * smaller);
}

int kwAnchoredScrollOffset(int AOldOffset, int AAnchor, double APrevZoom, double ANewZoom) {
  if (APrevZoom <= 0) return AOldOffset;
  double v = (double(AOldOffset) + AAnchor) * ANewZoom / APrevZoom - AAnchor + 0.5;
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -1e9, 1e9);
  return int(std::nearbyint(v));  // the default rounding mode sends halves to even
}

}  // namespace kw
