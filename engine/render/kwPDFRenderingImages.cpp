// Images of the rendering interpreter: decoded bitmaps placed on the unit
// square of user space, image masks painted in the fill colour.
#include <cmath>
#include <span>
#include <vector>

#include "engine/render/kwPDFImageDataStorage.h"
#include "engine/render/kwPDFRenderingInterpreter.h"

namespace kw {

void TkwPDFRenderingInterpreter::DoDrawImage(TkwPDFObject* AImage) {
  if (auto* image = dynamic_cast<TkwPDFDocumentImage*>(AImage)) DrawDocumentImage(*image);
}

void TkwPDFRenderingInterpreter::DoDrawInlineImage(const TkwPDFPaintImageCommand& ACommand) {
  TkwPDFDocumentImageRef image = TkwPDFDocumentImage::CreateInline(ACommand, nullptr);
  if (image) DrawDocumentImage(*image);
}

void TkwPDFRenderingInterpreter::DrawDocumentImage(TkwPDFDocumentImage& AImage) {
  if (!FGraphics || IsCanceled()) return;
  TkwPDFTransformationMatrix toDevice = TkwPDFTransformationMatrix::Multiply(TransformMatrix(), DeviceTransformMatrix());
  TkwPDFImageParameters parameters = TkwPDFImageParameters::ForDevice(toDevice);
  parameters.ShouldInterpolate = AImage.NeedInterpolate();
  TkwPDFDecodedImageRef data = TkwPDFImageDataStorage::GetImage(AImage, parameters);
  if (!data || data->Width <= 0 || data->Height <= 0) {
    AddWarning("an image cannot be drawn");
    return;
  }
  bool mask = data->Format == TkwPDFDecodedImageFormat::difMask8;
  // The decoded pixels are immutable: the bitmap only reads them.
  uint8_t* pixels = const_cast<uint8_t*>(data->Pixels.data());
  static const std::vector<platform::Argb> kGray = [] {
    std::vector<platform::Argb> p(256);
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    return p;
  }();
  platform::Bitmap bitmap = platform::Bitmap::Wrap(pixels, data->Width, data->Height, data->Stride,
                                                   mask ? platform::PixelFormat::Indexed8 : platform::PixelFormat::PArgb32,
                                                   mask ? std::span<const platform::Argb>(kGray) : std::span<const platform::Argb>());
  DrawBitmap(bitmap, mask, true);
}

platform::Bitmap TkwPDFRenderingInterpreter::ColorizeMask(const platform::Bitmap& AMask) const {
  // One byte of coverage per pixel (an 8-bit bitmap's index) or the alpha of a 32-bit one.
  platform::Argb fill = FillColor();
  uint32_t fa = platform::AlphaOf(fill);
  int w = AMask.Width(), h = AMask.Height();
  bool bytes = AMask.Format() == platform::PixelFormat::Indexed8;
  platform::Bitmap colored = platform::Bitmap::Create(w, h, platform::PixelFormat::PArgb32);
  uint32_t premultiplied[256];
  for (uint32_t c = 0; c < 256; ++c) {
    uint32_t a = c * fa / 255;
    premultiplied[c] = (a << 24) | ((platform::RedOf(fill) * a / 255) << 16) |
                       ((platform::GreenOf(fill) * a / 255) << 8) | (platform::BlueOf(fill) * a / 255);
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = AMask.ScanLine(y);
    uint32_t* out = reinterpret_cast<uint32_t*>(colored.ScanLine(y));
    for (int x = 0; x < w; ++x) out[x] = premultiplied[bytes ? in[x] : in[x * 4 + 3]];
  }
  return colored;
}

void TkwPDFRenderingInterpreter::DrawBitmap(const platform::Bitmap& ABitmap, bool AMask, bool ASmooth) {
  if (!FGraphics || ABitmap.IsNull() || IsCanceled()) return;
  platform::Matrix m = UserToDevice();
  platform::PointF destination[3] = {m.Map({0, 1}), m.Map({1, 1}), m.Map({0, 0})};
  platform::PointF last = m.Map({1, 0});
  double l = destination[0].X, r = l, t = destination[0].Y, b = t;
  for (platform::PointF p : {destination[1], destination[2], last})
    l = std::min(l, p.X), r = std::max(r, p.X), t = std::min(t, p.Y), b = std::max(b, p.Y);
  if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b)) return;
  double deviceWidth = std::hypot(destination[1].X - destination[0].X, destination[1].Y - destination[0].Y);
  double deviceHeight = std::hypot(destination[2].X - destination[0].X, destination[2].Y - destination[0].Y);
  // Enlarged four times or more, pixels stay sharp squares (as the common readers show them).
  bool smooth = ASmooth && !(deviceWidth >= 4 * ABitmap.Width() && deviceHeight >= 4 * ABitmap.Height());

  if (AMask && IsPatternColor(false)) {
    FillMaskWithPattern(ABitmap, destination, {l, t, r - l, b - t}, smooth);
    return;
  }
  const platform::Bitmap* image = &ABitmap;
  platform::Bitmap colored;
  platform::ImageAttributes attributes;
  if (AMask) {
    // Stencil: the fill colour (with its alpha) where the mask is opaque.
    colored = ColorizeMask(ABitmap);
    image = &colored;
  } else {
    attributes.AlphaScale = std::clamp(FGraphicsState->FParameters->FNonStrokingColorAlpha, 0.0, 1.0);
  }
  PaintStep({l, t, r - l, b - t}, [&](platform::Graphics& G) {
    G.SetTransform(FGraphicsBase);
    platform::InterpolationMode saved = G.GetInterpolationMode();
    G.SetInterpolationMode(smooth ? platform::InterpolationMode::HighQualityBicubic
                                  : platform::InterpolationMode::NearestNeighbor);
    G.DrawImage(*image, destination, std::nullopt, &attributes);
    G.SetInterpolationMode(saved);
  });
}

}  // namespace kw
