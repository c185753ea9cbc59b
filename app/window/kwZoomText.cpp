#include "app/window/kwZoomText.h"

#include <climits>
#include <cmath>

#include <QLocale>

namespace kw {

int kwParseZoomText(const QString& AText, int AFallback) {
  QString text = AText;
  while (text.endsWith('%')) text.chop(1);
  bool ok = false;
  int value = text.toInt(&ok, 10);
  if (ok) return value;
  double number = QLocale().toDouble(text, &ok);
  // A number too large for a factor is not a zoom the user can mean; it
  // would only overflow on the way to the viewer, which clamps anyway.
  if (!ok || !std::isfinite(number) || std::fabs(number) > double(INT_MAX)) return AFallback;
  // Halves go to the even neighbour (32.5 gives 32, 33.5 gives 34).
  double floor = std::floor(number);
  double rest = number - floor;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0)) floor += 1;
  return int(floor);
}

}  // namespace kw
