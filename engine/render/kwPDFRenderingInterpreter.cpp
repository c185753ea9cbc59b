#include "engine/render/kwPDFRenderingInterpreter.h"

#include <algorithm>
#include <cmath>

#include "engine/base/kwScopeGuard.h"
#include "engine/render/kwPDFGraphicsPathBuilder.h"
#include "engine/render/kwPDFImageBlender.h"
#include "engine/content/kwPDFPatternColorSpace.h"
#include "engine/content/kwPDFXForm.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwPath.h"

namespace kw {
namespace {

using platform::Argb;
using platform::Matrix;
using platform::RectF;
using TBuilder = TkwPDFGraphicsPathBuilder;

Argb ToArgb(const TkwPDFColor& AColor, double AAlpha) {
  uint8_t a = uint8_t(std::clamp(AAlpha, 0.0, 1.0) * 255);
  if (AColor.IsNull()) return platform::MakeArgb(a, 0, 0, 0);
  TkwPDFARGBColor c(AColor);
  return platform::MakeArgb(a, kwUnitToByte(c.FRed), kwUnitToByte(c.FGreen), kwUnitToByte(c.FBlue));
}

RectF Intersect(const RectF& A, const RectF& B) {
  double l = std::max(A.Left(), B.Left()), t = std::max(A.Top(), B.Top());
  double r = std::min(A.Right(), B.Right()), b = std::min(A.Bottom(), B.Bottom());
  if (!(r > l) || !(b > t)) return {};
  return {l, t, r - l, b - t};
}

RectF MapBounds(const Matrix& M, const RectF& R) {
  platform::PointF p[4] = {M.Map({R.Left(), R.Top()}), M.Map({R.Right(), R.Top()}), M.Map({R.Right(), R.Bottom()}),
                           M.Map({R.Left(), R.Bottom()})};
  double l = p[0].X, r = p[0].X, t = p[0].Y, b = p[0].Y;
  for (auto& q : p) l = std::min(l, q.X), r = std::max(r, q.X), t = std::min(t, q.Y), b = std::max(b, q.Y);
  return {l, t, r - l, b - t};
}

// The two singular values of the linear part of a matrix (largest first).
void ScalesOf(const Matrix& M, double& AMax, double& AMin) {
  double a = M.M11, b = M.M12, c = M.M21, d = M.M22;
  double s1 = a * a + b * b + c * c + d * d;
  double det = std::fabs(a * d - b * c);
  double root = std::sqrt(std::max(0.0, s1 * s1 - 4 * det * det));
  AMax = std::sqrt((s1 + root) / 2);
  AMin = AMax > 0 ? det / AMax : 0;
}

bool IsSeparable(TkwPDFBlendMode AMode) {
  return AMode != TkwPDFBlendMode::bmHue && AMode != TkwPDFBlendMode::bmSaturation &&
         AMode != TkwPDFBlendMode::bmColor && AMode != TkwPDFBlendMode::bmLuminosity;
}

platform::CompositionMode ToComposition(TkwPDFBlendMode AMode) {
  using C = platform::CompositionMode;
  using B = TkwPDFBlendMode;
  switch (AMode) {
    case B::bmMultiply: return C::Multiply;
    case B::bmScreen: return C::Screen;
    case B::bmOverlay: return C::Overlay;
    case B::bmDarken: return C::Darken;
    case B::bmLighten: return C::Lighten;
    case B::bmColorDodge: return C::ColorDodge;
    case B::bmColorBurn: return C::ColorBurn;
    case B::bmHardLight: return C::HardLight;
    case B::bmSoftLight: return C::SoftLight;
    case B::bmDifference: return C::Difference;
    case B::bmExclusion: return C::Exclusion;
    default: return C::SourceOver;
  }
}

// Sets the composition mode of a graphics object for one scope.
class TCompositionScope {
public:
  TCompositionScope(platform::Graphics& AGraphics, platform::CompositionMode AMode) : FGraphics(AGraphics) {
    if (AMode != platform::CompositionMode::SourceOver) {
      FGraphics.SetCompositionMode(AMode);
      FSet = true;
    }
  }
  ~TCompositionScope() {
    if (FSet) FGraphics.SetCompositionMode(platform::CompositionMode::SourceOver);
  }

private:
  platform::Graphics& FGraphics;
  bool FSet = false;
};

}  // namespace

TkwPDFRenderingInterpreter::TkwPDFRenderingInterpreter() = default;
TkwPDFRenderingInterpreter::~TkwPDFRenderingInterpreter() = default;

void TkwPDFRenderingInterpreter::AddWarning(const std::string& AText) {
  // The document's list (with the page or form drawn), and the device's own.
  TkwPDFCustomCommandInterpreter::AddWarning(AText);
  if (FWarnings.size() >= 100) return;
  if (std::find(FWarnings.begin(), FWarnings.end(), AText) == FWarnings.end()) FWarnings.push_back(AText);
}

// ---- the graphics object ------------------------------------------------------------

std::unique_ptr<platform::Graphics> TkwPDFRenderingInterpreter::AcquireGraphics() {
  auto* parameters = dynamic_cast<TkwPDFRenderParameters*>(FParameters);
  if (!parameters || !parameters->Canvas) return nullptr;
  parameters->Canvas->Lock();
  FCanvasLocked = true;
  TkwScopeGuard unlock(
      [&] {
        parameters->Canvas->Unlock();
        FCanvasLocked = false;
      },
      kwOnFailure);
  return parameters->Canvas->CreateGraphics(parameters->Rect);
}

void TkwPDFRenderingInterpreter::ReleaseGraphics() {
  FOwnedGraphics.reset();
  auto* parameters = dynamic_cast<TkwPDFRenderParameters*>(FParameters);
  if (FCanvasLocked && parameters && parameters->Canvas) parameters->Canvas->Unlock();
  FCanvasLocked = false;
}

void TkwPDFRenderingInterpreter::InitializeGraphics(platform::Graphics& AGraphics) {
  AGraphics.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
  AGraphics.SetPixelOffsetMode(platform::PixelOffsetMode::HighQuality);
  AGraphics.SetInterpolationMode(platform::InterpolationMode::HighQualityBicubic);
}

TkwPointF TkwPDFRenderingInterpreter::GetBoundsOffset() const {
  auto* parameters = dynamic_cast<const TkwPDFRenderParameters*>(FParameters);
  return parameters ? parameters->Position : TkwPointF{0, 0};
}

void TkwPDFRenderingInterpreter::BeginExport() {
  if (FParameters->Bounds.IsNull() || FParameters->Bounds.Width() == 0 || FParameters->Bounds.Height() == 0) {
    // A page without a usable MediaBox is shown as US Letter, as other readers do.
    FParameters->Bounds = TkwPDFRectangle(0, 0, 612, 792);
    AddWarning("the page has no MediaBox; US Letter is assumed");
  }
  FOwnedGraphics = AcquireGraphics();
  FGraphics = FOwnedGraphics.get();
  if (FGraphics) InitializeGraphics(*FGraphics);
  FGraphicsBase = Matrix();
  TkwPDFCustomCommandInterpreter::BeginExport();
  FCurrentClip.reset();
  FClipStack.clear();
  FAppliedClip = nullptr;
  FTextClip.reset();
  UpdateClip();
}

void TkwPDFRenderingInterpreter::EndExport() {
  FGraphics = nullptr;
  ReleaseGraphics();
}

void TkwPDFRenderingInterpreter::ExecuteCommand(const TkwPDFCommandList& ACommands) {
  for (const TkwPDFCommandRef& command : ACommands.Commands()) {
    if (IsCanceled()) break;
    try {
      command->Execute(*this);
    } catch (const EkwPDFException& e) {
      AddWarning(std::string("a content operator failed: ") + e.what());
    } catch (const EkwPDFAbortException&) {
      AddWarning("a content operator failed");
    } catch (const std::domain_error&) {
      AddWarning("a content operator met a matrix that cannot be inverted");
    } catch (const platform::GraphicsError& e) {
      AddWarning(std::string("drawing failed: ") + e.what());
    } catch (const std::bad_alloc&) {
      AddWarning("drawing ran out of memory");
    }
  }
  AfterExecuteCommands();
}

// ---- clipping ---------------------------------------------------------------------------

void TkwPDFRenderingInterpreter::SaveGraphicsState() {
  TkwPDFCustomCommandInterpreter::SaveGraphicsState();
  FClipStack.push_back(FCurrentClip);
}

void TkwPDFRenderingInterpreter::RestoreGraphicsState() {
  size_t depth = GraphicsStateStackDepth();
  TkwPDFCustomCommandInterpreter::RestoreGraphicsState();
  if (GraphicsStateStackDepth() == depth || FClipStack.empty()) return;  // an unmatched Q changes nothing
  FCurrentClip = std::move(FClipStack.back());
  FClipStack.pop_back();
  UpdateClip();
}

RectF TkwPDFRenderingInterpreter::ClipBounds() const {
  const TkwRectF& p = FPageClippingRect;
  RectF page{p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top};
  return FCurrentClip ? Intersect(page, FCurrentClip->GetBounds()) : page;
}

void TkwPDFRenderingInterpreter::UpdateClip() {
  if (!FGraphics) return;
  const void* key = FCurrentClip ? static_cast<const void*>(FCurrentClip->GetNode().get())
                                 : static_cast<const void*>(&FPageClippingRect);
  if (key == FAppliedClip) return;
  const TkwRectF& p = FPageClippingRect;
  platform::Region clip(RectF{p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top});
  if (FCurrentClip) clip.Intersect(*FCurrentClip);
  FGraphics->SetTransform(FGraphicsBase);
  FGraphics->SetClip(clip);
  FAppliedClip = key;
}

void TkwPDFRenderingInterpreter::ApplyClip(bool ANonZero) {
  Matrix m = TBuilder::ToMatrix(TkwPDFTransformationMatrix::Multiply(TransformMatrix(), DeviceTransformMatrix()));
  platform::Region region = platform::Region::Empty();
  RectF rect;
  if (FPaths.size() == 1 && TBuilder::GetRectangle(FPaths[0], m, rect)) {
    // A rectangle clips to whole pixels; one of no area hides everything.
    if (rect.Width > 0 && rect.Height > 0) {
      double l = std::round(rect.Left()), r = std::round(rect.Right());
      double t = std::round(rect.Top()), b = std::round(rect.Bottom());
      if (r <= l) r = l + 1;
      if (b <= t) b = t + 1;
      region = platform::Region(RectF{l, t, r - l, b - t});
    }
  } else {
    TkwPDFFillPath path;
    RectF limit = ClipBounds();
    if (TBuilder::CreateFillPath(FPaths, m, ANonZero, {limit.X - 8, limit.Y - 8, limit.Width + 16, limit.Height + 16},
                                 path))
      region = path.IsRectangle ? platform::Region(path.Rectangle) : platform::Region(path.Path);
  }
  if (FCurrentClip) FCurrentClip->Intersect(region);
  else FCurrentClip = region;
  UpdateClip();
}

// ---- colours ---------------------------------------------------------------------------

Argb TkwPDFRenderingInterpreter::FillColor() const {
  return ToArgb(FGraphicsState->FNonStrokingColor, FGraphicsState->FParameters->FNonStrokingColorAlpha);
}

Argb TkwPDFRenderingInterpreter::StrokeColor() const {
  return ToArgb(FGraphicsState->FStrokingColor, FGraphicsState->FParameters->FStrokingColorAlpha);
}

bool TkwPDFRenderingInterpreter::IsPatternColor(bool AStroking) const {
  const TkwPDFGraphicsState& s = *FGraphicsState;
  const TkwPDFColor& color = AStroking ? s.FStrokingColor : s.FNonStrokingColor;
  const TkwPDFCustomColorSpace* space = AStroking ? s.FStrokingColorSpace.get() : s.FNonStrokingColorSpace.get();
  // A pattern colour whose pattern is unknown is no colour either: it paints nothing.
  return color.Pattern() || dynamic_cast<const TkwPDFPatternColorSpace*>(space);
}

Matrix TkwPDFRenderingInterpreter::UserToDevice() const {
  return TBuilder::ToMatrix(TkwPDFTransformationMatrix::Multiply(TransformMatrix(), DeviceTransformMatrix()));
}

// ---- drawing steps ----------------------------------------------------------------------

bool TkwPDFRenderingInterpreter::NeedsOffscreen() const {
  const TkwPDFGraphicsStateParameters& p = *FGraphicsState->FParameters;
  bool mask = p.FSoftMask && p.FSoftMask->TransparencyGroup();
  return mask || !IsSeparable(p.FBlendMode);
}

std::optional<platform::Rect> TkwPDFRenderingInterpreter::OffscreenRect(const RectF& ABounds) const {
  RectF r = Intersect(ABounds, ClipBounds());
  if (r.IsEmpty()) return std::nullopt;
  int l = int(std::floor(r.Left())), t = int(std::floor(r.Top()));
  int w = int(std::ceil(r.Right())) - l, h = int(std::ceil(r.Bottom())) - t;
  if (w <= 0 || h <= 0) return std::nullopt;
  return platform::Rect{l, t, w, h};
}

platform::Bitmap TkwPDFRenderingInterpreter::RenderOffscreen(const platform::Rect& ARect,
                                                             const std::function<void()>& ADraw,
                                                             const platform::Bitmap* AInitial) {
  platform::Bitmap bitmap = AInitial && AInitial->Width() == ARect.Width && AInitial->Height() == ARect.Height
                                ? AInitial->Clone()
                                : platform::Bitmap::Create(ARect.Width, ARect.Height, platform::PixelFormat::PArgb32);
  platform::Graphics graphics(bitmap);
  InitializeGraphics(graphics);
  platform::Graphics* savedGraphics = FGraphics;
  Matrix savedBase = FGraphicsBase;
  const void* savedClip = FAppliedClip;
  FGraphics = &graphics;
  FGraphicsBase = Matrix::Translation(-ARect.X, -ARect.Y);
  FAppliedClip = nullptr;
  ++FOffscreenDepth;
  {
    TkwScopeGuard restore([&] {
      --FOffscreenDepth;
      FGraphics = savedGraphics;
      FGraphicsBase = savedBase;
      FAppliedClip = savedClip;
    });
    UpdateClip();
    ADraw();
  }
  // The clip may have changed inside (a group's own clips end with it).
  const void* key = FCurrentClip ? static_cast<const void*>(FCurrentClip->GetNode().get())
                                 : static_cast<const void*>(&FPageClippingRect);
  if (key != FAppliedClip) {
    FAppliedClip = nullptr;
    UpdateClip();
  }
  return bitmap;
}

void TkwPDFRenderingInterpreter::PaintStep(const RectF& ABounds,
                                           const std::function<void(platform::Graphics&)>& ADraw) {
  if (IsCanceled() || !FGraphics) return;
  if (!NeedsOffscreen() || FOffscreenDepth >= kMaxOffscreenDepth) {
    TCompositionScope scope(*FGraphics, CompositionForState());
    ADraw(*FGraphics);
    return;
  }
  std::optional<platform::Rect> rect = OffscreenRect(ABounds);
  if (!rect) return;
  TkwPDFGraphicsStateParameters& p = *FGraphicsState->FParameters;
  // The content itself is drawn plainly offscreen; mask and blend come when it is composited.
  TkwPDFBlendMode mode = p.FBlendMode;
  p.FBlendMode = TkwPDFBlendMode::bmNormal;
  TkwPDFSoftMaskRef mask = p.FSoftMask;
  p.FSoftMask = nullptr;
  platform::Bitmap bitmap;
  {
    TkwScopeGuard restore([&] {
      p.FBlendMode = mode;
      p.FSoftMask = mask;
    });
    bitmap = RenderOffscreen(*rect, [&] { ADraw(*FGraphics); });
  }
  if (IsCanceled()) return;
  Composite(bitmap, *rect, 1.0, true);
}

void TkwPDFRenderingInterpreter::Composite(platform::Bitmap& ABitmap, const platform::Rect& ARect, double AAlpha,
                                           bool AApplySoftMask) {
  bool masked = false;
  if (AApplySoftMask) {
    std::vector<uint8_t> mask = RenderSoftMask(ARect);
    if (!mask.empty()) TkwPDFImageBlender::ApplyMask(ABitmap, mask);
    masked = !mask.empty();
  }
  if (AAlpha < 1) TkwPDFImageBlender::ScaleAlpha(ABitmap, AAlpha);
  if (IsCanceled()) return;
  TkwPDFBlendMode mode = FGraphicsState->FParameters->FBlendMode;
  FGraphics->SetTransform(FGraphicsBase);
  if (!IsSeparable(mode)) {
    platform::PointF corner = FGraphicsBase.Map({double(ARect.X), double(ARect.Y)});
    platform::Bitmap backdrop =
        FGraphics->CopyArea({int(std::lround(corner.X)), int(std::lround(corner.Y)), ARect.Width, ARect.Height});
    TkwPDFImageBlender::BlendNonSeparable(mode, ABitmap, backdrop);
    FGraphics->DrawImage(ABitmap, ARect.X, ARect.Y);
    return;
  }
  // In a knockout group a soft mask acts as the element's shape: the element covers what lies
  // beneath in proportion to it, which is ordinary alpha blending.
  bool knockout = FKnockout && !masked && mode <= TkwPDFBlendMode::bmCompatible;
  if (knockout) {
    // Knocked out only where the element paints: elsewhere the group keeps what it holds.
    platform::PointF corner = FGraphicsBase.Map({double(ARect.X), double(ARect.Y)});
    platform::Bitmap under =
        FGraphics->CopyArea({int(std::lround(corner.X)), int(std::lround(corner.Y)), ARect.Width, ARect.Height});
    for (int y = 0; y < ARect.Height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(ABitmap.ScanLine(y));
      const uint32_t* back = reinterpret_cast<const uint32_t*>(under.ScanLine(y));
      for (int x = 0; x < ARect.Width; ++x)
        if (!(row[x] >> 24)) row[x] = back[x];
    }
  }
  TCompositionScope scope(*FGraphics, masked && FKnockout ? ToComposition(mode) : CompositionForState());
  FGraphics->DrawImage(ABitmap, ARect.X, ARect.Y);
}

platform::CompositionMode TkwPDFRenderingInterpreter::CompositionForState() const {
  TkwPDFBlendMode mode = FGraphicsState->FParameters->FBlendMode;
  if (FKnockout && mode <= TkwPDFBlendMode::bmCompatible) return platform::CompositionMode::Source;
  return ToComposition(mode);
}

void TkwPDFRenderingInterpreter::RenderFormOn(platform::Graphics& AGraphics, const Matrix& ABase, TkwPDFXForm* AForm,
                                              const TkwPDFTransformationMatrix& ACtm, bool /*AResetTransparency*/,
                                              const TkwRectF* AClip) {
  TkwPDFRenderingInterpreter nested;
  nested.FParameters = FParameters;
  nested.FAngle = FAngle;
  nested.FActualSize = FActualSize;
  nested.FBoundsOffset = FBoundsOffset;
  nested.FPageClippingRect = AClip ? *AClip : FPageClippingRect;
  nested.FTransformedBoundingBox = FTransformedBoundingBox;
  nested.FOffscreenDepth = FOffscreenDepth + 1;
  nested.FOptionalContent = FOptionalContent;
  nested.FGraphics = &AGraphics;
  nested.FGraphicsBase = ABase;
  if (!ACtm.IsNull()) nested.FGraphicsState->FTransformMatrix = ACtm;
  nested.UpdateClip();
  {
    TkwScopeGuard detach([&] {
      nested.FParameters = nullptr;
      nested.FGraphics = nullptr;
    });
    nested.DrawForm(AForm);
  }
  for (const std::string& w : nested.FWarnings) AddWarning(w);
}

std::vector<uint8_t> TkwPDFRenderingInterpreter::RenderSoftMask(const platform::Rect& ARect) {
  TkwPDFCustomSoftMask* mask = FGraphicsState->FParameters->FSoftMask.get();
  if (!mask || !mask->TransparencyGroup()) return {};
  size_t count = size_t(ARect.Width) * size_t(ARect.Height);
  if (FOffscreenDepth >= kMaxOffscreenDepth) return std::vector<uint8_t>(count, 255);
  const TkwPDFTransformationMatrix& matrix = FGraphicsState->FSoftMaskTransformMatrix;
  TMaskCache& c = FMaskCache;
  bool same = c.Mask.get() == mask && c.Matrix == matrix;
  auto contains = [&] {
    return ARect.X >= c.Rect.X && ARect.Y >= c.Rect.Y && ARect.Right() <= c.Rect.Right() &&
           ARect.Bottom() <= c.Rect.Bottom();
  };
  if (!same || !contains()) {
    platform::Rect area = ARect;
    if (same) {
      // Used again elsewhere: render it once for the whole page.
      const TkwRectF& p = FPageClippingRect;
      int l = int(std::floor(p.Left)), t = int(std::floor(p.Top));
      platform::Rect page{l, t, int(std::ceil(p.Right)) - l, int(std::ceil(p.Bottom)) - t};
      int x0 = std::min(page.X, ARect.X), y0 = std::min(page.Y, ARect.Y);
      area = {x0, y0, std::max(page.Right(), ARect.Right()) - x0, std::max(page.Bottom(), ARect.Bottom()) - y0};
    }
    c.Values = RenderSoftMaskArea(area);
    c.Mask = mask;
    c.Matrix = matrix;
    c.Rect = area;
  }
  if (c.Rect == ARect) return c.Values;
  std::vector<uint8_t> values(count);
  for (int y = 0; y < ARect.Height; ++y) {
    const uint8_t* from = c.Values.data() + size_t(ARect.Y - c.Rect.Y + y) * size_t(c.Rect.Width) + size_t(ARect.X - c.Rect.X);
    std::copy(from, from + ARect.Width, values.data() + size_t(y) * size_t(ARect.Width));
  }
  return values;
}

std::vector<uint8_t> TkwPDFRenderingInterpreter::RenderSoftMaskArea(const platform::Rect& ARect) {
  TkwPDFCustomSoftMask* mask = FGraphicsState->FParameters->FSoftMask.get();
  auto* luminosity = dynamic_cast<TkwPDFLuminositySoftMask*>(mask);
  const size_t width = size_t(std::max(ARect.Width, 0)), height = size_t(std::max(ARect.Height, 0));
  std::vector<uint8_t> values(width * height);
  if (values.empty()) return values;
  // The group is drawn in bands of rows, each into a 32-bit bitmap of its own,
  // so that a mask as large as the page costs its byte values and one band,
  // not a second page bitmap. Each band draws the whole group, clipped by the
  // band's bounds.
  const int bandRows = int(std::clamp<size_t>(kMaskBandPixels / width, 1, height));
  platform::Bitmap band;
  for (int top = 0; top < ARect.Height && !IsCanceled(); top += bandRows) {
    const int rows = std::min(bandRows, ARect.Height - top);
    if (band.IsNull() || band.Height() != rows)
      band = platform::Bitmap::Create(ARect.Width, rows, platform::PixelFormat::PArgb32);
    // The group is composited over its backdrop colour (black unless BC says
    // otherwise); an alpha mask starts transparent.
    const TkwPDFColor* bc = luminosity ? &luminosity->BackdropColor() : nullptr;
    band.Fill(!bc ? 0u
                  : bc->IsNull() || bc->Components().empty() ? platform::MakeArgb(255, 0, 0, 0)
                                                             : ToArgb(*bc, 1));
    // The page's clip narrowed to the band: what the group paints offscreen
    // (shadings, groups) covers the band only.
    const TkwRectF& page = FPageClippingRect;
    TkwRectF clip{std::max(page.Left, float(ARect.X)), std::max(page.Top, float(ARect.Y + top)),
                  std::min(page.Right, float(ARect.X + ARect.Width)), std::min(page.Bottom, float(ARect.Y + top + rows))};
    if (clip.Right > clip.Left && clip.Bottom > clip.Top) {
      platform::Graphics graphics(band);
      InitializeGraphics(graphics);
      RenderFormOn(graphics, Matrix::Translation(-ARect.X, -(ARect.Y + top)), mask->TransparencyGroup(),
                   FGraphicsState->FSoftMaskTransformMatrix, true, &clip);
    }
    std::vector<uint8_t> part = TkwPDFImageBlender::MaskValues(band, luminosity != nullptr, mask->TransparencyFunction());
    if (luminosity && mask->TransparencyFunction()) {
      // Beyond the group's bounding box the mask is the backdrop's luminosity
      // as it is, without the transfer function (as the common readers show
      // it): an inverting function must not turn the rest of the page into a
      // hole. The band's bitmap, read already, takes the box's coverage.
      TkwPDFXForm* group = mask->TransparencyGroup();
      const TkwPDFRectangle& box = group->BBox();
      const Matrix boxToPixels =
          TBuilder::ToMatrix(TkwPDFTransformationMatrix::Multiply(
              TkwPDFTransformationMatrix::Multiply(group->Matrix(), FGraphicsState->FSoftMaskTransformMatrix),
              DeviceTransformMatrix())) *
          Matrix::Translation(-ARect.X, -(ARect.Y + top));
      band.Fill(0u);
      {
        platform::Graphics graphics(band);
        InitializeGraphics(graphics);
        graphics.SetTransform(boxToPixels);
        platform::Path path;
        path.AddRectangle({box.FLeft, box.FBottom, box.Width(), box.Height()});
        graphics.FillPath(platform::Brush::Solid(platform::MakeArgb(255, 0, 0, 0)), path);
      }
      const TkwPDFColor& bcColor = luminosity->BackdropColor();
      const Argb bc =
          bcColor.IsNull() || bcColor.Components().empty() ? platform::MakeArgb(255, 0, 0, 0) : ToArgb(bcColor, 1);
      const uint32_t outside =
          (platform::RedOf(bc) * 77 + platform::GreenOf(bc) * 151 + platform::BlueOf(bc) * 28 + 128) >> 8;
      for (int y = 0; y < rows; ++y) {
        const uint8_t* row = band.ScanLine(y);
        uint8_t* out = part.data() + size_t(y) * width;
        for (size_t x = 0; x < width; ++x) {
          const uint32_t a = row[x * 4 + 3];
          out[x] = uint8_t((out[x] * a + outside * (255 - a) + 127) / 255);
        }
      }
    }
    std::copy(part.begin(), part.end(), values.begin() + ptrdiff_t(size_t(top) * width));
  }
  return values;
}

// ---- transparency groups ---------------------------------------------------------------

void TkwPDFRenderingInterpreter::DrawTransparencyGroup(TkwPDFXForm* AForm) {
  if (IsFormHidden(AForm)) return;
  auto* form = dynamic_cast<TkwPDFXFormGroup*>(AForm);
  TkwPDFGraphicsStateParameters& p = *FGraphicsState->FParameters;
  bool mask = p.FSoftMask && p.FSoftMask->TransparencyGroup();
  double alpha = std::clamp(p.FNonStrokingColorAlpha, 0.0, 1.0);
  bool knockout = form && form->Group() && form->Group()->FKnockout;
  // A group that composites like its content (opaque, Normal, unmasked, no knockout) is its content.
  if (!form || !FGraphics || IsCanceled() ||
      (alpha >= 1 && !mask && !knockout && p.FBlendMode <= TkwPDFBlendMode::bmCompatible) ||
      FOffscreenDepth >= kMaxOffscreenDepth) {
    DrawForm(AForm);
    return;
  }
  if (alpha <= 0 && !mask) return;
  TkwPDFTransformationMatrix toDevice = TkwPDFTransformationMatrix::Multiply(
      TkwPDFTransformationMatrix::Multiply(AForm->Matrix(), TransformMatrix()), DeviceTransformMatrix());
  const TkwPDFRectangle& box = AForm->BBox();
  RectF bounds = MapBounds(TBuilder::ToMatrix(toDevice), {box.FLeft, box.FBottom, box.Width(), box.Height()});
  std::optional<platform::Rect> rect = OffscreenRect(bounds);
  if (!rect) return;
  // A non-isolated group (Normal itself, no knockout) starts from what lies
  // beneath it, so that blend modes inside it mix with the page; its result
  // then replaces that backdrop in proportion to the group's alpha and mask.
  bool isolated = form->Group() && form->Group()->FIsolated;
  platform::Bitmap backdrop;
  if (!isolated && !knockout && p.FBlendMode <= TkwPDFBlendMode::bmCompatible) {
    platform::PointF corner = FGraphicsBase.Map({double(rect->X), double(rect->Y)});
    backdrop = FGraphics->CopyArea({int(std::lround(corner.X)), int(std::lround(corner.Y)), rect->Width, rect->Height});
  }
  SaveGraphicsState();
  platform::Bitmap bitmap;
  {
    TkwScopeGuard restoreState([&] { RestoreGraphicsState(); });
    // Inside, the group starts opaque, Normal and unmasked.
    TkwPDFGraphicsStateParameters& inner = *FGraphicsState->FParameters;
    inner.FNonStrokingColorAlpha = inner.FStrokingColorAlpha = 1;
    inner.FBlendMode = TkwPDFBlendMode::bmNormal;
    inner.FSoftMask = nullptr;
    const bool savedKnockout = FKnockout;
    FKnockout = knockout;
    TkwScopeGuard restoreKnockout([&] { FKnockout = savedKnockout; });
    bitmap = RenderOffscreen(*rect, [&] { DrawForm(AForm); }, backdrop.IsNull() ? nullptr : &backdrop);
  }
  if (IsCanceled()) return;
  if (backdrop.IsNull()) {
    Composite(bitmap, *rect, alpha, true);
    return;
  }
  std::vector<uint8_t> values = RenderSoftMask(*rect);
  uint32_t a = uint32_t(std::lround(alpha * 255));
  for (int y = 0; y < rect->Height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
    const uint32_t* under = reinterpret_cast<const uint32_t*>(backdrop.ScanLine(y));
    const uint8_t* m = values.empty() ? nullptr : values.data() + size_t(y) * size_t(rect->Width);
    for (int x = 0; x < rect->Width; ++x) {
      uint32_t f = m ? (a * m[x] + 127) / 255 : a;
      if (f >= 255) continue;
      uint32_t r = row[x], b = under[x], out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t cr = (r >> shift) & 255, cb = (b >> shift) & 255;
        out |= ((cr * f + cb * (255 - f) + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
  FGraphics->SetTransform(FGraphicsBase);
  TCompositionScope scope(*FGraphics, platform::CompositionMode::Source);
  FGraphics->DrawImage(bitmap, rect->X, rect->Y);
}

// ---- filling and stroking -------------------------------------------------------------

void TkwPDFRenderingInterpreter::FillDevicePath(const TkwPDFFillPath& APath, const platform::Brush* ABrush) {
  platform::Brush brush = ABrush ? *ABrush : platform::Brush::Solid(FillColor());
  // A tile placed upright at (about) its own resolution is copied pixel for
  // pixel: resampling it by a few percent would blur hatching into grey.
  Matrix t = brush.Transform();
  bool sharp = !brush.IsSolid() && t.M12 == 0 && t.M21 == 0 && std::fabs(t.M11) >= 0.5 && std::fabs(t.M11) <= 2 &&
               std::fabs(t.M22) >= 0.5 && std::fabs(t.M22) <= 2;
  PaintStep(APath.Bounds, [&](platform::Graphics& G) {
    G.SetTransform(FGraphicsBase);
    platform::InterpolationMode saved = G.GetInterpolationMode();
    if (sharp) G.SetInterpolationMode(platform::InterpolationMode::NearestNeighbor);
    G.FillPath(brush, APath.Path);
    if (sharp) G.SetInterpolationMode(saved);
  });
}

void TkwPDFRenderingInterpreter::DoFillPath(bool ANonZero) {
  if (!PaintsVectors() || !FGraphics || FPaths.empty()) return;
  TkwPDFFillPath path;
  if (!TBuilder::CreateFillPath(FPaths, UserToDevice(), ANonZero, ClipBounds(), path)) return;
  platform::Brush pattern;
  if (IsPatternColor(false) && !PatternBrush(false, path.Bounds, pattern)) return;
  FillDevicePath(path, IsPatternColor(false) ? &pattern : nullptr);
}

void TkwPDFRenderingInterpreter::DoStrokePath() {
  if (!PaintsVectors() || !FGraphics || FPaths.empty()) return;
  platform::Brush brush = platform::Brush::Solid(StrokeColor());
  if (IsPatternColor(true) && !PatternBrush(true, ClipBounds(), brush)) return;
  StrokeSubpaths(FPaths, FGraphicsState->FParameters->FLineWidth, brush);
}

void TkwPDFRenderingInterpreter::StrokeSubpaths(const TkwPDFPaths& APaths, double ALineWidth,
                                                const platform::Brush& ABrush) {
  const TkwPDFGraphicsStateParameters& p = *FGraphicsState->FParameters;
  Matrix m = UserToDevice();
  double sMax = 0, sMin = 0;
  ScalesOf(m, sMax, sMin);
  if (!(sMax > 0) || !std::isfinite(sMax)) return;
  bool conformal = sMax - sMin <= 0.01 * sMax;
  double lineWidth = std::fabs(ALineWidth);
  double deviceWidth = lineWidth * (conformal ? sMax : std::sqrt(sMax * sMin));
  // Lines thinner than a pixel are drawn one pixel wide (as the common readers do).
  bool thin = !(deviceWidth >= 1);
  platform::Pen pen(ABrush, 1);
  platform::LineCap cap = p.FLineCapStyle == 1 ? platform::LineCap::Round
                          : p.FLineCapStyle == 2 ? platform::LineCap::Square
                                                 : platform::LineCap::Flat;
  pen.StartCap = pen.EndCap = cap;
  pen.Dashes = cap == platform::LineCap::Round ? platform::DashCap::Round : platform::DashCap::Flat;
  pen.Join = p.FLineJoinStyle == 1 ? platform::LineJoin::Round
             : p.FLineJoinStyle == 2 ? platform::LineJoin::Bevel
                                     : platform::LineJoin::Miter;
  pen.MiterLimit = std::max(1.0, p.FMiterLimit);
  const TkwPDFLineStyle* dash = p.FLineStyle.get();
  double dashTotal = 0;
  if (dash)
    for (double d : dash->FPattern) dashTotal += std::isfinite(d) ? std::fabs(d) : 0;

  for (const TkwPDFSubpath& sub : APaths) {
    if (IsCanceled()) return;
    platform::Path path;
    Matrix world = FGraphicsBase;
    double unit;  // device pixels per path unit along the line
    if (conformal || thin) {
      bool axis = conformal && TBuilder::IsAxisAligned(sub, m);
      int snap = axis ? std::max(1, int(std::lround(deviceWidth))) : 0;
      pen.Width = axis ? snap : std::max(1.0, deviceWidth);
      if (!TBuilder::CreateStrokePath(sub, m, snap, path)) continue;
      unit = conformal ? sMax : std::sqrt(sMax * sMin);
    } else {
      // Stretched pens: stroke in user space under the transform.
      if (!TBuilder::CreateStrokePath(sub, Matrix(), 0, path)) continue;
      world = m * FGraphicsBase;
      pen.Width = lineWidth;
      unit = 1;
    }
    pen.DashPattern.clear();
    pen.DashOffset = 0;
    // A dash period below half a pixel is a solid line to the eye (and a
    // flood of dashes to the stroker).
    if (dash && !dash->FPattern.empty() && dashTotal * unit * (dash->FPattern.size() % 2 ? 2 : 1) >= 0.5) {
      for (double d : dash->FPattern) {
        double v = std::isfinite(d) ? std::fabs(d) * unit : 0;
        // A zero dash with round or square caps is a dot.
        if (v <= 0 && cap != platform::LineCap::Flat) v = 0.001;
        pen.DashPattern.push_back(v / pen.Width);
      }
      double phase = std::isfinite(dash->FPhase) ? dash->FPhase : 0;
      pen.DashOffset = phase * unit / pen.Width;
    }
    RectF bounds = path.GetBounds(conformal || thin ? nullptr : &m);
    double grow = pen.Width * (conformal || thin ? 1 : sMax) * std::max(1.0, pen.MiterLimit) + 2;
    bounds = {bounds.X - grow, bounds.Y - grow, bounds.Width + 2 * grow, bounds.Height + 2 * grow};
    PaintStep(bounds, [&](platform::Graphics& G) {
      G.SetTransform(world);
      G.DrawPath(pen, path);
      G.SetTransform(FGraphicsBase);
    });
  }
}

}  // namespace kw
