#include "app/viewer/kwPDFViewerPageRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFPage.h"
#include "engine/render/kwPDFGraphicsDevice.h"
#include "platform/graphics/kwGraphicsQt.h"

namespace kw {
namespace {

// Paints the page's images only, on a transparent background: where they lie
// is what the dark mode keeps.
class TkwPDFViewerImageMaskDevice : public TkwPDFImageRenderer {
protected:
  void FillBackground() override {}
};

QImage RenderImagesOnly(TkwPDFPage& APage, double AScale, TkwPDFRotationAngle AAngle, QSize ASize,
                        const std::function<bool()>& ACanceled) {
  platform::Bitmap bitmap = platform::Bitmap::Create(ASize.width(), ASize.height(), platform::PixelFormat::PArgb32);
  platform::BitmapCanvas canvas(bitmap);
  TkwPDFRenderParameters parameters;
  parameters.Canvas = &canvas;
  parameters.Rect = {0, 0, ASize.width(), ASize.height()};
  parameters.ScaleFactor = AScale;
  parameters.Angle = AAngle;
  parameters.CancelCallback = ACanceled;
  TkwPDFViewerImageMaskDevice device;
  device.Export(APage, parameters);
  return platform::ImageFromBitmap(bitmap);
}

// Lightness inverted in HSL, hue and saturation kept.
inline QRgb InvertLightness(QRgb APixel) {
  int r = qRed(APixel), g = qGreen(APixel), b = qBlue(APixel);
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // L' = 1 - L moves every channel by the same amount: (255 - mx - mn).
  int shift = 255 - mx - mn;
  return qRgba(r + shift, g + shift, b + shift, qAlpha(APixel));
}

}  // namespace

QImage kwRenderViewerPageImages(TkwPDFPage& APage, double AScale, QSize ASize, const std::function<bool()>& ACanceled) {
  return RenderImagesOnly(APage, AScale, TkwPDFRotationAngle::ra0, ASize, ACanceled);
}

void kwApplyDarkMode(QImage& APage, const QImage& AImages) {
  if (APage.isNull()) return;
  if (APage.format() != QImage::Format_ARGB32_Premultiplied && APage.format() != QImage::Format_RGB32)
    APage = APage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  bool masked = !AImages.isNull() && AImages.size() == APage.size();
  QImage mask = masked ? AImages.convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
  for (int y = 0; y < APage.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(APage.scanLine(y));
    const auto* keep = masked ? reinterpret_cast<const QRgb*>(mask.constScanLine(y)) : nullptr;
    for (int x = 0; x < APage.width(); ++x) {
      // The page is opaque, so premultiplied and plain values agree.
      QRgb dark = InvertLightness(row[x]);
      int a = keep ? qAlpha(keep[x]) : 0;
      if (a == 0) {
        row[x] = dark;
      } else if (a < 255) {
        auto mix = [a](int AOriginal, int ADark) { return (AOriginal * a + ADark * (255 - a) + 127) / 255; };
        row[x] = qRgba(mix(qRed(row[x]), qRed(dark)), mix(qGreen(row[x]), qGreen(dark)),
                       mix(qBlue(row[x]), qBlue(dark)), qAlpha(row[x]));
      }
    }
  }
}

QImage kwRenderViewerPage(TkwPDFDocument& ADocument, const TkwPDFViewerRenderRequest& ARequest,
                          const std::function<bool()>& ACanceled) {
  TkwPDFPage* page = ADocument.PageWalkingTo(ARequest.PageIndex);
  if (!page) return {};
  double scale = ARequest.Scale;
  if (ARequest.Width > 0) {
    auto g = TkwPDFDocumentExport::GeometryAtScale(*page, 1, ARequest.Angle);
    if (g.Width <= 0) return {};
    scale = double(ARequest.Width) / g.Width;
  }
  platform::Bitmap bitmap;
  QImage result;
  page->RunLocked([&] {
    if (!TkwPDFDocumentExport::RenderPageAtScale(*page, scale * page->UserUnit(), ARequest.Angle, bitmap, ACanceled))
      return;
    result = platform::ImageFromBitmap(bitmap);
    if (ARequest.DarkMode && !(ACanceled && ACanceled())) {
      QImage images = RenderImagesOnly(*page, scale * page->UserUnit(), ARequest.Angle, result.size(), ACanceled);
      result.detach();
      kwApplyDarkMode(result, images);
    }
  });
  if (ACanceled && ACanceled()) return {};
  if (!result.isNull()) result.setDevicePixelRatio(ARequest.DevicePixelRatio);
  return result;
}

}  // namespace kw
