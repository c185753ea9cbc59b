/*
 * Implements Region as an immutable tree of shared Node objects. The constructors build leaves
 * through MakeRect and MakeShape, which turn degenerate input into Empty. Intersect and Union
 * settle cases involving Empty, Infinite or two rectangles directly; otherwise they add an And or
 * Or node that shares both operands' subtrees. Queries walk the tree recursively: NodeBounds for
 * boxes, NodeContains for points and RegionToQPath for path algebra. ApplyRegionClip turns a tree
 * into painter clips, and Transform rebuilds the tree with mapped leaves.
 */
#include "platform/graphics/kwRegion.h"

#include <cmath>

#include "platform/graphics/kwPath.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/graphics/kwQtPrivateDraw.h"

namespace kw::platform {

using Kind = Region::Node::Kind;

namespace {
// The infinite region is treated as the square from -kHuge to +kHuge on both axes, 2 * kHuge wide.
constexpr double kHuge = 4194304.0;  // bounds of the infinite region

std::shared_ptr<const Region::Node> MakeKind(Kind AKind) {
  auto node = std::make_shared<Region::Node>();
  node->K = AKind;
  return node;
}

std::shared_ptr<const Region::Node> MakeRect(const QRectF& ARect) {
  // normalized() turns negative sizes around, so (10,10,-5,-5) becomes (5,5,5,5); a zero-area or
  // non-finite result becomes Empty.
  QRectF r = ARect.normalized();
  if (r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height())) return MakeKind(Kind::Empty);
  auto node = std::make_shared<Region::Node>();
  node->K = Kind::Rectangle;
  node->Rectangle = r;
  return node;
}

std::shared_ptr<const Region::Node> MakeShape(const QPainterPath& APath) {
  // A path whose bounds have no area, such as a single horizontal line, also becomes Empty.
  if (APath.isEmpty() || APath.boundingRect().isEmpty()) return MakeKind(Kind::Empty);
  auto node = std::make_shared<Region::Node>();
  node->K = Kind::Shape;
  node->Shape = APath;
  return node;
}

// No simplification happens here; callers fold the trivial cases before combining.
std::shared_ptr<const Region::Node> Combine(Kind AKind, std::shared_ptr<const Region::Node> A,
                                            std::shared_ptr<const Region::Node> B) {
  auto node = std::make_shared<Region::Node>();
  node->K = AKind;
  node->A = std::move(A);
  node->B = std::move(B);
  return node;
}

std::shared_ptr<const Region::Node> TransformNode(const std::shared_ptr<const Region::Node>& ANode,
                                                  const QTransform& T) {
  switch (ANode->K) {
    case Kind::Empty:
    case Kind::Infinite:
      return ANode;
    case Kind::Rectangle:
      // Scaling and translation keep rectangles axis-aligned, so mapRect stays exact; a rotation
      // or shear turns the rectangle into a mapped Shape path.
      if (T.type() <= QTransform::TxScale) return MakeRect(T.mapRect(ANode->Rectangle));
      {
        QPainterPath p;
        p.addRect(ANode->Rectangle);
        return MakeShape(T.map(p));
      }
    case Kind::Shape: {
      QPainterPath p = T.map(ANode->Shape);
      // The fill rule is set again explicitly so the mapped shape keeps the inside it had before
      // the transform.
      p.setFillRule(ANode->Shape.fillRule());
      return MakeShape(p);
    }
    case Kind::And:
    case Kind::Or:
      return Combine(ANode->K, TransformNode(ANode->A, T), TransformNode(ANode->B, T));
  }
  return ANode;
}

QRectF NodeBounds(const Region::Node& N) {
  switch (N.K) {
    case Kind::Empty: return {};
    case Kind::Infinite: return QRectF(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge);
    case Kind::Rectangle: return N.Rectangle;
    case Kind::Shape: return N.Shape.boundingRect();
    // This intersection of child boxes can exceed the true area and be non-empty when the region
    // is empty, which is why IsEmpty does not stop at bounds for inner nodes.
    case Kind::And: return NodeBounds(*N.A).intersected(NodeBounds(*N.B));
    case Kind::Or: return NodeBounds(*N.A).united(NodeBounds(*N.B));
  }
  return {};
}

bool NodeContains(const Region::Node& N, const QPointF& P) {
  switch (N.K) {
    case Kind::Empty: return false;
    case Kind::Infinite: return true;
    // QRectF::contains counts the right and bottom edges; the extra tests make them exclusive. For
    // (0,0,10,10), the point (0,5) is inside and (10,5) is outside.
    case Kind::Rectangle: return N.Rectangle.contains(P) && P.x() < N.Rectangle.right() && P.y() < N.Rectangle.bottom();
    case Kind::Shape: return N.Shape.contains(P);
    case Kind::And: return NodeContains(*N.A, P) && NodeContains(*N.B, P);
    case Kind::Or: return NodeContains(*N.A, P) || NodeContains(*N.B, P);
  }
  return false;
}
}  // namespace

QPainterPath RegionToQPath(const Region::Node& N) {
  QPainterPath result;
  switch (N.K) {
    case Kind::Empty:
    case Kind::Infinite:
      break;
    case Kind::Rectangle:
      result.addRect(N.Rectangle);
      break;
    case Kind::Shape:
      result = N.Shape;
      break;
    case Kind::And:
      // An Infinite child converts to an empty path, so intersecting with it would wrongly give
      // nothing; the other side is returned instead.
      if (N.A->K == Kind::Infinite) return RegionToQPath(*N.B);
      if (N.B->K == Kind::Infinite) return RegionToQPath(*N.A);
      result = RegionToQPath(*N.A).intersected(RegionToQPath(*N.B));
      break;
    case Kind::Or:
      result = RegionToQPath(*N.A).united(RegionToQPath(*N.B));
      break;
  }
  return result;
}

void ApplyRegionClip(QPainter& APainter, const Region::Node& N, bool AFirst) {
  // The clip rectangles and paths are in device coordinates. Resetting the transform keeps
  // setClipRect and setClipPath from mapping them, and the saved transform is restored at the end.
  QTransform saved = APainter.transform();
  APainter.resetTransform();
  Qt::ClipOperation op = AFirst ? Qt::ReplaceClip : Qt::IntersectClip;
  switch (N.K) {
    case Kind::Infinite:
      // As the first step, Infinite turns clipping off; as a later step, it narrows nothing.
      if (AFirst) APainter.setClipping(false);
      break;
    case Kind::Empty:
      // A zero-size rectangle clip rejects all drawing.
      APainter.setClipRect(QRectF(0, 0, 0, 0), op);
      break;
    case Kind::Rectangle:
      APainter.setClipRect(N.Rectangle, op);
      break;
    case Kind::Shape:
      APainter.setClipPath(N.Shape, op);
      break;
    case Kind::And:
      // Intersections are applied as successive clips: exact, no path algebra.
      ApplyRegionClip(APainter, *N.A, AFirst);
      // Only the first effective clip replaces the painter's clip. B intersects with A's clip,
      // except when A was Infinite and set nothing, in which case B still has to replace the old
      // clip.
      ApplyRegionClip(APainter, *N.B, AFirst && N.A->K == Kind::Infinite);
      break;
    case Kind::Or:
      // A union cannot be built from successive intersecting clips, so the union path is computed
      // and applied as one clip.
      APainter.setClipPath(RegionToQPath(N), op);
      break;
  }
  APainter.setTransform(saved);
}

Region::Region() : FNode(MakeKind(Kind::Infinite)) {}
Region::Region(const RectF& ARect) : FNode(MakeRect(ToQRectF(ARect))) {}
Region::Region(const Rect& ARect) : FNode(MakeRect(QRectF(ARect.X, ARect.Y, ARect.Width, ARect.Height))) {}
Region::Region(const Path& APath) : FNode(MakeShape(APath.GetImpl().QtPath)) {}
Region Region::Infinite() { return Region(MakeKind(Kind::Infinite)); }
Region Region::Empty() { return Region(MakeKind(Kind::Empty)); }

void Region::Intersect(const Region& AOther) {
  const Node& a = *FNode;
  const Node& b = *AOther.FNode;
  // Intersecting with Infinite, or from Empty, leaves this region as it is; an Empty operand, or
  // an Infinite self, yields the other region.
  if (a.K == Kind::Empty || b.K == Kind::Infinite) return;
  if (b.K == Kind::Empty || a.K == Kind::Infinite) {
    FNode = AOther.FNode;
    return;
  }
  if (a.K == Kind::Rectangle && b.K == Kind::Rectangle) {
    // Two rectangles fold into their intersection; disjoint ones become Empty through MakeRect.
    FNode = MakeRect(a.Rectangle.intersected(b.Rectangle));
    return;
  }
  // Disjoint bounding boxes prove an empty intersection without building a node.
  if (!NodeBounds(a).intersects(NodeBounds(b))) {
    FNode = MakeKind(Kind::Empty);
    return;
  }
  // Both subtrees are shared rather than copied; nodes are never modified after creation.
  FNode = Combine(Kind::And, FNode, AOther.FNode);
}

void Region::Union(const Region& AOther) {
  const Node& a = *FNode;
  const Node& b = *AOther.FNode;
  if (a.K == Kind::Infinite || b.K == Kind::Empty) return;
  if (b.K == Kind::Infinite || a.K == Kind::Empty) {
    FNode = AOther.FNode;
    return;
  }
  if (a.K == Kind::Rectangle && b.K == Kind::Rectangle) {
    // Between two rectangles, containment keeps the larger one; all other pairs, overlapping
    // rectangles included, become an Or node.
    if (a.Rectangle.contains(b.Rectangle)) return;
    if (b.Rectangle.contains(a.Rectangle)) {
      FNode = AOther.FNode;
      return;
    }
  }
  FNode = Combine(Kind::Or, FNode, AOther.FNode);
}

void Region::MakeEmpty() { FNode = MakeKind(Kind::Empty); }
void Region::MakeInfinite() { FNode = MakeKind(Kind::Infinite); }

void Region::Transform(const Matrix& AMatrix) {
  if (AMatrix.IsIdentity()) return;
  FNode = TransformNode(FNode, ToQTransform(AMatrix));
}

bool Region::IsInfinite() const { return FNode->K == Kind::Infinite; }

bool Region::IsEmpty() const {
  switch (FNode->K) {
    case Kind::Empty: return true;
    case Kind::Infinite:
    case Kind::Rectangle: return false;
    case Kind::Shape: return FNode->Shape.isEmpty();
    default: {
      // Empty bounds settle emptiness quickly; otherwise the full intersection or union path is
      // built, which can cost far more than a box test.
      if (NodeBounds(*FNode).isEmpty()) return true;
      QPainterPath p = RegionToQPath(*FNode);
      return p.isEmpty() || p.boundingRect().isEmpty();
    }
  }
}

RectF Region::GetBounds() const { return FromQRectF(NodeBounds(*FNode)); }
bool Region::Contains(PointF APoint) const { return NodeContains(*FNode, ToQPointF(APoint)); }

Path Region::ToPath() const {
  Path result(FillMode::Winding);
  // RegionToQPath gives an empty path for Infinite, so ToPath substitutes the huge square to keep
  // the path covering the region.
  QPainterPath p = FNode->K == Kind::Infinite ? [] {
    QPainterPath huge;
    huge.addRect(QRectF(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge));
    return huge;
  }() : RegionToQPath(*FNode);
  result.GetImpl().QtPath = p;
  return result;
}

}  // namespace kw::platform
