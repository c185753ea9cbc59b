#pragma once
// A canvas is something a page can be painted on: a bitmap here, a printer
// page or a widget's painter through kwGraphicsQt.h. It hands out graphics
// objects and carries the lock that keeps one painter on it at a time.
#include <memory>
#include <mutex>

#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

class Bitmap;
class Graphics;

class Canvas {
public:
  virtual ~Canvas() = default;
  // A graphics object on the canvas limited to ALimit (device pixels).
  virtual std::unique_ptr<Graphics> CreateGraphics(const Rect& ALimit) = 0;
  // Pixels per inch of the canvas's device.
  virtual double Dpi() const = 0;
  // The whole drawable area in device pixels.
  virtual Rect Bounds() const = 0;

  // The canvas lock (recursive): held from acquiring a graphics object until
  // it is released.
  void Lock() { FMutex.lock(); }
  void Unlock() { FMutex.unlock(); }
  bool TryLock() { return FMutex.try_lock(); }

private:
  std::recursive_mutex FMutex;
};

// A canvas over a bitmap owned by the caller.
class BitmapCanvas : public Canvas {
public:
  explicit BitmapCanvas(Bitmap& ABitmap, double ADpi = 96) : FBitmap(ABitmap), FDpi(ADpi) {}
  std::unique_ptr<Graphics> CreateGraphics(const Rect& ALimit) override;
  double Dpi() const override { return FDpi; }
  Rect Bounds() const override;
  Bitmap& GetBitmap() { return FBitmap; }

private:
  Bitmap& FBitmap;
  double FDpi;
};

}  // namespace kw::platform
