#pragma once
// A graphics object: draws paths, images and text onto a bitmap (or, through
// kwGraphicsQt.h, onto a printer) within a limiting rectangle, under a world
// transform and a clip region.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/graphics/kwBrush.h"
#include "platform/graphics/kwGeometry.h"
#include "platform/graphics/kwRegion.h"

namespace kw::platform {

class Bitmap;
class Font;
class Path;

enum class SmoothingMode { None, AntiAlias };
// Where device pixels sit: Half (and HighQuality) puts pixel (0, 0) over the
// square [0, 1) x [0, 1); None puts its centre at (0, 0).
enum class PixelOffsetMode { None, Half, HighQuality };
enum class InterpolationMode { NearestNeighbor, Bilinear, HighQualityBicubic };
enum class CombineMode { Replace, Intersect, Union };
// How drawn pixels combine with the target: SourceOver is ordinary alpha
// blending; the others are the separable blend modes of the W3C compositing
// model (on an opaque target: the result colour B(backdrop, source)).
// Source replaces the target where the drawing covers it (by coverage at
// antialiased edges).
enum class CompositionMode {
  SourceOver, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight,
  Difference, Exclusion, Source
};

// How an image is drawn: its alpha scaled by AlphaScale (a colour matrix
// whose only non-identity entry is the alpha scale), and its edges wrapped.
struct ImageAttributes {
  double AlphaScale = 1;
  WrapMode Wrap = WrapMode::TileFlipXY;
};

// Text to draw: Codes are glyph indices of the font (GlyphIndices true) or
// UTF-16 code units (mapped through the font's own character map, no
// shaping). Positions[i] is the x position of glyph i on the baseline in em
// units of glyph space (x right, y down, baseline at y = 0, one em = one unit);
// the world transform maps glyph space to the device.
struct GlyphRun {
  std::span<const uint16_t> Codes;
  std::span<const double> Positions;
  // Vertical offsets of the glyphs (same units); none: all on the baseline.
  std::span<const double> YPositions;
  // Horizontal scale of each glyph about its origin (a substitute narrowed
  // to the widths of the font it stands in for); none: all 1.
  std::span<const double> XScales;
  bool GlyphIndices = true;
  Argb Color = 0xFF000000u;
  bool Antialias = true;
};

class Graphics {
public:
  struct Impl;

  // Draws onto ATarget (any format but the indexed ones; PArgb32 is fastest),
  // limited to ALimit (the whole bitmap when omitted). The bitmap must outlive
  // the graphics. Throws GraphicsError when the bitmap cannot be painted.
  explicit Graphics(Bitmap& ATarget);
  Graphics(Bitmap& ATarget, const Rect& ALimit);
  explicit Graphics(std::unique_ptr<Impl> AImpl);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  Rect Limit() const;

  void SetSmoothingMode(SmoothingMode AMode);
  SmoothingMode GetSmoothingMode() const;
  void SetPixelOffsetMode(PixelOffsetMode AMode);
  PixelOffsetMode GetPixelOffsetMode() const;
  void SetInterpolationMode(InterpolationMode AMode);
  InterpolationMode GetInterpolationMode() const;
  void SetCompositionMode(CompositionMode AMode);
  CompositionMode GetCompositionMode() const;

  // World transform: world coordinates to device pixels.
  Matrix GetTransform() const;
  void SetTransform(const Matrix& AMatrix);
  void ResetTransform();
  void MultiplyTransform(const Matrix& AMatrix, MatrixOrder AOrder = MatrixOrder::Prepend);
  void TranslateTransform(double ADx, double ADy, MatrixOrder AOrder = MatrixOrder::Prepend);
  void ScaleTransform(double ASx, double ASy, MatrixOrder AOrder = MatrixOrder::Prepend);

  // Saves the transform, clip and modes; Restore(state) returns to them and
  // drops every state saved after.
  int Save();
  void Restore(int AState);

  // The clip in world coordinates (initially the limiting rectangle).
  Region GetClip() const;
  // Sets the clip from a region in world coordinates. Drawing is always also
  // limited to the limiting rectangle.
  void SetClip(const Region& ARegion, CombineMode AMode = CombineMode::Replace);
  void SetClip(const RectF& ARect, CombineMode AMode = CombineMode::Replace);
  void ResetClip();

  void FillPath(const Brush& ABrush, const Path& APath);
  void FillRectangle(const Brush& ABrush, const RectF& ARect);
  void DrawPath(const Pen& APen, const Path& APath);

  // Draws ASource (or its part ASourceRect, in source pixels) so that its
  // top-left, top-right and bottom-left corners land on ADestination[0..2]
  // (world coordinates).
  void DrawImage(const Bitmap& AImage, const PointF (&ADestination)[3],
                 const std::optional<RectF>& ASourceRect = std::nullopt,
                 const ImageAttributes* AAttributes = nullptr);
  // Draws AImage unscaled with its top-left corner at (AX, AY) in world coordinates.
  void DrawImage(const Bitmap& AImage, int AX, int AY);

  // Draws text with AFont under the world transform and the clip.
  void DrawGlyphs(const Font& AFont, const GlyphRun& ARun);

  // Sets every pixel inside the clip and the limit to AColor (no blending).
  void Clear(Argb AColor);
  // A copy of the device pixels of ARect (device coordinates) as a PArgb32
  // bitmap; parts outside the target are transparent. A printer gives a
  // transparent bitmap.
  Bitmap CopyArea(const Rect& ARect) const;
  // Completes pending drawing.
  void Flush();

  Impl& GetImpl() const { return *FImpl; }

private:
  std::unique_ptr<Impl> FImpl;
};

}  // namespace kw::platform
