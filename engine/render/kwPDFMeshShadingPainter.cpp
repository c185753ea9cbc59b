// Gouraud shading of triangle meshes and of patch meshes (each patch
// subdivided into a grid of small triangles) into a premultiplied bitmap.
#include <algorithm>
#include <cmath>

#include "engine/content/kwPDFMeshShading.h"
#include "engine/render/kwPDFShadingPainter.h"

namespace kw {
namespace {

using platform::Matrix;
using platform::PointF;

// Per-vertex values: the parameter t (one value, coloured through the
// table) or red, green and blue in 0..255.
struct TValues {
  double V[3] = {0, 0, 0};
};

class TTriangleFiller {
public:
  TTriangleFiller(platform::Bitmap& ATarget, const platform::Rect& ARect, int ACount,
                  const TkwPDFShadingPainter::TColorTable* ATable)
      : FTarget(ATarget), FWidth(ARect.Width), FHeight(ARect.Height), FCount(ACount), FTable(ATable) {
    // Overlapping triangles may paint each pixel this many times, and no more.
    FBudget = std::max<int64_t>(int64_t(1) << 22, int64_t(FWidth) * FHeight * 64);
  }

  bool Painted() const { return FPainted; }
  bool Exhausted() const { return FBudget <= 0; }

  // P in bitmap pixels.
  void Fill(const PointF (&P)[3], const TValues (&V)[3]) {
    double area = (P[1].X - P[0].X) * (P[2].Y - P[0].Y) - (P[2].X - P[0].X) * (P[1].Y - P[0].Y);
    if (!std::isfinite(area) || std::fabs(area) < 1e-9) return;
    double top = std::min({P[0].Y, P[1].Y, P[2].Y}), bottom = std::max({P[0].Y, P[1].Y, P[2].Y});
    double left = std::min({P[0].X, P[1].X, P[2].X}), right = std::max({P[0].X, P[1].X, P[2].X});
    if (!(bottom >= 0 && right >= 0 && top <= FHeight && left <= FWidth) || FBudget <= 0) return;
    int y0 = int(std::max(0.0, std::floor(top))), y1 = int(std::min(double(FHeight - 1), std::ceil(bottom)));
    // Barycentric weights as linear functions of the pixel centre: w_i = A_i x + B_i y + C_i.
    double A[3], B[3], C[3];
    for (int i = 0; i < 3; ++i) {
      const PointF& p = P[(i + 1) % 3];
      const PointF& q = P[(i + 2) % 3];
      A[i] = (p.Y - q.Y) / area;
      B[i] = (q.X - p.X) / area;
      C[i] = (p.X * q.Y - q.X * p.Y) / area;
    }
    // Pixel centres on a shared edge belong to both triangles: no seams.
    constexpr double kEdge = -1e-7;
    for (int y = y0; y <= y1; ++y) {
      double cy = y + 0.5;
      double lo = 0, hi = FWidth;
      bool empty = false;
      for (int i = 0; i < 3 && !empty; ++i) {
        double b = B[i] * cy + C[i];
        if (A[i] > 0) lo = std::max(lo, (kEdge - b) / A[i]);
        else if (A[i] < 0) hi = std::min(hi, (kEdge - b) / A[i]);
        else empty = b < kEdge;
      }
      if (empty || !(hi >= lo)) continue;
      int x0 = std::max(0, int(std::ceil(lo - 0.5))), x1 = std::min(FWidth - 1, int(std::floor(hi - 0.5)));
      FBudget -= x1 - x0 + 1;
      auto* row = reinterpret_cast<uint32_t*>(FTarget.ScanLine(y));
      for (int x = x0; x <= x1; ++x) {
        double cx = x + 0.5;
        double w0 = A[0] * cx + B[0] * cy + C[0], w1 = A[1] * cx + B[1] * cy + C[1], w2 = 1 - w0 - w1;
        if (FCount == 1) {
          row[x] = FTable->At(w0 * V[0].V[0] + w1 * V[1].V[0] + w2 * V[2].V[0]);
        } else {
          auto channel = [&](int k) {
            return uint32_t(std::clamp(w0 * V[0].V[k] + w1 * V[1].V[k] + w2 * V[2].V[k] + 0.5, 0.0, 255.0));
          };
          row[x] = 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
        }
        FPainted = true;
      }
    }
  }

private:
  platform::Bitmap& FTarget;
  int FWidth, FHeight, FCount;
  const TkwPDFShadingPainter::TColorTable* FTable;
  bool FPainted = false;
  int64_t FBudget;
};

double Bernstein(int i, double t) {
  double s = 1 - t;
  switch (i) {
    case 0: return s * s * s;
    case 1: return 3 * t * s * s;
    case 2: return 3 * t * t * s;
    default: return t * t * t;
  }
}

}  // namespace

bool TkwPDFMeshShadingPainter::Paint(const TkwPDFMeshShading& AShading, const Matrix& AToDevice,
                                     platform::Bitmap& ATarget, const platform::Rect& ARect,
                                     const std::function<bool()>& ACanceled) {
  const bool parametric = !AShading.Functions().empty();
  TkwPDFShadingPainter::TColorTable table;
  if (parametric)
    table = TkwPDFShadingPainter::CreateColorTable(AShading, AShading.ParameterRange().FMin,
                                                   AShading.ParameterRange().FMax, 1024);
  TTriangleFiller filler(ATarget, ARect, parametric ? 1 : 3, &table);
  const std::vector<double>& values = AShading.Values();
  const size_t count = AShading.ValueCount();
  // The values at an offset (or an interpolation of several) as what the filler takes.
  auto toValues = [&](const double* AComponents) {
    TValues v;
    if (parametric) {
      v.V[0] = AComponents[0];
    } else {
      uint32_t pixel = TkwPDFShadingPainter::ToPixel(AShading.TransformFunction(std::span<const double>(AComponents, count)));
      v.V[0] = platform::RedOf(pixel), v.V[1] = platform::GreenOf(pixel), v.V[2] = platform::BlueOf(pixel);
    }
    return v;
  };
  auto toBitmap = [&](double X, double Y) {
    PointF p = AToDevice.Map({X, Y});
    return PointF{p.X - ARect.X, p.Y - ARect.Y};
  };

  const auto& vertices = AShading.Vertices();
  size_t done = 0;
  for (const auto& t : AShading.Triangles()) {
    if (ACanceled && (++done & 255) == 0 && ACanceled()) return false;
    if (filler.Exhausted()) break;
    PointF p[3];
    TValues v[3];
    for (int k = 0; k < 3; ++k) {
      const auto& vertex = vertices[t[k]];
      p[k] = toBitmap(vertex.X, vertex.Y);
      v[k] = toValues(values.data() + vertex.Value);
    }
    filler.Fill(p, v);
  }

  std::vector<double> mixed(count);
  std::vector<PointF> grid;
  std::vector<TValues> colors;
  for (const auto& patch : AShading.Patches()) {
    if (ACanceled && (++done & 63) == 0 && ACanceled()) return false;
    if (filler.Exhausted()) break;
    PointF d[16];
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    for (int k = 0; k < 16; ++k) {
      d[k] = toBitmap(patch.P[2 * k], patch.P[2 * k + 1]);
      left = std::min(left, d[k].X), right = std::max(right, d[k].X);
      top = std::min(top, d[k].Y), bottom = std::max(bottom, d[k].Y);
    }
    // The patch lies within the hull of its points: one outside the bitmap paints nothing.
    if (!(right >= 0 && bottom >= 0 && left <= ARect.Width && top <= ARect.Height)) continue;
    double extent = std::max(right - left, bottom - top);
    int n = int(std::clamp(std::ceil(extent / 4), 1.0, 64.0));
    grid.assign(size_t(n + 1) * size_t(n + 1), {});
    colors.assign(grid.size(), {});
    const double* c[4];
    for (int k = 0; k < 4; ++k) c[k] = values.data() + patch.Colors[k];
    for (int i = 0; i <= n; ++i) {
      double u = double(i) / n;
      double bu[4] = {Bernstein(0, u), Bernstein(1, u), Bernstein(2, u), Bernstein(3, u)};
      for (int j = 0; j <= n; ++j) {
        double v = double(j) / n;
        double bv[4] = {Bernstein(0, v), Bernstein(1, v), Bernstein(2, v), Bernstein(3, v)};
        PointF s{0, 0};
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b) {
            double w = bu[a] * bv[b];
            s.X += w * d[a * 4 + b].X;
            s.Y += w * d[a * 4 + b].Y;
          }
        size_t at = size_t(i) * size_t(n + 1) + size_t(j);
        grid[at] = s;
        // Corner colours c00 (u 0, v 0), c03 (u 0, v 1), c33 (u 1, v 1), c30 (u 1, v 0).
        double w00 = (1 - u) * (1 - v), w03 = (1 - u) * v, w33 = u * v, w30 = u * (1 - v);
        for (size_t k = 0; k < count; ++k) mixed[k] = w00 * c[0][k] + w03 * c[1][k] + w33 * c[2][k] + w30 * c[3][k];
        colors[at] = toValues(mixed.data());
      }
    }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        size_t a = size_t(i) * size_t(n + 1) + size_t(j), b = a + size_t(n + 1), c2 = a + 1, e = b + 1;
        filler.Fill({grid[a], grid[b], grid[c2]}, {colors[a], colors[b], colors[c2]});
        filler.Fill({grid[b], grid[e], grid[c2]}, {colors[b], colors[e], colors[c2]});
      }
  }
  return filler.Painted();
}

}  // namespace kw
