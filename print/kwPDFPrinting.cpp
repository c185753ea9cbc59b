/*
 * Places one page on the print canvas. TargetRect and DeviceScale turn the link's placement
 * (content bounds, centring, page scale) into device pixels. PrintPage then either runs this
 * device's export straight onto the canvas, keeping vectors, or renders a bitmap at a capped
 * resolution and stretches it over the same rectangle.
 */
#include "print/kwPDFPrinting.h"

#include <algorithm>
#include <cmath>

#include "engine/base/kwScopeGuard.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFPage.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwCanvas.h"
#include "platform/graphics/kwGraphics.h"
#include "print/kwPDFPrintBackdropProbe.h"

namespace kw {

namespace {

// Replaces each pixel of a premultiplied ARGB bitmap by its luminance.
void ToGray(platform::Bitmap& ABitmap) {
  for (int y = 0; y < ABitmap.Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(ABitmap.ScanLine(y));
    for (int x = 0; x < ABitmap.Width(); ++x) {
      uint32_t p = row[x];
      uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      // The weights sum to 256, so white stays 255. Each premultiplied channel is at most the
      // alpha, and so is their weighted mean, so the pixel stays valid with its alpha unchanged.
      uint32_t l = (r * 77 + g * 150 + b * 29) >> 8;
      row[x] = (p & 0xFF000000u) | l << 16 | l << 8 | l;
    }
  }
}

}  // namespace

double TkwPDFPrinting::DeviceScale(const TkwPDFPrintPageInfo& AInfo, const TkwPDFPrintParameters& AParameters) {
  double userUnit = AInfo.Page ? AInfo.Page->UserUnit() : 1.0;
  // ScaleFactor is link units per point, and DPI/UnitsPerInch turns units into pixels. With scale
  // 96/72, user unit 1, DPI 600 and zoom 100 this is 600/72, about 8.33 pixels per point.
  return AInfo.ScaleFactor * userUnit * AParameters.DPI / AParameters.UnitsPerInch * AParameters.ZoomFactor / 100;
}

platform::Rect TkwPDFPrinting::TargetRect(const TkwPDFPrintPageInfo& AInfo, const TkwPDFPrintParameters& AParameters) {
  platform::RectF content = AParameters.ContentBounds;
  if (AParameters.FitToPageWidth) content.X = content.Y = 0;
  double w = AInfo.RealSize.X * AInfo.ScaleFactor, h = AInfo.RealSize.Y * AInfo.ScaleFactor;
  double x = AParameters.CenterOnPageH ? content.X + (content.Width - w) / 2 : content.X;
  double y = AParameters.CenterOnPageV ? content.Y + (content.Height - h) / 2 : content.Y;
  double k = AParameters.DPI / AParameters.UnitsPerInch * AParameters.ZoomFactor / 100;
  // Example: content 768 wide and page width 612 give x = 78. At DPI 600 and 96 units per inch k
  // is 6.25, so left = lround(487.5) = 488 and right = lround(4312.5) = 4313.
  int left = int(std::lround(x * k)), top = int(std::lround(y * k));
  int right = int(std::lround((x + w) * k)), bottom = int(std::lround((y + h) * k));
  return {left, top, std::max(1, right - left), std::max(1, bottom - top)};
}

TkwPDFPrinting::TOutput TkwPDFPrinting::PrintPage(const TkwPDFPrintPageInfo& AInfo, TkwPDFPrintParameters& AParameters,
                                                  std::vector<std::string>* AWarnings) {
  // With no page or no canvas nothing is drawn, and Vector is reported.
  if (!AInfo.Page || !AParameters.Canvas) return TOutput::Vector;
  platform::Rect target = TargetRect(AInfo, AParameters);
  double scale = DeviceScale(AInfo, AParameters);
  // NeedsBackdrop is evaluated last, so the probe pass over the page's commands runs only when
  // printing for real with no forced bitmap.
  bool asImage = !AParameters.IsPrinting || AParameters.AsImage || AParameters.GrayShading ||
                 TkwPDFPrintBackdropProbe::NeedsBackdrop(*AInfo.Page, AInfo.Angle);
  if (!asImage) {
    // These fields of the caller's parameters are overwritten for this page.
    AParameters.Rect = target;
    AParameters.Position = {float(target.X), float(target.Y)};
    AParameters.ScaleFactor = scale;
    AParameters.Angle = AInfo.Angle;
    TkwPDFPrinting device;
    // Makes FillBackground leave the paper unpainted.
    device.FOnPaper = true;
    device.Export(*AInfo.Page, AParameters);
    if (AWarnings) AWarnings->insert(AWarnings->end(), device.Warnings().begin(), device.Warnings().end());
    return TOutput::Vector;
  }
  // Through a bitmap at a bounded resolution, stretched onto the target.
  double bitmapScale = scale * std::min(1.0, AParameters.MaxBitmapDPI / AParameters.DPI);
  platform::Bitmap bitmap;
  // When rendering fails nothing is drawn, but Bitmap is still returned.
  if (!TkwPDFDocumentExport::RenderPageAtScale(*AInfo.Page, bitmapScale, AInfo.Angle, bitmap,
                                               AParameters.CancelCallback, AWarnings))
    return TOutput::Bitmap;
  if (AParameters.GrayShading) ToGray(bitmap);
  platform::Canvas& canvas = *AParameters.Canvas;
  canvas.Lock();
  TkwScopeGuard unlock([&] { canvas.Unlock(); });
  std::unique_ptr<platform::Graphics> graphics = canvas.CreateGraphics(target);
  graphics->SetInterpolationMode(platform::InterpolationMode::HighQualityBicubic);
  graphics->SetPixelOffsetMode(platform::PixelOffsetMode::Half);
  // The three points are the image's upper-left, upper-right and lower-left corners, which
  // stretches the bitmap onto target.
  const platform::PointF corners[3] = {{double(target.X), double(target.Y)},
                                       {double(target.X + target.Width), double(target.Y)},
                                       {double(target.X), double(target.Y + target.Height)}};
  graphics->DrawImage(bitmap, corners);
  graphics->Flush();
  return TOutput::Bitmap;
}

void TkwPDFPrinting::FillBackground() {
  if (!FOnPaper) TkwPDFGraphicsDevice::FillBackground();
}

}  // namespace kw
