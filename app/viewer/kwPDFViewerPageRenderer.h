#pragma once
// Renders one page of a document to a QImage for the viewers, optionally in
// the dark reading mode. Runs on any thread; the document must stay loaded.
#include <functional>

#include <QImage>

#include "engine/document/kwPDFDocument.h"

namespace kw {

struct TkwPDFViewerRenderRequest {
  int PageIndex = -1;
  // Device pixels per page point (zoom / 100 × DPI / 72 × device pixel ratio),
  // or, when AWidth is above 0, the width in device pixels to render to.
  double Scale = 1;
  int Width = 0;
  TkwPDFRotationAngle Angle = TkwPDFRotationAngle::ra0;
  bool DarkMode = false;
  double DevicePixelRatio = 1;
};

// The page's picture (premultiplied ARGB, device pixel ratio set), a null
// image when cancelled. Engine errors propagate.
QImage kwRenderViewerPage(TkwPDFDocument& ADocument, const TkwPDFViewerRenderRequest& ARequest,
                          const std::function<bool()>& ACanceled);

// The page's images only, on a transparent background, at AScale device
// pixels per point into an image of ASize (the page's rotation applied).
QImage kwRenderViewerPageImages(TkwPDFPage& APage, double AScale, QSize ASize, const std::function<bool()>& ACanceled);

// Dark reading mode: inverts the lightness of every pixel where AImages is
// transparent and keeps the hue; pixels covered by AImages (images only, on
// a transparent background, same size) keep their colours.
void kwApplyDarkMode(QImage& APage, const QImage& AImages);

}  // namespace kw
