#pragma once
// Turns the interpreter's subpaths into device paths of the platform's
// drawing layer: fill paths (with the crisp axis-aligned rule), stroke paths
// snapped to the pixel grid, clip regions, and the polygon clipper that keeps
// absurd coordinates away from the rasterizer.
#include <vector>

#include "engine/render/kwPDFCustomCommandInterpreter.h"
#include "platform/graphics/kwGeometry.h"
#include "platform/graphics/kwPath.h"

namespace kw {

// Clips polygons against an axis-aligned rectangle (Sutherland-Hodgman,
// edge by edge: left, right, top, bottom).
class TkwPDFPolygonClipper {
public:
  explicit TkwPDFPolygonClipper(const platform::RectF& ABounds) : FBounds(ABounds) {}
  // The part of the closed polygon inside the bounds (empty when none).
  std::vector<platform::PointF> Clip(const std::vector<platform::PointF>& APolygon) const;

private:
  platform::RectF FBounds;
};

// A fill path in device pixels.
struct TkwPDFFillPath {
  platform::Path Path{platform::FillMode::Winding};
  // The whole path is one axis-aligned polygon snapped to whole pixels (the
  // crisp rule); a rectangle among them is at least one pixel in each direction.
  bool IsCrisp = false;
  bool IsRectangle = false;
  platform::RectF Rectangle;  // the snapped rectangle when IsRectangle
  platform::RectF Bounds;     // device bounds of the path
};

class TkwPDFGraphicsPathBuilder {
public:
  static platform::Matrix ToMatrix(const TkwPDFTransformationMatrix& AMatrix);
  // Device coordinates beyond this are clipped to the limit before drawing.
  static constexpr double kCoordinateLimit = 1e6;

  // Builds the fill path of APaths under AMatrix (user space to device pixels).
  // ALimit is the device area that matters (coordinates far beyond it are
  // clipped to it). False when nothing can be filled (no finite subpath).
  static bool CreateFillPath(const TkwPDFPaths& APaths, const platform::Matrix& AMatrix, bool ANonZero,
                             const platform::RectF& ALimit, TkwPDFFillPath& AResult);
  // Builds one subpath in device pixels for stroking. ASnapWidth > 0 snaps
  // every coordinate so that a line of that many whole pixels covers whole
  // pixels (used when every segment is horizontal or vertical). A single line
  // whose device ends coincide is lengthened by one pixel along x (so a dot stays
  // visible). False when the subpath has a non-finite or absurd coordinate.
  static bool CreateStrokePath(const TkwPDFSubpath& APath, const platform::Matrix& AMatrix, int ASnapWidth,
                               platform::Path& AResult);
  // True when every segment of the subpath is a line that is horizontal or
  // vertical under AMatrix (exactly, after the transform).
  static bool IsAxisAligned(const TkwPDFSubpath& APath, const platform::Matrix& AMatrix);
  // A subpath that is a rectangle (4 axis-aligned lines, closed or back at
  // its start) gives its device rectangle.
  static bool GetRectangle(const TkwPDFSubpath& APath, const platform::Matrix& AMatrix, platform::RectF& ARect);
};

}  // namespace kw
