// Shadings and patterns of the rendering interpreter: `sh`, shading-pattern
// and tiling-pattern brushes. Shadings are painted into a bitmap covering
// what is visible of them (kwPDFShadingPainter); tiling cells are rendered
// once per resolution and colour by a nested interpreter and tiled by a
// texture brush.
#include <algorithm>
#include <cmath>

#include "engine/base/kwScopeGuard.h"
#include "engine/content/kwPDFPattern.h"
#include "engine/render/kwPDFGraphicsPathBuilder.h"
#include "engine/render/kwPDFImageBlender.h"
#include "engine/render/kwPDFRenderingInterpreter.h"
#include "engine/render/kwPDFShadingPainter.h"

namespace kw {
namespace {

using platform::Matrix;
using platform::PointF;
using platform::RectF;
using TMatrix = TkwPDFTransformationMatrix;

TMatrix ToPDF(const Matrix& M) {
  return {float(M.M11), float(M.M12), float(M.M21), float(M.M22), float(M.Dx), float(M.Dy)};
}

bool IsFinite(const Matrix& M) {
  return std::isfinite(M.M11) && std::isfinite(M.M12) && std::isfinite(M.M21) && std::isfinite(M.M22) &&
         std::isfinite(M.Dx) && std::isfinite(M.Dy);
}

// The bitmap of a shading over ABounds, with AAlpha applied; null when nothing shows.
platform::Bitmap PaintShading(const TkwPDFCustomShading& AShading, const Matrix& AToDevice,
                              const platform::Rect& ARect, bool ABackground, double AAlpha,
                              const std::function<bool()>& ACanceled) {
  platform::Bitmap bitmap = TkwPDFShadingPainter::CreateBitmap(AShading, AToDevice, ARect, ABackground, ACanceled);
  if (!bitmap.IsNull() && AAlpha < 1) TkwPDFImageBlender::ScaleAlpha(bitmap, std::max(0.0, AAlpha));
  return bitmap;
}

}  // namespace

void TkwPDFRenderingInterpreter::DoDrawShading(TkwPDFObject* AShading) {
  auto* shading = dynamic_cast<TkwPDFCustomShading*>(AShading);
  if (!PaintsVectors() || !FGraphics || !shading || IsCanceled()) return;
  Matrix toDevice = UserToDevice();
  RectF area = ClipBounds();
  if (!shading->BoundingBox().IsNull()) {
    // Only the box (in shading space) can be painted.
    const TkwPDFRectangle& b = shading->BoundingBox();
    platform::Path box;
    box.AddRectangle({b.FLeft, b.FBottom, b.Width(), b.Height()});
    area = box.GetBounds(&toDevice);
  }
  std::optional<platform::Rect> rect = OffscreenRect(area);
  if (!rect) return;
  platform::Bitmap bitmap = PaintShading(*shading, toDevice, *rect, false,
                                         FGraphicsState->FParameters->FNonStrokingColorAlpha,
                                         [this] { return IsCanceled(); });
  if (bitmap.IsNull()) return;
  RectF bounds{double(rect->X), double(rect->Y), double(rect->Width), double(rect->Height)};
  PaintStep(bounds, [&](platform::Graphics& G) {
    G.SetTransform(FGraphicsBase);
    G.DrawImage(bitmap, rect->X, rect->Y);
  });
}

bool TkwPDFRenderingInterpreter::PatternBrush(bool AStroking, const RectF& ABounds, platform::Brush& ABrush) {
  const TkwPDFGraphicsState& s = *FGraphicsState;
  const TkwPDFColor& color = AStroking ? s.FStrokingColor : s.FNonStrokingColor;
  double alpha = AStroking ? s.FParameters->FStrokingColorAlpha : s.FParameters->FNonStrokingColorAlpha;
  auto* pattern = dynamic_cast<TkwPDFCustomPattern*>(color.Pattern());
  if (!pattern) return false;  // a pattern colour without a pattern paints nothing
  // Pattern space is the space of the page or form the pattern is used in.
  Matrix toDevice = TkwPDFGraphicsPathBuilder::ToMatrix(
      TMatrix::Multiply(TMatrix::Multiply(pattern->Matrix(), TilingTransformMatrix()), DeviceTransformMatrix()));
  if (!IsFinite(toDevice)) return false;

  if (auto* shadingPattern = dynamic_cast<TkwPDFShadingPattern*>(pattern)) {
    if (!shadingPattern->Shading()) return false;
    std::optional<platform::Rect> rect = OffscreenRect(ABounds);
    if (!rect) return false;
    platform::Bitmap bitmap = PaintShading(*shadingPattern->Shading(), toDevice, *rect, true, alpha,
                                           [this] { return IsCanceled(); });
    if (bitmap.IsNull()) return false;
    ABrush = platform::Brush::Texture(bitmap, Matrix::Translation(rect->X, rect->Y), platform::WrapMode::Tile);
    return true;
  }

  auto* tiling = dynamic_cast<TkwPDFTilingPattern*>(pattern);
  if (!tiling) return false;
  if (std::find(FPatterns.begin(), FPatterns.end(), tiling) != FPatterns.end() ||
      FOffscreenDepth >= kMaxOffscreenDepth)
    return false;  // a cell that paints with its own pattern
  return CreateTilingBitmap(*tiling, toDevice, ABounds, color, alpha, ABrush);
}

bool TkwPDFRenderingInterpreter::RenderTilingCells(TkwPDFTilingPattern& APattern, platform::Bitmap& ABitmap,
                                                   const Matrix& APatternToPixels,
                                                   const std::vector<std::pair<int, int>>& ACells) {
  platform::Graphics graphics(ABitmap);
  InitializeGraphics(graphics);
  TkwPDFRenderingInterpreter nested;
  nested.FParameters = FParameters;
  nested.FAngle = FAngle;
  nested.FActualSize = {float(ABitmap.Width()), float(ABitmap.Height())};
  nested.FBoundsOffset = FBoundsOffset;
  nested.FPageClippingRect = {0, 0, float(ABitmap.Width()), float(ABitmap.Height())};
  nested.FOffscreenDepth = FOffscreenDepth + 1;
  nested.FGraphics = &graphics;
  nested.FPatterns = FPatterns;
  nested.FPatterns.push_back(&APattern);
  TkwScopeGuard detach([&] {
    nested.FParameters = nullptr;
    nested.FGraphics = nullptr;
  });
  nested.UpdateClip();
  // The nested device mapping is undone, as the interpreter applies it after the CTM.
  Matrix fromDevice = TkwPDFGraphicsPathBuilder::ToMatrix(nested.DeviceTransformMatrix()).Inverted();
  for (const auto& [i, j] : ACells) {
    if (IsCanceled()) return false;
    nested.FGraphicsState->FTransformMatrix =
        ToPDF(Matrix::Translation(i * APattern.XStep(), j * APattern.YStep()) * APatternToPixels * fromDevice);
    nested.DrawForm(APattern.Cell());
  }
  for (const std::string& warning : nested.FWarnings) AddWarning(warning);
  return true;
}

void TkwPDFRenderingInterpreter::ColorizeTilingCells(platform::Bitmap& ABitmap, platform::Argb AColor) {
  for (int y = 0; y < ABitmap.Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(ABitmap.ScanLine(y));
    for (int x = 0; x < ABitmap.Width(); ++x) {
      uint32_t a = row[x] >> 24;
      // Premultiplied: each channel scaled by the coverage.
      auto scale = [&](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | scale(platform::RedOf(AColor)) << 16 | scale(platform::GreenOf(AColor)) << 8 |
               scale(platform::BlueOf(AColor));
    }
  }
}

bool TkwPDFRenderingInterpreter::CreateTilingBitmap(TkwPDFTilingPattern& APattern, const Matrix& APatternToDevice,
                                                    const RectF& ABounds, const TkwPDFColor& AColor, double AAlpha,
                                                    platform::Brush& ABrush) {
  const TkwPDFRectangle& box = APattern.BoundingBox();
  double xStep = APattern.XStep(), yStep = APattern.YStep();
  if (!APattern.Cell() || box.Width() == 0 || box.Height() == 0 || xStep == 0 || yStep == 0) {
    AddWarning("a tiling pattern with an empty cell or a zero step paints nothing");
    return false;
  }
  double left = std::min(box.FLeft, box.FRight), bottom = std::min(box.FBottom, box.FTop);
  double bw = std::fabs(double(box.Width())), bh = std::fabs(double(box.Height()));
  platform::Argb color = 0;
  if (!APattern.Colored()) {
    // An uncoloured cell is a shape in the colour given with the pattern.
    TkwPDFARGBColor c(TkwPDFColor(AColor.Components()));
    color = platform::MakeArgb(255, kwUnitToByte(c.FRed), kwUnitToByte(c.FGreen), kwUnitToByte(c.FBlue));
  }

  // The bitmap holds one step of the pattern at device resolution, bounded.
  PointF ex = APatternToDevice.MapVector({xStep, 0}), ey = APatternToDevice.MapVector({0, yStep});
  double w = std::max(1.0, std::round(std::hypot(ex.X, ex.Y))), h = std::max(1.0, std::round(std::hypot(ey.X, ey.Y)));
  if (!std::isfinite(w) || !std::isfinite(h)) return false;
  constexpr double kMaxSide = 16384;
  bool capped = w * h > double(kMaxTilePixels) || w > kMaxSide || h > kMaxSide;

  // A step too large for a tile bitmap (or a tile larger than the area filled)
  // would lose the cell's detail: the few cells that meet the area are drawn
  // directly into a bitmap of the area instead.
  if (std::optional<platform::Rect> rect = OffscreenRect(ABounds);
      rect && APatternToDevice.IsInvertible() && (capped || w * h > double(rect->Width) * rect->Height)) {
    Matrix toPattern = APatternToDevice.Inverted();
    double px0 = INFINITY, px1 = -INFINITY, py0 = INFINITY, py1 = -INFINITY;
    for (PointF corner : {PointF{double(rect->X), double(rect->Y)}, PointF{double(rect->X + rect->Width), double(rect->Y)},
                          PointF{double(rect->X), double(rect->Y + rect->Height)},
                          PointF{double(rect->X + rect->Width), double(rect->Y + rect->Height)}}) {
      PointF p = toPattern.Map(corner);
      px0 = std::min(px0, p.X), px1 = std::max(px1, p.X), py0 = std::min(py0, p.Y), py1 = std::max(py1, p.Y);
    }
    // Cell i covers [left + i·XStep, left + i·XStep + width]; the range of i meeting [A0, A1].
    auto range = [](double A0, double A1, double AStart, double ASize, double AStep) {
      double lo = (A0 - AStart - ASize) / AStep, hi = (A1 - AStart) / AStep;
      if (lo > hi) std::swap(lo, hi);
      return std::pair<double, double>{std::floor(lo), std::ceil(hi)};
    };
    auto [i0, i1] = range(px0, px1, left, bw, xStep);
    auto [j0, j1] = range(py0, py1, bottom, bh, yStep);
    constexpr double kMaxDirectCells = 256;
    if (std::isfinite(i0) && std::isfinite(i1) && std::isfinite(j0) && std::isfinite(j1) &&
        (i1 - i0 + 1) * (j1 - j0 + 1) <= kMaxDirectCells && std::fabs(i0) < 1e9 && std::fabs(i1) < 1e9 &&
        std::fabs(j0) < 1e9 && std::fabs(j1) < 1e9) {
      std::vector<std::pair<int, int>> cells;
      for (int i = int(i0); i <= int(i1); ++i)
        for (int j = int(j0); j <= int(j1); ++j) cells.emplace_back(i, j);
      platform::Bitmap bitmap = platform::Bitmap::Create(rect->Width, rect->Height, platform::PixelFormat::PArgb32);
      if (!RenderTilingCells(APattern, bitmap, APatternToDevice * Matrix::Translation(-rect->X, -rect->Y), cells))
        return false;
      if (!APattern.Colored()) ColorizeTilingCells(bitmap, color);
      if (AAlpha < 1) TkwPDFImageBlender::ScaleAlpha(bitmap, std::max(0.0, AAlpha));
      ABrush = platform::Brush::Texture(bitmap, Matrix::Translation(rect->X, rect->Y), platform::WrapMode::Tile);
      return true;
    }
  }

  if (capped) {
    double f = std::min({std::sqrt(double(kMaxTilePixels) / (w * h)), kMaxSide / w, kMaxSide / h});
    w = std::max(1.0, std::floor(w * f));
    h = std::max(1.0, std::floor(h * f));
  }
  int width = int(w), height = int(h);
  // Texture pixels onto pattern space: (u, v) -> (left + u·XStep/w, bottom + v·YStep/h).
  Matrix toPattern{xStep / w, 0, 0, yStep / h, left, bottom};
  Matrix textureToDevice = toPattern * APatternToDevice;
  // The cached brush stays opaque; a use with a fill alpha gets a faded copy.
  auto use = [&](const TTileCache& ATile) {
    if (AAlpha >= 1) {
      ABrush = ATile.Brush.WithTransform(textureToDevice);
      return;
    }
    platform::Bitmap faded = ATile.Bitmap.Clone();
    TkwPDFImageBlender::ScaleAlpha(faded, std::max(0.0, AAlpha));
    ABrush = platform::Brush::Texture(faded, textureToDevice, platform::WrapMode::Tile);
  };
  for (const TTileCache& tile : FTiles)
    if (tile.Pattern.get() == &APattern && tile.Width == width && tile.Height == height && tile.Color == color) {
      use(tile);
      return true;
    }

  // Content reaching over the cell's edges shows in the neighbouring cells.
  std::vector<std::pair<int, int>> cells;
  int nx = int(std::min(8.0, std::ceil(bw / std::fabs(xStep)))), ny = int(std::min(8.0, std::ceil(bh / std::fabs(yStep))));
  double tileLeft = std::min(left, left + xStep), tileRight = std::max(left, left + xStep);
  double tileBottom = std::min(bottom, bottom + yStep), tileTop = std::max(bottom, bottom + yStep);
  for (int i = -nx; i <= nx; ++i)
    for (int j = -ny; j <= ny; ++j) {
      double dx = i * xStep, dy = j * yStep;
      if (left + dx >= tileRight || left + bw + dx <= tileLeft || bottom + dy >= tileTop || bottom + bh + dy <= tileBottom)
        continue;
      cells.emplace_back(i, j);
    }
  platform::Bitmap bitmap = platform::Bitmap::Create(width, height, platform::PixelFormat::PArgb32);
  if (!RenderTilingCells(APattern, bitmap, toPattern.Inverted(), cells)) return false;
  if (!APattern.Colored()) ColorizeTilingCells(bitmap, color);
  TTileCache tile{TkwPDFObjectRef(&APattern), width, height, color, std::move(bitmap), {}};
  tile.Brush = platform::Brush::Texture(tile.Bitmap, Matrix(), platform::WrapMode::Tile);
  use(tile);
  // Small cells (hatching, dots) are the ones used again and again; large ones are not kept.
  if (int64_t(width) * height <= kMaxTilePixels / 4) {
    if (FTiles.size() >= 8) FTiles.erase(FTiles.begin());
    FTiles.push_back(std::move(tile));
  }
  return true;
}

void TkwPDFRenderingInterpreter::FillMaskWithPattern(const platform::Bitmap& AMask, const PointF (&ADestination)[3],
                                                     const RectF& ABounds, bool ASmooth) {
  std::optional<platform::Rect> rect = OffscreenRect(ABounds);
  platform::Brush brush;
  if (!rect || !PatternBrush(false, ABounds, brush)) return;
  platform::Rect r = *rect;
  Matrix toBitmap = Matrix::Translation(-r.X, -r.Y);
  // The stencil's coverage on the device: the grey level of an 8-bit stencil, the alpha of a 32-bit one.
  platform::Bitmap coverage = platform::Bitmap::Create(r.Width, r.Height, platform::PixelFormat::PArgb32);
  {
    platform::Graphics g(coverage);
    InitializeGraphics(g);
    g.SetInterpolationMode(ASmooth ? platform::InterpolationMode::HighQualityBicubic
                                   : platform::InterpolationMode::NearestNeighbor);
    g.SetTransform(toBitmap);
    g.DrawImage(AMask, ADestination);
  }
  bool gray = AMask.Format() == platform::PixelFormat::Indexed8;
  std::vector<uint8_t> values(size_t(r.Width) * size_t(r.Height));
  for (int y = 0; y < r.Height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(coverage.ScanLine(y));
    for (int x = 0; x < r.Width; ++x)
      values[size_t(y) * size_t(r.Width) + size_t(x)] = gray ? platform::GreenOf(row[x]) : platform::AlphaOf(row[x]);
  }
  platform::Bitmap painted = platform::Bitmap::Create(r.Width, r.Height, platform::PixelFormat::PArgb32);
  {
    platform::Graphics g(painted);
    g.SetTransform(toBitmap);
    g.FillRectangle(brush, {double(r.X), double(r.Y), double(r.Width), double(r.Height)});
  }
  TkwPDFImageBlender::ApplyMask(painted, values);
  PaintStep(ABounds, [&](platform::Graphics& G) {
    G.SetTransform(FGraphicsBase);
    G.DrawImage(painted, r.X, r.Y);
  });
}

void TkwPDFRenderingInterpreter::FillWithPattern(const platform::Path& APath, const RectF& ABounds) {
  platform::Brush brush;
  if (!PatternBrush(false, ABounds, brush)) return;
  PaintStep(ABounds, [&](platform::Graphics& G) {
    G.SetTransform(FGraphicsBase);
    G.FillPath(brush, APath);
  });
}

}  // namespace kw
