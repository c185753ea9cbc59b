#pragma once
// Private to platform/: the Qt objects behind the public drawing types and
// the conversions between them. The engine never includes this header.
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <QBrush>
#include <QPen>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

struct Bitmap::Impl {
  QImage Image;
};

QImage::Format ToQImageFormat(PixelFormat AFormat);
PixelFormat FromQImageFormat(QImage::Format AFormat, bool* AOk = nullptr);

inline QTransform ToQTransform(const Matrix& M) { return QTransform(M.M11, M.M12, M.M21, M.M22, M.Dx, M.Dy); }
inline Matrix FromQTransform(const QTransform& T) { return {T.m11(), T.m12(), T.m21(), T.m22(), T.dx(), T.dy()}; }
inline QPointF ToQPointF(PointF P) { return {P.X, P.Y}; }
inline QRectF ToQRectF(const RectF& R) { return {R.X, R.Y, R.Width, R.Height}; }
inline RectF FromQRectF(const QRectF& R) { return {R.x(), R.y(), R.width(), R.height()}; }
inline QColor ToQColor(Argb C) { return QColor::fromRgba(C); }

// A bitmap that owns (shares) a QImage; used by the imaging services.
Bitmap BitmapFromQImage(QImage AImage);

}  // namespace kw::platform
