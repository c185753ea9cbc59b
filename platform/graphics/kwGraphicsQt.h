#pragma once
// The Qt side of the drawing services, for app/, print/ and tools/ only (the
// engine never includes this header): graphics and canvases over a caller's
// QPainter or paint device (a QPrinter, a widget), conversions to and from
// QImage, and the GUI runtime that text drawing needs.
#include <memory>

#include <QImage>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwCanvas.h"
#include "platform/graphics/kwGraphics.h"

class QPainter;
class QPaintDevice;

namespace kw::platform {

// A graphics object over a painter that is already active (e.g. on a QPrinter
// page). The painter's state is saved now and restored when the graphics ends.
std::unique_ptr<Graphics> CreateGraphicsOnPainter(QPainter* APainter, const Rect& ALimit);

// A canvas over a caller's active painter (a printer page, a widget's paint event).
class PainterCanvas : public Canvas {
public:
  explicit PainterCanvas(QPainter* APainter) : FPainter(APainter) {}
  std::unique_ptr<Graphics> CreateGraphics(const Rect& ALimit) override;
  double Dpi() const override;
  Rect Bounds() const override;

private:
  QPainter* FPainter;
};

// A bitmap sharing the image's pixels (copy-on-write on Qt's side) and back.
// Formats without a PixelFormat are converted to PArgb32.
Bitmap BitmapFromImage(const QImage& AImage);
QImage ImageFromBitmap(const Bitmap& ABitmap);

// Makes sure a QGuiApplication exists, which text drawing needs: when none
// does, one is created on the calling thread (which should be the main
// thread), on the offscreen platform unless QT_QPA_PLATFORM names another or a
// display is available. Returns false when no GUI application can exist.
bool EnsureGuiApplication();

}  // namespace kw::platform
