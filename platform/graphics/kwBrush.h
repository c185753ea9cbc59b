#pragma once
// Brushes (solid colour or a tiled texture bitmap with its own transform) and
// pens (a brush with a width, caps, joins and a dash pattern).
#include <memory>
#include <vector>

#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

class Bitmap;

enum class WrapMode { Tile, TileFlipX, TileFlipY, TileFlipXY, Clamp };

// A brush is a cheap value: copies share the immutable brush behind it.
class Brush {
public:
  struct Impl;

  Brush();  // solid opaque black
  static Brush Solid(Argb AColor);
  // A texture brush tiling a copy of ABitmap; ATransform maps the texture's
  // pixel space into world space (it is applied before the world transform).
  static Brush Texture(const Bitmap& ABitmap, const Matrix& ATransform = {}, WrapMode AWrap = WrapMode::Tile);

  bool IsSolid() const;
  Argb Color() const;  // the colour of a solid brush (opaque black for a texture)
  Matrix Transform() const;
  Brush WithTransform(const Matrix& ATransform) const;

  const Impl& GetImpl() const { return *FImpl; }

private:
  explicit Brush(std::shared_ptr<const Impl> AImpl) : FImpl(std::move(AImpl)) {}
  std::shared_ptr<const Impl> FImpl;
};

enum class LineCap { Flat, Square, Round };
enum class DashCap { Flat, Round, Triangle };
// Miter: a bevel beyond the miter limit (PDF's and SVG's rule);
// MiterClipped: the miter is cut off at the limit.
enum class LineJoin { Miter, MiterClipped, Bevel, Round };

struct Pen {
  Brush Fill;
  double Width = 1;  // in world units; 0 draws one-device-pixel (cosmetic) lines
  LineCap StartCap = LineCap::Flat;
  LineCap EndCap = LineCap::Flat;
  DashCap Dashes = DashCap::Flat;
  LineJoin Join = LineJoin::Miter;
  double MiterLimit = 10;
  // Dash and gap lengths in pen widths; empty draws a solid line. An odd
  // count is repeated once to make it even.
  std::vector<double> DashPattern;
  double DashOffset = 0;  // in pen widths

  Pen() = default;
  explicit Pen(Argb AColor, double AWidth = 1) : Fill(Brush::Solid(AColor)), Width(AWidth) {}
  Pen(const Brush& ABrush, double AWidth) : Fill(ABrush), Width(AWidth) {}
};

}  // namespace kw::platform
