#include "engine/render/kwPDFShadingPainter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/content/kwPDFMeshShading.h"
#include "engine/render/kwPDFGraphicsPathBuilder.h"

namespace kw {
namespace {

using platform::Matrix;
using platform::PointF;

bool IsFiniteMatrix(const Matrix& M) {
  return std::isfinite(M.M11) && std::isfinite(M.M12) && std::isfinite(M.M21) && std::isfinite(M.M22) &&
         std::isfinite(M.Dx) && std::isfinite(M.Dy);
}

struct TBox {
  double Left, Bottom, Right, Top;
  bool Contains(double X, double Y) const { return X >= Left && X <= Right && Y >= Bottom && Y <= Top; }
};

std::optional<TBox> BoxOf(const TkwPDFRectangle& R) {
  if (R.IsNull()) return std::nullopt;
  return TBox{std::min(R.FLeft, R.FRight), std::min(R.FBottom, R.FTop), std::max(R.FLeft, R.FRight),
              std::max(R.FBottom, R.FTop)};
}

// Calls AColor(x, y, pixel) for the shading-space point under every pixel centre of
// ARect inside the box; a pixel it declines takes ABackground when there is one.
template <class F>
bool Walk(platform::Bitmap& ABitmap, const platform::Rect& ARect, const Matrix& AInverse, const std::optional<TBox>& ABox,
          const std::optional<uint32_t>& ABackground, const std::function<bool()>& ACanceled, F&& AColor) {
  bool painted = false;
  for (int y = 0; y < ARect.Height; ++y) {
    if (ACanceled && (y & 15) == 0 && ACanceled()) return false;
    auto* row = reinterpret_cast<uint32_t*>(ABitmap.ScanLine(y));
    PointF s = AInverse.Map({ARect.X + 0.5, ARect.Y + y + 0.5});
    for (int x = 0; x < ARect.Width; ++x, s.X += AInverse.M11, s.Y += AInverse.M12) {
      if (ABox && !ABox->Contains(s.X, s.Y)) continue;
      uint32_t pixel;
      if (AColor(s.X, s.Y, pixel)) row[x] = pixel;
      else if (ABackground) row[x] = *ABackground;
      else continue;
      painted = true;
    }
  }
  return painted;
}

}  // namespace

uint32_t TkwPDFShadingPainter::ToPixel(const TkwPDFARGBColor& C) {
  return platform::MakeArgb(255, kwUnitToByte(C.FRed), kwUnitToByte(C.FGreen), kwUnitToByte(C.FBlue));
}

uint32_t TkwPDFShadingPainter::TColorTable::At(double AT) const {
  double i = (AT - T0) * Scale;
  if (!(i > 0)) return Colors.front();
  size_t index = size_t(i + 0.5);
  return index < Colors.size() ? Colors[index] : Colors.back();
}

TkwPDFShadingPainter::TColorTable TkwPDFShadingPainter::CreateColorTable(const TkwPDFCustomShading& AShading,
                                                                         double AT0, double AT1, size_t ACount) {
  TColorTable table;
  ACount = std::max<size_t>(2, ACount);
  table.T0 = AT0;
  table.T1 = AT1;
  table.Scale = AT1 != AT0 && std::isfinite(AT1 - AT0) ? double(ACount - 1) / (AT1 - AT0) : 0;
  if (table.Scale == 0) ACount = 1;
  table.Colors.resize(ACount);
  for (size_t i = 0; i < ACount; ++i) {
    double t = ACount == 1 ? AT0 : AT0 + (AT1 - AT0) * double(i) / double(ACount - 1);
    table.Colors[i] = ToPixel(AShading.TransformFunction(std::span<const double>(&t, 1)));
  }
  return table;
}

platform::Bitmap TkwPDFShadingPainter::CreateBitmap(const TkwPDFCustomShading& AShading, const Matrix& AToDevice,
                                                    const platform::Rect& ARect, bool ABackground,
                                                    const std::function<bool()>& ACanceled) {
  if (ARect.IsEmpty() || !AShading.ColorSpace() || !IsFiniteMatrix(AToDevice) || !AToDevice.IsInvertible()) return {};
  Matrix inverse = AToDevice.Inverted();
  if (!IsFiniteMatrix(inverse)) return {};
  std::optional<TBox> box = BoxOf(AShading.BoundingBox());
  std::optional<uint32_t> background;
  if (ABackground && !AShading.BackgroundColor().IsNull())
    background = ToPixel(AShading.ColorSpace()->ToARGB(AShading.BackgroundColor().Components()));
  platform::Bitmap bitmap = platform::Bitmap::Create(ARect.Width, ARect.Height, platform::PixelFormat::PArgb32);
  bool painted = false;

  if (auto* axial = dynamic_cast<const TkwPDFAxialShading*>(&AShading)) {
    // Plain copies, not structured bindings: the lambdas below capture them.
    const double x0 = axial->Bounds()[0], y0 = axial->Bounds()[1], x1 = axial->Bounds()[2], y1 = axial->Bounds()[3];
    double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    // An axis of no length defines no colour anywhere.
    if (!(length2 > 0) || !std::isfinite(length2)) return {};
    PointF axis = AToDevice.MapVector({dx, dy});
    double device = std::hypot(axis.X, axis.Y);
    TkwPDFRange domain = axial->Domain();
    TColorTable table = CreateColorTable(AShading, domain.FMin, domain.FMax,
                                         size_t(std::clamp(std::isfinite(device) ? device + 1 : 1024.0, 2.0, 1024.0)));
    bool extend0 = axial->ExtendStart(), extend1 = axial->ExtendEnd();
    painted = Walk(bitmap, ARect, inverse, box, background, ACanceled, [&](double X, double Y, uint32_t& APixel) {
      double s = ((X - x0) * dx + (Y - y0) * dy) / length2;
      if (s < 0) {
        if (!extend0) return false;
        s = 0;
      } else if (s > 1) {
        if (!extend1) return false;
        s = 1;
      }
      APixel = table.At(domain.FMin + s * (domain.FMax - domain.FMin));
      return true;
    });
  } else if (auto* radial = dynamic_cast<const TkwPDFRadialShading*>(&AShading)) {
    const double x0 = radial->Bounds()[0], y0 = radial->Bounds()[1], x1 = radial->Bounds()[2],
                 y1 = radial->Bounds()[3];
    const double r0 = radial->Radius()[0], r1 = radial->Radius()[1];
    // Two circles of no size define no colour anywhere.
    if (r0 == 0 && r1 == 0) return {};
    TkwPDFRange domain = radial->Domain();
    TColorTable table = CreateColorTable(AShading, domain.FMin, domain.FMax, 1024);
    bool extend0 = radial->ExtendStart(), extend1 = radial->ExtendEnd();
    double cdx = x1 - x0, cdy = y1 - y0, dr = r1 - r0;
    double a = cdx * cdx + cdy * cdy - dr * dr;
    // The largest s with r(s) >= 0 whose circle passes through the point, within the extended range.
    auto accept = [&](double s) {
      if (!std::isfinite(s) || r0 + s * dr < 0) return false;
      return (s >= 0 || extend0) && (s <= 1 || extend1);
    };
    painted = Walk(bitmap, ARect, inverse, box, background, ACanceled, [&](double X, double Y, uint32_t& APixel) {
      double px = X - x0, py = Y - y0;
      double b = px * cdx + py * cdy + r0 * dr;
      double c = px * px + py * py - r0 * r0;
      double s;
      if (std::fabs(a) < 1e-12 * (1 + cdx * cdx + cdy * cdy + dr * dr)) {
        if (b == 0) return false;
        s = c / (2 * b);
        if (!accept(s)) return false;
      } else {
        double disc = b * b - a * c;
        if (disc < 0) return false;
        double root = std::sqrt(disc);
        double hi = (b + root) / a, lo = (b - root) / a;
        if (hi < lo) std::swap(hi, lo);
        if (accept(hi)) s = hi;
        else if (accept(lo)) s = lo;
        else return false;
      }
      s = std::clamp(s, 0.0, 1.0);
      APixel = table.At(domain.FMin + s * (domain.FMax - domain.FMin));
      return true;
    });
  } else if (auto* function = dynamic_cast<const TkwPDFFunctionBasedShading*>(&AShading)) {
    Matrix toShading = TkwPDFGraphicsPathBuilder::ToMatrix(function->Matrix());
    if (!toShading.IsInvertible()) return {};
    Matrix toDomain = inverse * toShading.Inverted();
    if (!IsFiniteMatrix(toDomain)) return {};
    auto [u0, u1, v0, v1] = function->Domain();
    TBox domain{std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1)};
    // Large areas are evaluated once per square block of pixels.
    size_t area = size_t(ARect.Width) * size_t(ARect.Height);
    int block = area > kMaxFunctionSamples ? int(std::ceil(std::sqrt(double(area) / double(kMaxFunctionSamples)))) : 1;
    for (int by = 0; by < ARect.Height; by += block) {
      if (ACanceled && ACanceled()) return {};
      for (int bx = 0; bx < ARect.Width; bx += block) {
        double cx = ARect.X + bx + std::min(block, ARect.Width - bx) * 0.5;
        double cy = ARect.Y + by + std::min(block, ARect.Height - by) * 0.5;
        PointF s = inverse.Map({cx, cy});
        if (box && !box->Contains(s.X, s.Y)) continue;
        PointF d = toDomain.Map({cx, cy});
        uint32_t pixel;
        if (domain.Contains(d.X, d.Y)) {
          double arguments[2] = {d.X, d.Y};
          pixel = ToPixel(AShading.TransformFunction(arguments));
        } else if (background) {
          pixel = *background;
        } else {
          continue;
        }
        for (int y = by; y < std::min(by + block, ARect.Height); ++y) {
          auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
          std::fill(row + bx, row + std::min(bx + block, ARect.Width), pixel);
        }
        painted = true;
      }
    }
  } else if (auto* mesh = dynamic_cast<const TkwPDFMeshShading*>(&AShading)) {
    painted = TkwPDFMeshShadingPainter::Paint(*mesh, AToDevice, bitmap, ARect, ACanceled);
    if (box || background) {
      // The box clips what the mesh painted; the background fills the rest of it.
      for (int y = 0; y < ARect.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
        PointF s = inverse.Map({ARect.X + 0.5, ARect.Y + y + 0.5});
        for (int x = 0; x < ARect.Width; ++x, s.X += inverse.M11, s.Y += inverse.M12) {
          if (box && !box->Contains(s.X, s.Y)) row[x] = 0;
          else if (background && row[x] == 0) row[x] = *background, painted = true;
        }
      }
    }
  }
  if (ACanceled && ACanceled()) return {};
  return painted ? std::move(bitmap) : platform::Bitmap();
}

}  // namespace kw
