#pragma once
// Private to platform/: the state behind a Graphics object.
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwRegion.h"

namespace kw::platform {

struct Graphics::Impl {
  struct State {
    Matrix World;
    Region Clip;
    SmoothingMode Smoothing;
    PixelOffsetMode Offset;
    InterpolationMode Interpolation;
  };

  std::unique_ptr<QPainter> OwnedPainter;
  QPainter* Painter = nullptr;
  QImage* Image = nullptr;  // the target when it is a bitmap (for CopyArea)
  bool RestorePainter = false;  // a caller's painter: restore its state at the end
  Rect Limit;
  Matrix World;
  Region Clip;  // device coordinates
  SmoothingMode Smoothing = SmoothingMode::None;
  PixelOffsetMode Offset = PixelOffsetMode::None;
  InterpolationMode Interpolation = InterpolationMode::Bilinear;
  CompositionMode Composition = CompositionMode::SourceOver;
  std::vector<State> Saved;

  // Sets up a painter that is already active on its device.
  void Begin(QPainter* APainter, const Rect& ALimit);
  // How far geometry moves to put our pixel centres on Qt's sampling points.
  double PixelShift() const;
  double PixelShift(bool AAntialias) const;
  // The transform from world coordinates to Qt's device coordinates.
  QTransform DeviceTransform() const;
  QTransform DeviceTransform(bool AAntialias) const;
  void ApplyTransform();
  void ApplyClip();
  void ApplyHints();
};

}  // namespace kw::platform
