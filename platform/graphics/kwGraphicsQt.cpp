/*
 * Connects the graphics layer to Qt hosts. It builds Graphics objects on painters the caller has
 * already started, wraps such painters as canvases, converts between QImage and Bitmap, and makes
 * sure a GUI application object exists so painting works without a display.
 */
#include "platform/graphics/kwGraphicsQt.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwGraphicsPrivate.h"
#include "platform/graphics/kwQtPrivate.h"

namespace kw::platform {

std::unique_ptr<Graphics> CreateGraphicsOnPainter(QPainter* APainter, const Rect& ALimit) {
  if (!APainter || !APainter->isActive()) throw GraphicsError("Graphics: painter not active");
  auto impl = std::make_unique<Graphics::Impl>();
  // Saves the painter's state; the Graphics destructor restores it, because RestorePainter is set.
  APainter->save();
  impl->RestorePainter = true;
  // Only an image device is recorded for CopyArea; other devices leave Image null.
  if (APainter->device() && APainter->device()->devType() == QInternal::Image)
    impl->Image = static_cast<QImage*>(APainter->device());
  impl->Begin(APainter, ALimit);
  return std::make_unique<Graphics>(std::move(impl));
}

std::unique_ptr<Graphics> PainterCanvas::CreateGraphics(const Rect& ALimit) {
  return CreateGraphicsOnPainter(FPainter, ALimit);
}

double PainterCanvas::Dpi() const {
  return FPainter && FPainter->device() ? FPainter->device()->logicalDpiX() : 96.0;
}

Rect PainterCanvas::Bounds() const {
  if (!FPainter || !FPainter->device()) return {};
  return {0, 0, FPainter->device()->width(), FPainter->device()->height()};
}

Bitmap BitmapFromImage(const QImage& AImage) {
  bool ok = false;
  FromQImageFormat(AImage.format(), &ok);
  // Formats with a Bitmap equivalent are kept as they are; any other format is first converted to
  // premultiplied ARGB32.
  return BitmapFromQImage(ok ? AImage : AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QImage ImageFromBitmap(const Bitmap& ABitmap) {
  if (ABitmap.IsNull()) return {};
  return ABitmap.GetImpl().Image;
}

bool EnsureGuiApplication() {
  // An existing application counts only when it is a QGuiApplication; a plain QCoreApplication
  // gives false.
  if (auto* app = QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(app) != nullptr;
  // With no platform or display set, the offscreen platform is chosen; setenv with 0 never
  // overrides a value already set.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Static, because Qt requires argc and argv to stay valid for as long as the application object
  // exists.
  static int argc = 1;
  static char name[] = "pagelark";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives until exit
  return app != nullptr;
}

}  // namespace kw::platform
