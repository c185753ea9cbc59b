#pragma once
// Private to platform/: the Qt objects behind brushes, pens, paths and regions.
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "platform/graphics/kwBrush.h"
#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

struct Brush::Impl {
  bool IsSolid = true;
  Argb Color = 0xFF000000u;
  WrapMode Wrap = WrapMode::Tile;
  Matrix TextureTransform;
  QBrush QtBrush;
};

QPen ToQPen(const Pen& APen);

}  // namespace kw::platform

#include "platform/graphics/kwPath.h"

namespace kw::platform {

struct Path::Impl {
  QPainterPath QtPath;
  bool FigureOpen = false;
};

}  // namespace kw::platform

#include "platform/graphics/kwRegion.h"

namespace kw::platform {

// A region is a tree: rectangles and paths are leaves; intersections and
// unions are inner nodes. Rectangle-with-rectangle intersections are folded.
struct Region::Node {
  enum class Kind { Empty, Infinite, Rectangle, Shape, And, Or };
  Kind K = Kind::Infinite;
  QRectF Rectangle;
  QPainterPath Shape;
  std::shared_ptr<const Node> A, B;
};

// The region as one path in its own coordinates (Kind::Infinite gives an empty path).
QPainterPath RegionToQPath(const Region::Node& ANode);
// Applies the region to the painter's clip as successive clips in device
// coordinates (the painter's transform is ignored and kept). AFirst: replace
// the painter's clip, otherwise intersect with it.
void ApplyRegionClip(QPainter& APainter, const Region::Node& ANode, bool AFirst);

}  // namespace kw::platform
