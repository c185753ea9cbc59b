#pragma once
// The printing device: renders one page as the report link places it on the
// paper, straight onto the printer's canvas (paths, text and images stay
// vectors and fonts), or through a bitmap in the preview, with the link's
// PrintAsImage or gray shading, and for pages that blend with a backdrop.
#include "engine/model/kwPDFPageTreeObject.h"
#include "engine/render/kwPDFGraphicsDevice.h"
#include "print/kwPDFPrintParameters.h"

namespace kw {

class TkwPDFPage;

// What the link knows of one printed page.
struct TkwPDFPrintPageInfo {
  TkwPDFPage* Page = nullptr;
  // The viewer's rotation when printing began.
  TkwPDFRotationAngle Angle = TkwPDFRotationAngle::ra0;
  bool Landscape = false;
  // Width and height in points as shown (the page's and the viewer's rotation).
  TkwPointF RealSize{0, 0};
  // Link units per point.
  double ScaleFactor = 1;
};

class TkwPDFPrinting : public TkwPDFGraphicsDevice {
public:
  enum class TOutput { Vector, Bitmap };

  // The page's rectangle on the canvas (device pixels): centred in the
  // content bounds (or at their corner without centring), at the page's scale.
  static platform::Rect TargetRect(const TkwPDFPrintPageInfo& AInfo, const TkwPDFPrintParameters& AParameters);
  // Device pixels per page unit for that rectangle.
  static double DeviceScale(const TkwPDFPrintPageInfo& AInfo, const TkwPDFPrintParameters& AParameters);
  // Renders the page onto AParameters.Canvas; says how.
  static TOutput PrintPage(const TkwPDFPrintPageInfo& AInfo, TkwPDFPrintParameters& AParameters,
                           std::vector<std::string>* AWarnings = nullptr);

protected:
  // Straight on a printer the paper is the background.
  void FillBackground() override;

private:
  bool FOnPaper = false;
};

}  // namespace kw
