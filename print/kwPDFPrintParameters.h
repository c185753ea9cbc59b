#pragma once
// What the printing device needs beyond rendering: whether the canvas is a
// printer, its resolution, the zoom, the link's units and the printable
// rectangle with the link's placement settings.
#include "engine/render/kwPDFRenderParameters.h"
#include "platform/graphics/kwGeometry.h"

namespace kw {

class TkwPDFPrintParameters : public TkwPDFRenderParameters {
public:
  // True on the printer itself, false in the print preview.
  bool IsPrinting = false;
  // The target canvas's pixels per inch.
  double DPI = 96;
  // Percent.
  double ZoomFactor = 100;
  // The link's units per inch (ContentBounds and page scale are in them).
  double UnitsPerInch = 96;
  // The printable rectangle on the paper, in the link's units.
  platform::RectF ContentBounds;
  bool CenterOnPageH = true;
  bool CenterOnPageV = true;
  bool FitToPageWidth = false;
  // Draw through a bitmap (the link's PrintAsImage or gray shading, or a
  // page that needs pixels the printer cannot give back).
  bool AsImage = false;
  bool GrayShading = false;
  // Resolution of such bitmaps is at most this many pixels per inch.
  double MaxBitmapDPI = 300;
};

}  // namespace kw
