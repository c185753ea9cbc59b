/*
 * Gives a canvas over a caller-owned bitmap: each graphics object paints that bitmap, and its
 * bounds are the full pixel size.
 */
#include "platform/graphics/kwCanvas.h"

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphics.h"

namespace kw::platform {

std::unique_ptr<Graphics> BitmapCanvas::CreateGraphics(const Rect& ALimit) {
  return std::make_unique<Graphics>(FBitmap, ALimit);
}

Rect BitmapCanvas::Bounds() const { return {0, 0, FBitmap.Width(), FBitmap.Height()}; }

}  // namespace kw::platform
