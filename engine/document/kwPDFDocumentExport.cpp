#include "engine/document/kwPDFDocumentExport.h"

#include <cmath>
#include <filesystem>

#include "engine/model/kwPDFPage.h"
#include "engine/render/kwPDFGraphicsDevice.h"
#include "platform/graphics/kwCanvas.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwPaintThreads.h"
#include "platform/imaging/kwImageEncoders.h"
#include "platform/imaging/kwTiffWriter.h"

namespace kw {
namespace {

// Width and height of the page in points as shown (its own rotation applied).
TkwPointF ShownSize(const TkwPDFPage& APage) {
  TkwPDFRectangle b = APage.Bounds();
  if (b.IsNull() || b.Width() == 0 || b.Height() == 0) return {612, 792};
  return APage.Size();
}

bool IsQuarterTurn(TkwPDFRotationAngle A) {
  return A == TkwPDFRotationAngle::raPlus90 || A == TkwPDFRotationAngle::raMinus90;
}

}  // namespace

TkwPDFDocumentExport::TkwPDFDocumentExport(TkwPDFDocument& ADocument, double AZoomFactor,
                                           TkwPDFRotationAngle ARotationAngle, TProgress AHandler,
                                           TCancel ACancelCallback)
    : FDocument(ADocument),
      FZoomFactor(AZoomFactor),
      FRotationAngle(ARotationAngle),
      FHandler(std::move(AHandler)),
      FCancelCallback(std::move(ACancelCallback)) {}

TkwPDFDocumentExport TkwPDFDocumentExport::CreateEx(TkwPDFDocument& ADocument, int AWidth,
                                                    TkwPDFRotationAngle ARotationAngle, TProgress AHandler,
                                                    TCancel ACancelCallback) {
  TkwPDFDocumentExport e(ADocument, 1, ARotationAngle, std::move(AHandler), std::move(ACancelCallback));
  e.FFixedWidth = AWidth;
  return e;
}

TkwPDFDocumentExport::TGeometry TkwPDFDocumentExport::GeometryAtScale(const TkwPDFPage& APage, double AScale,
                                                                     TkwPDFRotationAngle AAngle) {
  TkwPointF size = ShownSize(APage);
  TGeometry g;
  g.Scale = AScale;
  g.Width = int(std::lround(size.X * AScale));
  g.Height = int(std::lround(size.Y * AScale));
  if (IsQuarterTurn(AAngle)) std::swap(g.Width, g.Height);
  return g;
}

TkwPDFDocumentExport::TGeometry TkwPDFDocumentExport::Geometry(const TkwPDFPage& APage) const {
  TkwPointF size = ShownSize(APage);
  if (FFixedWidth > 0) {
    TGeometry g;
    double width = IsQuarterTurn(FRotationAngle) ? size.Y : size.X;
    double height = IsQuarterTurn(FRotationAngle) ? size.X : size.Y;
    g.Scale = FFixedWidth / width;
    g.Width = FFixedWidth;
    g.Height = int(FFixedWidth * height / width);  // truncated
    return g;
  }
  return GeometryAtScale(APage, APage.UserUnit() * FZoomFactor * 96.0 / 72.0, FRotationAngle);
}

bool TkwPDFDocumentExport::RenderPageAtScale(TkwPDFPage& APage, double AScale, TkwPDFRotationAngle AAngle,
                                             platform::Bitmap& ABitmap, const TCancel& ACancel,
                                             std::vector<std::string>* AWarnings) {
  TGeometry g = GeometryAtScale(APage, AScale, AAngle);
  return RenderPageGeometry(APage, g, AAngle, ABitmap, ACancel, AWarnings);
}

bool TkwPDFDocumentExport::RenderPageGeometry(TkwPDFPage& APage, const TGeometry& AGeometry,
                                              TkwPDFRotationAngle AAngle, platform::Bitmap& ABitmap,
                                              const TCancel& ACancel, std::vector<std::string>* AWarnings) {
  if (ACancel && ACancel()) return false;
  if (AGeometry.Width <= 0 || AGeometry.Height <= 0 || !std::isfinite(AGeometry.Scale))
    throw EkwPDFException("the page has no size to render");
  platform::CheckImageSize(AGeometry.Width, AGeometry.Height, "page picture");
  if (ABitmap.IsNull() || ABitmap.Width() != AGeometry.Width || ABitmap.Height() != AGeometry.Height ||
      ABitmap.Format() != platform::PixelFormat::PArgb32)
    ABitmap = platform::Bitmap::Create(AGeometry.Width, AGeometry.Height, platform::PixelFormat::PArgb32);
  platform::EnsurePaintRuntime();
  platform::BitmapCanvas canvas(ABitmap);
  TkwPDFRenderParameters parameters;
  parameters.Canvas = &canvas;
  parameters.Rect = {0, 0, AGeometry.Width, AGeometry.Height};
  parameters.ScaleFactor = AGeometry.Scale;
  parameters.Angle = AAngle;
  parameters.CancelCallback = ACancel;
  TkwPDFGraphicsDevice device;
  device.Export(APage, parameters);
  if (AWarnings) AWarnings->insert(AWarnings->end(), device.Warnings().begin(), device.Warnings().end());
  return true;
}

bool TkwPDFDocumentExport::RenderPage(int AIndex, platform::Bitmap& ABitmap, std::vector<std::string>* AWarnings) const {
  TkwPDFPage* page = FDocument.Pages().Items(AIndex);
  if (!page) throw EkwPDFException("no such page");
  return RenderPageGeometry(*page, Geometry(*page), FRotationAngle, ABitmap, FCancelCallback, AWarnings);
}

bool TkwPDFDocumentExport::ExportToBitmaps(TkwPDFDocument& ADocument, const std::string& AFolder,
                                           const std::string& AFilePrefix, double AZoomFactor,
                                           TkwPDFRotationAngle ARotationAngle, TProgress AHandler) {
  std::filesystem::path folder(AFolder);
  if (!std::filesystem::exists(folder)) std::filesystem::create_directory(folder);
  TkwPDFDocumentExport e(ADocument, AZoomFactor, ARotationAngle, AHandler);
  int count = ADocument.WalkedPageCount();
  bool rendered = false;
  platform::Bitmap bitmap;
  for (int i = 0; i < count; ++i) {
    rendered = e.RenderPage(i, bitmap);
    if (rendered) {
      std::string name = (folder / (AFilePrefix + std::to_string(i) + ".png")).string();
      if (!platform::WriteFileBytes(name, platform::EncodePng(bitmap.ConvertTo(platform::PixelFormat::Rgb32))))
        throw EkwPDFException("cannot write " + name);
    }
    if (AHandler) AHandler(count ? (i + 1) * 100 / count : 100);
  }
  return rendered;
}

std::vector<uint8_t> TkwPDFDocumentExport::ExportToTIFF(TkwPDFDocument& ADocument, double AZoomFactor,
                                                        TkwPDFRotationAngle ARotationAngle, TProgress AHandler) {
  try {
    TkwPDFDocumentExport e(ADocument, AZoomFactor, ARotationAngle, AHandler);
    platform::TiffWriter writer;
    int count = ADocument.WalkedPageCount();
    platform::Bitmap bitmap;
    for (int i = 0; i < count; ++i) {
      if (e.RenderPage(i, bitmap)) writer.AddPage(bitmap.ConvertTo(platform::PixelFormat::Rgb32), 96 * AZoomFactor);
      if (AHandler) AHandler(count ? (i + 1) * 100 / count : 100);
    }
    return writer.Finish();
  } catch (const std::exception&) {
    return {};
  }
}

bool TkwPDFDocumentExport::ExportToTIFF(TkwPDFDocument& ADocument, const std::string& AFileName, double AZoomFactor,
                                        TkwPDFRotationAngle ARotationAngle, TProgress AHandler) {
  std::vector<uint8_t> bytes = ExportToTIFF(ADocument, AZoomFactor, ARotationAngle, std::move(AHandler));
  return !bytes.empty() && platform::WriteFileBytes(AFileName, bytes);
}

platform::Bitmap TkwPDFDocumentExport::ExportToBitmapByZoomFactor(TkwPDFDocument& ADocument, int APageIndex,
                                                                  double AZoomFactor, TkwPDFRotationAngle ARotationAngle,
                                                                  TCancel ACancel) {
  platform::Bitmap bitmap;
  TkwPDFDocumentExport e(ADocument, AZoomFactor, ARotationAngle, nullptr, std::move(ACancel));
  if (!e.RenderPage(APageIndex, bitmap)) return {};
  return bitmap;
}

platform::Bitmap TkwPDFDocumentExport::ExportToBitmapBySize(TkwPDFDocument& ADocument, int APageIndex, int AWidth,
                                                            TkwPDFRotationAngle ARotationAngle, TCancel ACancel) {
  platform::Bitmap bitmap;
  TkwPDFDocumentExport e = CreateEx(ADocument, AWidth, ARotationAngle, nullptr, std::move(ACancel));
  if (!e.RenderPage(APageIndex, bitmap)) return {};
  return bitmap;
}

}  // namespace kw
