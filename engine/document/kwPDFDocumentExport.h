#pragma once
// Pages to pictures: one page by zoom factor or by pixel width, every page as
// PNG files into a folder, or all pages as one multi-page TIFF.
#include <functional>
#include <string>
#include <vector>

#include "engine/document/kwPDFDocument.h"
#include "platform/graphics/kwBitmap.h"

namespace kw {

class TkwPDFPage;

class TkwPDFDocumentExport {
public:
  // Told the percentage of pages done.
  using TProgress = std::function<void(int APercent)>;
  using TCancel = std::function<bool()>;

  // AZoomFactor 1 is 96 pixels per inch.
  TkwPDFDocumentExport(TkwPDFDocument& ADocument, double AZoomFactor, TkwPDFRotationAngle ARotationAngle,
                       TProgress AHandler = nullptr, TCancel ACancelCallback = nullptr);
  // Every picture AWidth pixels wide.
  static TkwPDFDocumentExport CreateEx(TkwPDFDocument& ADocument, int AWidth, TkwPDFRotationAngle ARotationAngle,
                                       TProgress AHandler = nullptr, TCancel ACancelCallback = nullptr);

  // Size and scale of a page's picture.
  struct TGeometry {
    int Width = 0, Height = 0;
    double Scale = 1;  // device pixels per page unit
  };
  TGeometry Geometry(const TkwPDFPage& APage) const;
  // Renders page AIndex into ABitmap (made, or reused when its size and
  // format fit; opaque premultiplied ARGB). False when canceled before drawing.
  bool RenderPage(int AIndex, platform::Bitmap& ABitmap, std::vector<std::string>* AWarnings = nullptr) const;

  // Renders APage at AScale device pixels per page unit (any rotation of
  // the view), into ABitmap as RenderPage does.
  static bool RenderPageAtScale(TkwPDFPage& APage, double AScale, TkwPDFRotationAngle AAngle, platform::Bitmap& ABitmap,
                                const TCancel& ACancel = nullptr, std::vector<std::string>* AWarnings = nullptr);
  // Size of a page's picture at a scale (a page without a MediaBox is US Letter).
  static TGeometry GeometryAtScale(const TkwPDFPage& APage, double AScale, TkwPDFRotationAngle AAngle);

  // Files AFolder/AFilePrefix<i>.png for page indexes i from 0; the folder is
  // created when missing. True when the last page was written; errors raise.
  static bool ExportToBitmaps(TkwPDFDocument& ADocument, const std::string& AFolder, const std::string& AFilePrefix,
                              double AZoomFactor, TkwPDFRotationAngle ARotationAngle, TProgress AHandler = nullptr);
  // All pages as one multi-page TIFF; false (nothing raised) when it cannot be built or written.
  static bool ExportToTIFF(TkwPDFDocument& ADocument, const std::string& AFileName, double AZoomFactor,
                           TkwPDFRotationAngle ARotationAngle, TProgress AHandler = nullptr);
  static std::vector<uint8_t> ExportToTIFF(TkwPDFDocument& ADocument, double AZoomFactor,
                                           TkwPDFRotationAngle ARotationAngle, TProgress AHandler = nullptr);
  // One page's picture (a null bitmap when canceled before drawing).
  static platform::Bitmap ExportToBitmapByZoomFactor(TkwPDFDocument& ADocument, int APageIndex, double AZoomFactor,
                                                     TkwPDFRotationAngle ARotationAngle, TCancel ACancel = nullptr);
  static platform::Bitmap ExportToBitmapBySize(TkwPDFDocument& ADocument, int APageIndex, int AWidth,
                                               TkwPDFRotationAngle ARotationAngle, TCancel ACancel = nullptr);

private:
  static bool RenderPageGeometry(TkwPDFPage& APage, const TGeometry& AGeometry, TkwPDFRotationAngle AAngle,
                                 platform::Bitmap& ABitmap, const TCancel& ACancel, std::vector<std::string>* AWarnings);

  TkwPDFDocument& FDocument;
  double FZoomFactor = 1;
  int FFixedWidth = 0;
  TkwPDFRotationAngle FRotationAngle = TkwPDFRotationAngle::ra0;
  TProgress FHandler;
  TCancel FCancelCallback;
};

}  // namespace kw
