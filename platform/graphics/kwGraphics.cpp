/*
 * Runs a Graphics object over a QPainter, either one it owns on a bitmap or a caller's painter
 * given to Impl::Begin. Impl holds the world transform, the clip in device coordinates, the modes
 * and a stack of saved states. Each setter updates Impl and then pushes the result into the
 * painter through ApplyHints, ApplyTransform and ApplyClip. The painter's transform is the world
 * transform plus a half-pixel shift, which lines up this API's pixel model with how Qt samples
 * pixels. Drawing calls then pass paths, brushes and images straight to the painter.
 */
#include "platform/graphics/kwGraphics.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwGraphicsPrivate.h"
#include "platform/graphics/kwPath.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/graphics/kwQtPrivateDraw.h"

namespace kw::platform {

// Order matters: ApplyClip saves and restores the painter's transform and reads PixelShift, so the
// transform must already be current when it runs.
void Graphics::Impl::Begin(QPainter* APainter, const Rect& ALimit) {
  Painter = APainter;
  Limit = ALimit;
  Clip = Region(ALimit);
  ApplyHints();
  ApplyTransform();
  ApplyClip();
}

double Graphics::Impl::PixelShift() const { return PixelShift(Smoothing == SmoothingMode::AntiAlias); }

double Graphics::Impl::PixelShift(bool AAntialias) const {
  // Our device pixel (0, 0) has its centre at (0.5, 0.5) with offset Half and
  // at (0, 0) with offset None. Qt's antialiased rendering covers pixel (0, 0)
  // with [0, 1) (centre 0.5); its aliased rendering fills a pixel when its
  // corner point (0, 0) is inside (centre 0).
  bool half = Offset != PixelOffsetMode::None;
  // Cases: antialiased with Half gives 0 and with None gives 0.5; aliased with Half gives -0.5 and
  // with None gives 0.
  if (AAntialias) return half ? 0.0 : 0.5;
  return half ? -0.5 : 0.0;
}

QTransform Graphics::Impl::DeviceTransform() const { return DeviceTransform(Smoothing == SmoothingMode::AntiAlias); }

QTransform Graphics::Impl::DeviceTransform(bool AAntialias) const {
  QTransform t = ToQTransform(World);
  double shift = PixelShift(AAntialias);
  // The shift acts after the world transform, so it moves device pixels rather than world units.
  if (shift != 0) t *= QTransform::fromTranslate(shift, shift);
  return t;
}

void Graphics::Impl::ApplyTransform() { Painter->setTransform(DeviceTransform()); }

void Graphics::Impl::ApplyClip() {
  // The limit is given in plain device pixels, so the transform is taken off while it is set;
  // ReplaceClip first drops any earlier clip on the painter.
  QTransform saved = Painter->transform();
  Painter->resetTransform();
  Painter->setClipRect(QRect(Limit.X, Limit.Y, Limit.Width, Limit.Height), Qt::ReplaceClip);
  Painter->setTransform(saved);
  Region clip = Clip;
  double shift = PixelShift();
  // The stored clip is in device coordinates and gets the same sampling shift as geometry, so clip
  // edges and filled edges line up.
  if (shift != 0) clip.Transform(Matrix::Translation(shift, shift));
  ApplyRegionClip(*Painter, *clip.GetNode(), false);
}

void Graphics::Impl::ApplyHints() {
  Painter->setRenderHint(QPainter::Antialiasing, Smoothing == SmoothingMode::AntiAlias);
  Painter->setRenderHint(QPainter::SmoothPixmapTransform, Interpolation != InterpolationMode::NearestNeighbor);
}

Graphics::Graphics(Bitmap& ATarget) : Graphics(ATarget, Rect{0, 0, ATarget.Width(), ATarget.Height()}) {}

Graphics::Graphics(Bitmap& ATarget, const Rect& ALimit) : FImpl(std::make_unique<Impl>()) {
  if (ATarget.IsNull()) throw GraphicsError("Graphics: null bitmap");
  if (IsIndexed(ATarget.Format())) throw GraphicsError("Graphics: cannot paint on an indexed bitmap");
  // Kept so CopyArea can read pixels back; the bitmap must outlive this object.
  FImpl->Image = &ATarget.GetImpl().Image;
  FImpl->OwnedPainter = std::make_unique<QPainter>();
  // An indexed or null bitmap is refused above, before the painter is started.
  if (!FImpl->OwnedPainter->begin(FImpl->Image)) throw GraphicsError("Graphics: cannot paint on the bitmap");
  FImpl->Begin(FImpl->OwnedPainter.get(), ALimit);
}

Graphics::Graphics(std::unique_ptr<Impl> AImpl) : FImpl(std::move(AImpl)) {}

Graphics::~Graphics() {
  if (!FImpl || !FImpl->Painter) return;
  // An owned painter is ended; a caller's painter gets back the state saved in
  // CreateGraphicsOnPainter.
  if (FImpl->OwnedPainter) FImpl->OwnedPainter->end();
  else if (FImpl->RestorePainter) FImpl->Painter->restore();
}

Rect Graphics::Limit() const { return FImpl->Limit; }

void Graphics::SetSmoothingMode(SmoothingMode AMode) {
  if (FImpl->Smoothing == AMode) return;
  // The shift depends on smoothing, so the old shift is read before the mode changes; transform
  // and clip are re-applied only when the shift moves.
  double shift = FImpl->PixelShift();
  FImpl->Smoothing = AMode;
  FImpl->ApplyHints();
  if (FImpl->PixelShift() != shift) {
    FImpl->ApplyTransform();
    FImpl->ApplyClip();
  }
}
SmoothingMode Graphics::GetSmoothingMode() const { return FImpl->Smoothing; }

void Graphics::SetPixelOffsetMode(PixelOffsetMode AMode) {
  // The offset changes the shift for both smoothing modes, so transform and clip are always
  // re-applied.
  FImpl->Offset = AMode;
  FImpl->ApplyTransform();
  FImpl->ApplyClip();
}
PixelOffsetMode Graphics::GetPixelOffsetMode() const { return FImpl->Offset; }

void Graphics::SetInterpolationMode(InterpolationMode AMode) {
  FImpl->Interpolation = AMode;
  FImpl->ApplyHints();
}
InterpolationMode Graphics::GetInterpolationMode() const { return FImpl->Interpolation; }

void Graphics::SetCompositionMode(CompositionMode AMode) {
  if (FImpl->Composition == AMode) return;
  FImpl->Composition = AMode;
  // Indexed by the enum value, so the order must follow the CompositionMode declaration.
  // Composition is not part of the saved state.
  static constexpr QPainter::CompositionMode kModes[] = {
      QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Multiply,
      QPainter::CompositionMode_Screen,     QPainter::CompositionMode_Overlay,
      QPainter::CompositionMode_Darken,     QPainter::CompositionMode_Lighten,
      QPainter::CompositionMode_ColorDodge, QPainter::CompositionMode_ColorBurn,
      QPainter::CompositionMode_HardLight,  QPainter::CompositionMode_SoftLight,
      QPainter::CompositionMode_Difference, QPainter::CompositionMode_Exclusion,
      QPainter::CompositionMode_Source};
  FImpl->Painter->setCompositionMode(kModes[int(AMode)]);
}
CompositionMode Graphics::GetCompositionMode() const { return FImpl->Composition; }

Matrix Graphics::GetTransform() const { return FImpl->World; }

void Graphics::SetTransform(const Matrix& AMatrix) {
  FImpl->World = AMatrix;
  FImpl->ApplyTransform();
}

void Graphics::ResetTransform() { SetTransform({}); }

void Graphics::MultiplyTransform(const Matrix& AMatrix, MatrixOrder AOrder) {
  // In row-vector order A * B applies A first, so Prepend makes AMatrix act before the current
  // world transform.
  SetTransform(AOrder == MatrixOrder::Prepend ? AMatrix * FImpl->World : FImpl->World * AMatrix);
}

void Graphics::TranslateTransform(double ADx, double ADy, MatrixOrder AOrder) {
  MultiplyTransform(Matrix::Translation(ADx, ADy), AOrder);
}

void Graphics::ScaleTransform(double ASx, double ASy, MatrixOrder AOrder) {
  MultiplyTransform(Matrix::Scaling(ASx, ASy), AOrder);
}

int Graphics::Save() {
  // The returned token is the new stack depth, counting from 1.
  FImpl->Saved.push_back({FImpl->World, FImpl->Clip, FImpl->Smoothing, FImpl->Offset, FImpl->Interpolation});
  return int(FImpl->Saved.size());
}

void Graphics::Restore(int AState) {
  // Out-of-range tokens are ignored. Restoring token 2 applies Saved[1] and shrinks the stack to 1
  // entry, so that token and all later ones are used up.
  if (AState <= 0 || AState > int(FImpl->Saved.size())) return;
  const Impl::State& s = FImpl->Saved[size_t(AState - 1)];
  FImpl->World = s.World;
  FImpl->Clip = s.Clip;
  FImpl->Smoothing = s.Smoothing;
  FImpl->Offset = s.Offset;
  FImpl->Interpolation = s.Interpolation;
  FImpl->Saved.resize(size_t(AState - 1));
  FImpl->ApplyHints();
  FImpl->ApplyTransform();
  FImpl->ApplyClip();
}

Region Graphics::GetClip() const {
  Region clip = FImpl->Clip;
  // The clip is kept in device coordinates and mapped back through the inverse world transform; a
  // singular transform leaves it in device coordinates.
  if (!FImpl->World.IsIdentity() && FImpl->World.IsInvertible()) clip.Transform(FImpl->World.Inverted());
  return clip;
}

void Graphics::SetClip(const Region& ARegion, CombineMode AMode) {
  Region device = ARegion;
  // The region is fixed in device coordinates at this call, so later transform changes do not move
  // the clip.
  device.Transform(FImpl->World);
  switch (AMode) {
    case CombineMode::Replace: FImpl->Clip = device; break;
    case CombineMode::Intersect: FImpl->Clip.Intersect(device); break;
    case CombineMode::Union: FImpl->Clip.Union(device); break;
  }
  FImpl->ApplyClip();
}

void Graphics::SetClip(const RectF& ARect, CombineMode AMode) { SetClip(Region(ARect), AMode); }

void Graphics::ResetClip() {
  // Drawing is still held to the limit rectangle, which ApplyClip sets on the painter.
  FImpl->Clip = Region::Infinite();
  FImpl->ApplyClip();
}

void Graphics::FillPath(const Brush& ABrush, const Path& APath) {
  if (APath.IsEmpty()) return;
  FImpl->Painter->fillPath(APath.GetImpl().QtPath, ABrush.GetImpl().QtBrush);
}

void Graphics::FillRectangle(const Brush& ABrush, const RectF& ARect) {
  Path path(FillMode::Winding);
  path.AddRectangle(ARect);
  FillPath(ABrush, path);
}

void Graphics::DrawPath(const Pen& APen, const Path& APath) {
  if (APath.IsEmpty()) return;
  FImpl->Painter->strokePath(APath.GetImpl().QtPath, ToQPen(APen));
}

void Graphics::DrawImage(const Bitmap& AImage, const PointF (&ADestination)[3],
                         const std::optional<RectF>& ASourceRect, const ImageAttributes* AAttributes) {
  if (AImage.IsNull()) throw GraphicsError("DrawImage: null image");
  RectF src = ASourceRect.value_or(RectF{0, 0, double(AImage.Width()), double(AImage.Height())});
  if (!(src.Width > 0) || !(src.Height > 0)) return;
  const PointF& p0 = ADestination[0];
  const PointF& p1 = ADestination[1];
  const PointF& p2 = ADestination[2];
  Matrix m;
  // Builds the map from source pixels to world space: (src.X, src.Y) goes to p0, the source
  // top-right to p1, and the bottom-left to p2. Example: src {0, 0, 100, 50} with p0 (10, 20), p1
  // (210, 20), p2 (10, 120) gives {2, 0, 0, 2, 10, 20}.
  m.M11 = (p1.X - p0.X) / src.Width;
  m.M12 = (p1.Y - p0.Y) / src.Width;
  m.M21 = (p2.X - p0.X) / src.Height;
  m.M22 = (p2.Y - p0.Y) / src.Height;
  m.Dx = p0.X - m.M11 * src.X - m.M21 * src.Y;
  m.Dy = p0.Y - m.M12 * src.X - m.M22 * src.Y;
  // A degenerate parallelogram has nothing to draw.
  if (!std::isfinite(m.Determinant()) || m.Determinant() == 0) return;
  QPainter& p = *FImpl->Painter;
  p.save();
  // The image map acts first, then the world transform and pixel shift; save and restore keep the
  // painter's own state.
  p.setTransform(ToQTransform(m) * FImpl->DeviceTransform());
  if (AAttributes && AAttributes->AlphaScale != 1) p.setOpacity(std::clamp(AAttributes->AlphaScale, 0.0, 1.0));
  QRectF rect = ToQRectF(src);
  // The source rect doubles as the target because the transform already places source pixels.
  p.drawImage(rect, AImage.GetImpl().Image, rect);
  p.restore();
}

void Graphics::DrawImage(const Bitmap& AImage, int AX, int AY) {
  if (AImage.IsNull()) throw GraphicsError("DrawImage: null image");
  FImpl->Painter->drawImage(QPointF(AX, AY), AImage.GetImpl().Image);
}

void Graphics::Clear(Argb AColor) {
  QPainter& p = *FImpl->Painter;
  p.save();
  // With no transform, the limit is in device pixels. The painter's clip still bounds the fill,
  // and Source mode writes the colour without blending.
  p.resetTransform();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRect(FImpl->Limit.X, FImpl->Limit.Y, FImpl->Limit.Width, FImpl->Limit.Height), ToQColor(AColor));
  p.restore();
}

Bitmap Graphics::CopyArea(const Rect& ARect) const {
  Bitmap result = Bitmap::Create(ARect.Width, ARect.Height, PixelFormat::PArgb32);
  // With no bitmap target, such as a printer, the new bitmap is returned without any pixels
  // copied.
  if (!FImpl->Image) return result;
  QPainter copier(&result.GetImpl().Image);
  // Source mode copies pixels exactly, alpha included, instead of blending them over the result.
  copier.setCompositionMode(QPainter::CompositionMode_Source);
  copier.drawImage(QPoint(0, 0), *FImpl->Image, QRect(ARect.X, ARect.Y, ARect.Width, ARect.Height));
  return result;
}

// Empty: this object keeps no drawing of its own waiting to be done.
void Graphics::Flush() {}

}  // namespace kw::platform
