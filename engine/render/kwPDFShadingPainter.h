#pragma once
// Paints shadings into bitmaps: every pixel centre of the target rectangle
// is mapped back into shading space and given the shading's colour there
// (function-based, axial, radial), or the shading's triangles and patches
// are rasterized with their colours interpolated (meshes). Pixels the
// shading does not reach stay transparent (or take the Background).
#include <functional>

#include "engine/content/kwPDFShading.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGeometry.h"

namespace kw {

class TkwPDFMeshShading;

class TkwPDFShadingPainter {
public:
  // Function-based shadings are evaluated at most this many times; larger
  // areas are sampled in square blocks.
  static constexpr size_t kMaxFunctionSamples = size_t(1) << 18;

  // A premultiplied ARGB bitmap of ARect's size (device pixels): AShading
  // painted with AToDevice mapping shading space onto the device, clipped to
  // its BBox. With ABackground, pixels inside the BBox the shading does not
  // reach take its Background colour (shading patterns). A null bitmap when
  // the shading paints nothing there; ACanceled is asked between rows.
  static platform::Bitmap CreateBitmap(const TkwPDFCustomShading& AShading, const platform::Matrix& AToDevice,
                                       const platform::Rect& ARect, bool ABackground,
                                       const std::function<bool()>& ACanceled = {});

  // Colours of a one-parameter shading sampled over [T0, T1].
  struct TColorTable {
    std::vector<uint32_t> Colors;
    double T0 = 0, T1 = 1, Scale = 0;
    uint32_t At(double AT) const;
  };
  static TColorTable CreateColorTable(const TkwPDFCustomShading& AShading, double AT0, double AT1, size_t ACount);
  static uint32_t ToPixel(const TkwPDFARGBColor& AColor);
};

// Rasterizes mesh shadings (triangles and patches, Gouraud-shaded).
class TkwPDFMeshShadingPainter {
public:
  static bool Paint(const TkwPDFMeshShading& AShading, const platform::Matrix& AToDevice, platform::Bitmap& ATarget,
                    const platform::Rect& ARect, const std::function<bool()>& ACanceled);
};

}  // namespace kw
