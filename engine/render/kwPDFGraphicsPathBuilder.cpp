/*
 * Converts interpreter subpaths into platform paths in device pixels. A fill first tries a
 * single-rectangle case with edges rounded to whole pixels. Otherwise each subpath is handled in
 * one of three ways: it is flattened and polygon-clipped when it reaches far coordinates, rounded
 * vertex by vertex when it is the only subpath and is axis-aligned, or copied with its lines and
 * Béziers as given. Strokes pass the same finiteness and size checks and snap to the pixel grid
 * according to the parity of the line width. Points that are not finite drop a fill subpath and
 * refuse a stroke outright.
 */
#include "engine/render/kwPDFGraphicsPathBuilder.h"

#include <algorithm>
#include <cmath>

namespace kw {
namespace {

using platform::PointF;
using platform::RectF;

bool IsFinitePoint(PointF P) { return std::isfinite(P.X) && std::isfinite(P.Y); }
bool IsHuge(PointF P, double ALimit) { return std::fabs(P.X) > ALimit || std::fabs(P.Y) > ALimit; }
PointF Map(const platform::Matrix& M, TkwPointF P) { return M.Map({P.X, P.Y}); }

// The device points of a subpath, curves flattened into ASteps lines.
std::vector<PointF> Flatten(const TkwPDFSubpath& APath, const platform::Matrix& M, int ASteps) {
  std::vector<PointF> points{Map(M, APath.Start)};
  for (const TkwPDFSubpath::TSegment& s : APath.Segments) {
    PointF p3 = Map(M, s.P3);
    if (s.IsBezier) {
      PointF p0 = points.back(), p1 = Map(M, s.P1), p2 = Map(M, s.P2);
      // Only the interior samples t = i/ASteps are added here, because the endpoint is pushed
      // below. With ASteps 16 a curve gains 15 samples plus its end. With ASteps 1 it becomes the
      // straight chord.
      for (int i = 1; i < ASteps; ++i) {
        double t = double(i) / ASteps, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        points.push_back({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
      }
    }
    points.push_back(p3);
  }
  return points;
}

void AddPolygon(platform::Path& APath, const std::vector<PointF>& APoints) {
  // Fewer than two points make no figure. CloseFigure joins the last point back to the first.
  if (APoints.size() < 2) return;
  APath.StartFigure();
  for (size_t i = 1; i < APoints.size(); ++i) APath.AddLine(APoints[i - 1], APoints[i]);
  APath.CloseFigure();
}

// Liang-Barsky: the part of segment A-B inside R; false when none.
bool ClipSegment(PointF& A, PointF& B, const RectF& R) {
  // For each side, p is the direction component and q is the distance to that side. Example:
  // A(-10,5), B(10,5) against x 0..20, y 0..10 gives t0 = 0.5 and t1 = 1, so A becomes (0,5) and B
  // stays (10,5).
  double t0 = 0, t1 = 1, dx = B.X - A.X, dy = B.Y - A.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {A.X - R.Left(), R.Right() - A.X, A.Y - R.Top(), R.Bottom() - A.Y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to a side lies entirely outside when its start is outside that side (q <
    // 0).
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // A is copied because it is overwritten before B is computed from the original start.
  PointF a = A;
  A = {a.X + t0 * dx, a.Y + t0 * dy};
  B = {a.X + t1 * dx, a.Y + t1 * dy};
  return true;
}

RectF Inflate(const RectF& R, double D) { return {R.X - D, R.Y - D, R.Width + 2 * D, R.Height + 2 * D}; }

}  // namespace

std::vector<PointF> TkwPDFPolygonClipper::Clip(const std::vector<PointF>& APolygon) const {
  std::vector<PointF> current = APolygon, next;
  // Each edge: the test "inside" and the intersection with the edge's line.
  for (int edge = 0; edge < 4 && !current.empty(); ++edge) {
    // Each pass keeps the vertices on the inner side of one edge and inserts a crossing point
    // wherever a polygon edge changes side.
    auto inside = [&](PointF P) {
      switch (edge) {
        case 0: return P.X >= FBounds.Left();
        case 1: return P.X <= FBounds.Right();
        case 2: return P.Y >= FBounds.Top();
        default: return P.Y <= FBounds.Bottom();
      }
    };
    auto cross = [&](PointF A, PointF B) {
      double v = edge == 0 ? FBounds.Left() : edge == 1 ? FBounds.Right() : edge == 2 ? FBounds.Top() : FBounds.Bottom();
      if (edge < 2) {
        // cross is only called when the two ends are on opposite sides, so the divisor here is
        // never zero.
        double t = (v - A.X) / (B.X - A.X);
        return PointF{v, A.Y + t * (B.Y - A.Y)};
      }
      double t = (v - A.Y) / (B.Y - A.Y);
      return PointF{A.X + t * (B.X - A.X), v};
    };
    next.clear();
    for (size_t i = 0; i < current.size(); ++i) {
      PointF a = current[i], b = current[(i + 1) % current.size()];
      bool ina = inside(a), inb = inside(b);
      if (ina) next.push_back(a);
      if (ina != inb) {
        PointF c = cross(a, b);
        // A crossing equal to the previous point is not repeated.
        if (next.empty() || !(next.back() == c)) next.push_back(c);
      }
    }
    std::swap(current, next);
  }
  // Fewer than three vertices enclose no area.
  if (current.size() < 3) current.clear();
  return current;
}

platform::Matrix TkwPDFGraphicsPathBuilder::ToMatrix(const TkwPDFTransformationMatrix& M) {
  return {M.A(), M.B(), M.C(), M.D(), M.E(), M.F()};
}

bool TkwPDFGraphicsPathBuilder::IsAxisAligned(const TkwPDFSubpath& APath, const platform::Matrix& M) {
  // Equality is exact, so a transform that moves a side by any tiny amount makes it count as
  // slanted. A zero-length line passes, and an empty subpath gives true.
  PointF prev = Map(M, APath.Start);
  for (const TkwPDFSubpath::TSegment& s : APath.Segments) {
    if (s.IsBezier) return false;
    PointF p = Map(M, s.P3);
    if (p.X != prev.X && p.Y != prev.Y) return false;
    prev = p;
  }
  return true;
}

bool TkwPDFGraphicsPathBuilder::GetRectangle(const TkwPDFSubpath& APath, const platform::Matrix& M, RectF& ARect) {
  size_t n = APath.Segments.size();
  if (n < 3 || n > 4 || !IsAxisAligned(APath, M)) return false;
  PointF start = Map(M, APath.Start), end = Map(M, APath.End());
  // Three lines must come back by a fourth (closing or implied by filling).
  if (n == 4 && !(start == end)) return false;
  // Example: start (0,0) with lines to (10,0), (10,5) and (0,5). The directions alternate
  // horizontal, vertical, horizontal, giving two turns. The implied closing side is vertical, so
  // the rectangle is {0,0,10,5}.
  double l = start.X, r = start.X, t = start.Y, b = start.Y;
  PointF prev = start;
  int turns = 0;
  bool lastHorizontal = false, first = true;
  for (const TkwPDFSubpath::TSegment& s : APath.Segments) {
    PointF p = Map(M, s.P3);
    // Any zero-length side, or two sides in a row with the same direction, rules out a rectangle.
    if (p == prev) return false;
    bool horizontal = p.Y == prev.Y;
    if (!first && horizontal == lastHorizontal) return false;
    if (!first) ++turns;
    first = false;
    lastHorizontal = horizontal;
    l = std::min(l, p.X), r = std::max(r, p.X), t = std::min(t, p.Y), b = std::max(b, p.Y);
    prev = p;
  }
  if (turns < 2) return false;
  // The fourth side must also be axis-aligned when it is only implied.
  if (n == 3 && end.X != start.X && end.Y != start.Y) return false;
  ARect = {l, t, r - l, b - t};
  // ARect has already been written even when a non-finite edge makes the result false.
  return std::isfinite(l) && std::isfinite(r) && std::isfinite(t) && std::isfinite(b);
}

bool TkwPDFGraphicsPathBuilder::CreateFillPath(const TkwPDFPaths& APaths, const platform::Matrix& M, bool ANonZero,
                                               const RectF& ALimit, TkwPDFFillPath& AResult) {
  AResult = TkwPDFFillPath();
  AResult.Path.SetFillMode(ANonZero ? platform::FillMode::Winding : platform::FillMode::Alternate);
  // The area that matters is widened by 4 pixels on every side, so clipped content never ends
  // exactly at its border.
  RectF limit = Inflate(ALimit, 4);
  RectF rect;
  if (APaths.size() == 1 && GetRectangle(APaths[0], M, rect)) {
    // The crisp rule: edges on whole pixels, at least one pixel each way.
    double l = std::round(rect.Left()), r = std::round(rect.Right());
    double t = std::round(rect.Top()), b = std::round(rect.Bottom());
    if (r <= l) r = l + 1;
    if (b <= t) b = t + 1;
    l = std::max(l, limit.Left()), r = std::min(r, limit.Right());
    t = std::max(t, limit.Top()), b = std::min(b, limit.Bottom());
    if (!(r > l) || !(b > t)) return false;
    AResult.Rectangle = {l, t, r - l, b - t};
    AResult.Path.AddRectangle(AResult.Rectangle);
    AResult.IsCrisp = AResult.IsRectangle = true;
    AResult.Bounds = AResult.Rectangle;
    return true;
  }
  // The crisp rounding applies only to a single axis-aligned subpath. Several subpaths keep their
  // exact coordinates.
  bool crisp = APaths.size() == 1 && IsAxisAligned(APaths[0], M);
  bool any = false;
  for (const TkwPDFSubpath& sub : APaths) {
    if (sub.Segments.empty()) continue;
    bool finite = true, huge = false;
    auto check = [&](TkwPointF P) {
      PointF d = Map(M, P);
      if (!IsFinitePoint(d)) finite = false;
      else if (IsHuge(d, kCoordinateLimit)) huge = true;
    };
    check(sub.Start);
    for (const TkwPDFSubpath::TSegment& s : sub.Segments) {
      if (s.IsBezier) check(s.P1), check(s.P2);
      check(s.P3);
    }
    if (!finite) continue;
    // The far-coordinate check comes before the crisp one, so an axis-aligned subpath that reaches
    // far away is clipped to the limit rather than rounded.
    if (huge) {
      std::vector<PointF> clipped = TkwPDFPolygonClipper(limit).Clip(Flatten(sub, M, 16));
      AddPolygon(AResult.Path, clipped);
      any = any || !clipped.empty();
      continue;
    }
    if (crisp) {
      // An axis-aligned subpath has no curves, so one step just lists its vertices, and each
      // vertex is then rounded to a whole pixel.
      std::vector<PointF> points = Flatten(sub, M, 1);
      for (PointF& p : points) p = {std::round(p.X), std::round(p.Y)};
      AddPolygon(AResult.Path, points);
      AResult.IsCrisp = true;
      any = true;
      continue;
    }
    AResult.Path.StartFigure();
    PointF prev = Map(M, sub.Start);
    for (const TkwPDFSubpath::TSegment& s : sub.Segments) {
      PointF p = Map(M, s.P3);
      if (s.IsBezier) AResult.Path.AddBezier(prev, Map(M, s.P1), Map(M, s.P2), p);
      else AResult.Path.AddLine(prev, p);
      prev = p;
    }
    AResult.Path.CloseFigure();
    any = true;
  }
  // False when every subpath was empty or non-finite, or when clipping left nothing.
  if (!any || AResult.Path.IsEmpty()) return false;
  AResult.Bounds = AResult.Path.GetBounds();
  return true;
}

bool TkwPDFGraphicsPathBuilder::CreateStrokePath(const TkwPDFSubpath& APath, const platform::Matrix& M,
                                                 int ASnapWidth, platform::Path& AResult) {
  if (APath.Segments.empty()) return false;
  auto snap = [&](PointF P) {
    if (ASnapWidth <= 0) return P;
    // An odd width snaps to pixel centres and an even width to pixel edges, so the stroke covers
    // whole pixels. Example: x = 3.7 becomes 3.5 for width 1, so the line covers pixels 3..4. For
    // width 2 it becomes 4, covering 3..5.
    if (ASnapWidth % 2) return PointF{std::floor(P.X) + 0.5, std::floor(P.Y) + 0.5};
    return PointF{std::round(P.X), std::round(P.Y)};
  };
  bool huge = false;
  auto check = [&](TkwPointF P) {
    PointF d = Map(M, P);
    if (!IsFinitePoint(d)) return false;
    huge = huge || IsHuge(d, kCoordinateLimit);
    return true;
  };
  // Unlike a fill, one non-finite point refuses the whole subpath.
  if (!check(APath.Start)) return false;
  for (const TkwPDFSubpath::TSegment& s : APath.Segments)
    if ((s.IsBezier && (!check(s.P1) || !check(s.P2))) || !check(s.P3)) return false;
  if (huge) {
    // Far-away lines: only their parts near the device survive, each on its own.
    RectF limit{-kCoordinateLimit / 10, -kCoordinateLimit / 10, kCoordinateLimit / 5, kCoordinateLimit / 5};
    std::vector<PointF> points = Flatten(APath, M, 16);
    // A closed subpath gets its closing side as one more segment to clip.
    if (APath.Closed) points.push_back(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
      PointF a = points[i - 1], b = points[i];
      if (!ClipSegment(a, b, limit)) continue;
      AResult.StartFigure();
      AResult.AddLine(snap(a), snap(b));
    }
    return !AResult.IsEmpty();
  }
  PointF start = snap(Map(M, APath.Start));
  if (APath.Segments.size() == 1 && !APath.Segments[0].IsBezier) {
    PointF end = snap(Map(M, APath.Segments[0].P3));
    if (end == start) end.X += 1;  // a zero-length line shows as a dot
    AResult.StartFigure();
    AResult.AddLine(start, end);
    return true;
  }
  AResult.StartFigure();
  PointF prev = start;
  for (const TkwPDFSubpath::TSegment& s : APath.Segments) {
    PointF p = snap(Map(M, s.P3));
    if (s.IsBezier) AResult.AddBezier(prev, snap(Map(M, s.P1)), snap(Map(M, s.P2)), p);
    else AResult.AddLine(prev, p);
    prev = p;
  }
  // Only subpaths marked Closed are closed, so an open stroke keeps its own caps.
  if (APath.Closed) AResult.CloseFigure();
  return true;
}

}  // namespace kw
