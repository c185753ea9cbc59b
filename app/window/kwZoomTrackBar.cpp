#include "app/window/kwZoomTrackBar.h"

#include <algorithm>
#include <cmath>

namespace kw {
namespace {

// Track units: 10 per percent below 100, 2.25 per percent above, so both
// halves are 900 units long.
constexpr int kHalf = 900;
constexpr double kLowerUnits = double(kHalf) / (TkwZoomTrackBar::kMiddle - TkwZoomTrackBar::kMin);
constexpr double kUpperUnits = double(kHalf) / (TkwZoomTrackBar::kMax - TkwZoomTrackBar::kMiddle);

}  // namespace

TkwZoomTrackBar::TkwZoomTrackBar(QWidget* AParent) : QSlider(Qt::Horizontal, AParent) {
  setRange(0, 2 * kHalf);
  setSingleStep(int(kLowerUnits));
  setPageStep(int(5 * kLowerUnits));
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(int(5 * kLowerUnits));  // 5 percent in the lower range
  setValue(ToTrack(FPosition));
  connect(this, &QSlider::valueChanged, this, [this](int AValue) {
    int percent = FromTrack(AValue);
    if (percent == FPosition) return;
    FPosition = percent;
    emit PositionChanged(percent);
  });
}

void TkwZoomTrackBar::SetPosition(int APercent) {
  APercent = std::clamp(APercent, int(kMin), int(kMax));
  if (APercent == FPosition) return;
  FPosition = APercent;
  {
    QSignalBlocker block(this);
    setValue(ToTrack(APercent));
  }
  emit PositionChanged(APercent);
}

int TkwZoomTrackBar::ToTrack(int APercent) {
  APercent = std::clamp(APercent, int(kMin), int(kMax));
  if (APercent <= kMiddle) return int(std::lround((APercent - kMin) * kLowerUnits));
  return kHalf + int(std::lround((APercent - kMiddle) * kUpperUnits));
}

int TkwZoomTrackBar::FromTrack(int AValue) {
  AValue = std::clamp(AValue, 0, 2 * kHalf);
  if (AValue <= kHalf) return kMin + int(std::lround(AValue / kLowerUnits));
  return kMiddle + int(std::lround((AValue - kHalf) / kUpperUnits));
}

}  // namespace kw
