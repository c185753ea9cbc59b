#pragma once
// What the zoom text box understands: "150%", "120%%", "150", "33.5" (the
// user's number format, rounded half to even). Anything else gives the
// fallback, the last factor the box accepted.
#include <QString>

namespace kw {

int kwParseZoomText(const QString& AText, int AFallback);

}  // namespace kw
