#pragma once
// Regions: areas built from rectangles and paths with exact intersection and
// union, used as clips. A region is a cheap immutable value.
#include <memory>

#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

class Path;

class Region {
public:
  struct Node;

  Region();  // the infinite region (no clipping)
  explicit Region(const RectF& ARect);
  explicit Region(const Rect& ARect);
  // The inside of APath under its fill mode.
  explicit Region(const Path& APath);
  static Region Infinite();
  static Region Empty();

  void Intersect(const Region& AOther);
  void Union(const Region& AOther);
  void MakeEmpty();
  void MakeInfinite();
  void Transform(const Matrix& AMatrix);

  bool IsInfinite() const;
  // True when the region covers no area.
  bool IsEmpty() const;
  // The bounding box; a huge box for the infinite region.
  RectF GetBounds() const;
  // True when APoint lies inside the region.
  bool Contains(PointF APoint) const;
  // The region as one path (winding fill); empty for an empty region.
  Path ToPath() const;

  const std::shared_ptr<const Node>& GetNode() const { return FNode; }

private:
  explicit Region(std::shared_ptr<const Node> ANode) : FNode(std::move(ANode)) {}
  std::shared_ptr<const Node> FNode;
};

}  // namespace kw::platform
