#pragma once
// Paths: figures of lines and cubic Béziers, rectangles, a fill mode; bounds
// with a pen, widening, transformation.
#include <memory>

#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

struct Pen;

// Alternate: even-odd rule; Winding: nonzero rule.
enum class FillMode { Alternate, Winding };

// A path is a value: copies are independent (and cheap until changed).
class Path {
public:
  struct Impl;

  explicit Path(FillMode AFillMode = FillMode::Alternate);
  ~Path();
  Path(const Path&);
  Path& operator=(const Path&);
  Path(Path&&) noexcept;
  Path& operator=(Path&&) noexcept;

  // The next segment starts a new figure (the current one stays open).
  void StartFigure();
  // Closes the current figure with a line back to its first point.
  void CloseFigure();
  // Adds a line to the current figure. When the figure is open and its last
  // point differs from AFrom, a connecting line is added first; when no figure
  // is open, a new one starts at AFrom.
  void AddLine(PointF AFrom, PointF ATo);
  // Adds a cubic Bézier, joined to the figure as AddLine does.
  void AddBezier(PointF AFrom, PointF AControl1, PointF AControl2, PointF ATo);
  // Adds a closed rectangle figure (clockwise in device space: top-left, top-right, bottom-right, bottom-left).
  void AddRectangle(const RectF& ARect);
  // Appends the figures of another path (its fill mode is ignored).
  void AddPath(const Path& APath);

  FillMode GetFillMode() const;
  void SetFillMode(FillMode AMode);

  bool IsEmpty() const;
  int PointCount() const;
  // True when APoint is inside the path under its fill mode.
  bool Contains(PointF APoint) const;

  // Bounds of the path after AMatrix (when given), grown by what APen (when
  // given) paints outside it. An empty RectF when the path is empty or the
  // bounds are not finite.
  RectF GetBounds(const Matrix* AMatrix = nullptr, const Pen* APen = nullptr) const;
  // Replaces the path by the outline of its stroke with APen (after AMatrix
  // when given), curves flattened to AFlatness. The result fills with the
  // Winding rule. Returns false (path unchanged) when nothing can be widened.
  bool Widen(const Pen& APen, const Matrix* AMatrix = nullptr, double AFlatness = 0.25);
  void Transform(const Matrix& AMatrix);

  Impl& GetImpl() const { return *FImpl; }

private:
  std::unique_ptr<Impl> FImpl;
};

}  // namespace kw::platform
