#pragma once
// The status bar's zoom slider: a position in percent from 10 to 500, with
// two ranges of equal length on the track, 10 to 100 in the left half (a
// tick every 5 percent) and 100 to 500 in the right half, so that the common
// zooms get most of the track.
#include <QSlider>

namespace kw {

class TkwZoomTrackBar : public QSlider {
  Q_OBJECT
public:
  static constexpr int kMin = 10, kMiddle = 100, kMax = 500;

  explicit TkwZoomTrackBar(QWidget* AParent = nullptr);
  int Position() const { return FPosition; }
  // Clamps to 10..500; emits PositionChanged when the position changes.
  void SetPosition(int APercent);

  // The track's units for a percentage, and back.
  static int ToTrack(int APercent);
  static int FromTrack(int AValue);

signals:
  void PositionChanged(int APercent);

private:
  int FPosition = kMiddle;
};

}  // namespace kw
