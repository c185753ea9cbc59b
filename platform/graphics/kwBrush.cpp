/*
 * Builds brushes as shared, never-changed Impl records that hold both the source values and a
 * ready Qt brush, and turns a Pen into a QPen. Brushes are made only through Solid and Texture.
 * WithTransform derives new brushes by copying the record rather than editing it, so every copy of
 * a Brush keeps seeing the same state.
 */
#include "platform/graphics/kwBrush.h"

#include <cmath>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/graphics/kwQtPrivateDraw.h"

namespace kw::platform {

Brush::Brush() : Brush(Solid(0xFF000000u)) {}

Brush Brush::Solid(Argb AColor) {
  auto impl = std::make_shared<Impl>();
  impl->Color = AColor;
  impl->QtBrush = QBrush(ToQColor(AColor));
  return Brush(std::move(impl));
}

Brush Brush::Texture(const Bitmap& ABitmap, const Matrix& ATransform, WrapMode AWrap) {
  if (ABitmap.IsNull()) throw GraphicsError("Texture brush: null bitmap");
  auto impl = std::make_shared<Impl>();
  impl->IsSolid = false;
  impl->Wrap = AWrap;
  impl->TextureTransform = ATransform;
  // A deep copy: the brush must not depend on a caller's buffer.
  QImage texture = ABitmap.GetImpl().Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // When the bitmap is already premultiplied ARGB32, the conversion can share its pixels; equal
  // pointers reveal that, and copy() gives the brush its own buffer.
  if (texture.constBits() == ABitmap.GetImpl().Image.constBits()) texture = texture.copy();
  impl->QtBrush = QBrush(texture);
  impl->QtBrush.setTransform(ToQTransform(ATransform));
  return Brush(std::move(impl));
}

bool Brush::IsSolid() const { return FImpl->IsSolid; }
Argb Brush::Color() const { return FImpl->IsSolid ? FImpl->Color : 0xFF000000u; }
Matrix Brush::Transform() const { return FImpl->TextureTransform; }

Brush Brush::WithTransform(const Matrix& ATransform) const {
  // Copies the whole record, solid or texture, so the original brush keeps its old transform.
  auto impl = std::make_shared<Impl>(*FImpl);
  impl->TextureTransform = ATransform;
  impl->QtBrush.setTransform(ToQTransform(ATransform));
  return Brush(std::move(impl));
}

QPen ToQPen(const Pen& APen) {
  QPen pen(APen.Fill.GetImpl().QtBrush, APen.Width);
  // One cap for both ends: Qt has no separate start and end caps.
  switch (APen.StartCap) {
    case LineCap::Flat: pen.setCapStyle(Qt::FlatCap); break;
    case LineCap::Square: pen.setCapStyle(Qt::SquareCap); break;
    case LineCap::Round: pen.setCapStyle(Qt::RoundCap); break;
  }
  switch (APen.Join) {
    case LineJoin::Miter: pen.setJoinStyle(Qt::SvgMiterJoin); break;
    case LineJoin::MiterClipped: pen.setJoinStyle(Qt::MiterJoin); break;
    case LineJoin::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case LineJoin::Round: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  pen.setMiterLimit(APen.MiterLimit);
  // Worked example: {3} becomes {3, 3}; {2, -1, 4} becomes {2, -1, 4, 2, -1, 4} and then {2, 0, 4,
  // 2, 0, 4}.
  if (!APen.DashPattern.empty()) {
    QList<qreal> pattern(APen.DashPattern.begin(), APen.DashPattern.end());
    if (pattern.size() % 2 == 1) pattern.append(pattern);
    bool usable = false;
    for (qreal& v : pattern) {
      // Negative, zero, NaN and infinite lengths become 0 so Qt never sees them.
      if (!(v > 0) || !std::isfinite(v)) v = 0;
      if (v > 0) usable = true;
    }
    // A pattern with no positive length is dropped, which leaves the pen solid.
    if (usable) {
      pen.setDashPattern(pattern);
      pen.setDashOffset(APen.DashOffset);
    }
  }
  return pen;
}

}  // namespace kw::platform
