/*
 * Scales interleaved 8-bit pixel rows in two separable passes. Precomputed tap lists hold, for
 * each target column and each target row, the source indices and weights to use: area shares for
 * Fant, one centre sample for nearest neighbour. Impl pulls source rows from the RowSource on
 * demand and keeps the last one already scaled horizontally. ReadRow then sums the weighted rows
 * for each target row and rounds the result. Source rows are read strictly forward, so the taps of
 * successive target rows must never reach back before the previous target's last row; both tap
 * builders keep to that.
 */
#include "platform/imaging/kwImageScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/kwGraphicsError.h"

namespace kw::platform {

namespace {

struct Tap {
  int Index;
  float Weight;
};

// For each target pixel, the source pixels it covers and their shares.
std::vector<std::vector<Tap>> AreaTaps(int ASource, int ATarget) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(ATarget));
  double ratio = double(ASource) / ATarget;
  for (int t = 0; t < ATarget; ++t) {
    double from = t * ratio;
    double to = std::min((t + 1) * ratio, double(ASource));
    double span = to - from;
    for (int s = int(std::floor(from)); s < ASource && s < to; ++s) {
      double overlap = std::min(to, double(s + 1)) - std::max(from, double(s));
      if (overlap > 1e-9) taps[size_t(t)].push_back({s, float(overlap / span)});
    }
    // This guarantees every target at least one tap: the nearest source pixel at full weight.
    if (taps[size_t(t)].empty()) taps[size_t(t)].push_back({std::min(int(from), ASource - 1), 1.0f});
  }
  return taps;
}

std::vector<std::vector<Tap>> NearestTaps(int ASource, int ATarget) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(ATarget));
  double ratio = double(ASource) / ATarget;
  for (int t = 0; t < ATarget; ++t)
    taps[size_t(t)].push_back({std::min(int((t + 0.5) * ratio), ASource - 1), 1.0f});
  return taps;
}

}  // namespace

struct ImageScaler::Impl {
  int SourceWidth, SourceHeight, TargetWidth, TargetHeight, Channels;
  RowSource Source;
  std::vector<std::vector<Tap>> Horizontal, Vertical;
  std::vector<uint8_t> SourceRow;
  std::vector<float> ScaledRow;  // the last source row read, scaled horizontally
  std::vector<float> Sum;
  int RowsRead = 0;  // source rows consumed
  int LastRow = -1;  // the source row held in ScaledRow
  int NextTarget = 0;

  const std::vector<float>& Row(int AIndex) {
    // Consecutive target rows often share their boundary source row; returning the cached row
    // avoids scaling it again.
    if (AIndex == LastRow) return ScaledRow;
    while (RowsRead <= AIndex) {
      // Once the source reports no row, it is dropped, and this row and every later one read as
      // zero.
      if (!Source || !Source(SourceRow.data())) {
        std::fill(SourceRow.begin(), SourceRow.end(), 0);
        Source = nullptr;
      }
      ++RowsRead;
    }
    // The horizontal pass runs once per source row used, not once per target row.
    for (int x = 0; x < TargetWidth; ++x) {
      for (int c = 0; c < Channels; ++c) {
        float v = 0;
        for (const Tap& tap : Horizontal[size_t(x)]) v += tap.Weight * SourceRow[size_t(tap.Index * Channels + c)];
        ScaledRow[size_t(x * Channels + c)] = v;
      }
    }
    LastRow = AIndex;
    return ScaledRow;
  }
};

ImageScaler::ImageScaler(int ASourceWidth, int ASourceHeight, int ATargetWidth, int ATargetHeight, int AChannels,
                         ScaleMode AMode, RowSource ASource)
    : FImpl(std::make_unique<Impl>()) {
  // The sizes are checked before the tap tables and row buffers below are allocated from them.
  CheckImageSize(ASourceWidth, ASourceHeight, "Scaler source");
  CheckImageSize(ATargetWidth, ATargetHeight, "Scaler target");
  if (AChannels < 1 || AChannels > 4) throw GraphicsError("Scaler: 1 to 4 channels");
  Impl& d = *FImpl;
  d.SourceWidth = ASourceWidth;
  d.SourceHeight = ASourceHeight;
  d.TargetWidth = ATargetWidth;
  d.TargetHeight = ATargetHeight;
  d.Channels = AChannels;
  d.Source = std::move(ASource);
  bool fant = AMode == ScaleMode::Fant;
  d.Horizontal = fant ? AreaTaps(ASourceWidth, ATargetWidth) : NearestTaps(ASourceWidth, ATargetWidth);
  d.Vertical = fant ? AreaTaps(ASourceHeight, ATargetHeight) : NearestTaps(ASourceHeight, ATargetHeight);
  d.SourceRow.assign(size_t(ASourceWidth) * size_t(AChannels), 0);
  d.ScaledRow.assign(size_t(ATargetWidth) * size_t(AChannels), 0);
  d.Sum.assign(size_t(ATargetWidth) * size_t(AChannels), 0);
}

ImageScaler::~ImageScaler() = default;
int ImageScaler::TargetWidth() const { return FImpl->TargetWidth; }
int ImageScaler::TargetHeight() const { return FImpl->TargetHeight; }

bool ImageScaler::ReadRow(uint8_t* ARow) {
  Impl& d = *FImpl;
  if (d.NextTarget >= d.TargetHeight) return false;
  std::fill(d.Sum.begin(), d.Sum.end(), 0.0f);
  for (const Tap& tap : d.Vertical[size_t(d.NextTarget)]) {
    const std::vector<float>& row = d.Row(tap.Index);
    for (size_t i = 0; i < d.Sum.size(); ++i) d.Sum[i] += tap.Weight * row[i];
  }
  // Adding 0.5 rounds to the nearest value, and the clamp absorbs float error just outside 0 to
  // 255.
  for (size_t i = 0; i < d.Sum.size(); ++i) ARow[i] = uint8_t(std::clamp(int(d.Sum[i] + 0.5f), 0, 255));
  ++d.NextTarget;
  return true;
}

void ScaleImage(const uint8_t* ASource, int ASourceStride, int ASourceWidth, int ASourceHeight, uint8_t* ATarget,
                int ATargetStride, int ATargetWidth, int ATargetHeight, int AChannels, ScaleMode AMode) {
  int next = 0;
  size_t rowBytes = size_t(ASourceWidth) * size_t(AChannels);
  ImageScaler scaler(ASourceWidth, ASourceHeight, ATargetWidth, ATargetHeight, AChannels, AMode,
                     [&](uint8_t* ARow) {
                       if (next >= ASourceHeight) return false;
                       // Rows are copied without the source stride's padding, as the RowSource
                       // contract expects packed rows.
                       std::memcpy(ARow, ASource + ptrdiff_t(next++) * ASourceStride, rowBytes);
                       return true;
                     });
  // Exactly ATargetHeight rows are written, so ReadRow's result needs no check here.
  for (int y = 0; y < ATargetHeight; ++y) scaler.ReadRow(ATarget + ptrdiff_t(y) * ATargetStride);
}

}  // namespace kw::platform
