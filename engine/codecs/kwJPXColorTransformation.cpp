#include "engine/codecs/kwJPXColorTransformation.h"

#include <algorithm>
#include <cmath>

namespace kw {
namespace {

int64_t CeilShift(int64_t AValue, int AShift) { return (AValue + (int64_t(1) << AShift) - 1) >> AShift; }

// A sample value of ABits bits (already level shifted to 0..2^bits-1) as a byte.
struct TByteScale {
  int Bits = 8;
  int32_t Max = 255;
  uint8_t operator()(int32_t AValue) const {
    AValue = std::clamp(AValue, 0, Max);
    if (Bits == 8) return uint8_t(AValue);
    if (Bits > 8) return uint8_t(AValue >> (Bits - 8));
    return uint8_t((AValue * 255 + Max / 2) / Max);
  }
};

// One output channel: where its samples come from and how they become bytes.
struct TChannel {
  const TkwJPXTileComponentData* Data = nullptr;
  int64_t XSeparation = 1, YSeparation = 1;
  int32_t Shift = 0;  // level shift (2^(bits-1), also for signed data: their midpoint becomes mid-grey)
  TByteScale Scale;
  const std::vector<int32_t>* Palette = nullptr;  // palette column, indexed by the sample
  TByteScale PaletteScale;
};

int32_t Round(float AValue) { return int32_t(std::lrint(std::clamp(AValue, -1.0e9f, 1.0e9f))); }

int32_t Sample(const TkwJPXTileComponentData& AData, size_t AIndex) {
  return AData.FReversible ? AData.FIntegers[AIndex] : Round(AData.FFloats[AIndex]);
}

}  // namespace

int TkwJPXColorTransformation::AvailableChannels(const TkwJPXImage& AImage, bool AApplyPalette) {
  const TkwJPXColorInfo& color = AImage.ColorInfo();
  if (AApplyPalette && !color.FPaletteColumns.empty() && !color.FMapping.empty()) return int(color.FMapping.size());
  return AImage.ComponentCount();
}

void TkwJPXColorTransformation::InverseComponentTransform(const TkwJPXCodingParameters& AParameters,
                                                          TkwJPXDecodedTile& ATile) {
  if (!AParameters.FStyle.FMultipleTransformation || ATile.FComponents.size() < 3) return;
  TkwJPXTileComponentData& c0 = ATile.FComponents[0];
  TkwJPXTileComponentData& c1 = ATile.FComponents[1];
  TkwJPXTileComponentData& c2 = ATile.FComponents[2];
  const auto sameArea = [&c0](const TkwJPXTileComponentData& C) {
    return C.X0 == c0.X0 && C.Y0 == c0.Y0 && C.X1 == c0.X1 && C.Y1 == c0.Y1;
  };
  if (!sameArea(c1) || !sameArea(c2) || c1.FReversible != c0.FReversible || c2.FReversible != c0.FReversible)
    kwJPXFail();
  const size_t count = size_t(c0.Width()) * size_t(c0.Height());
  if (c0.FReversible) {
    int32_t* y0 = c0.FIntegers.data();
    int32_t* y1 = c1.FIntegers.data();
    int32_t* y2 = c2.FIntegers.data();
    for (size_t i = 0; i < count; ++i) {
      const int32_t g = y0[i] - ((y1[i] + y2[i]) >> 2);
      const int32_t r = y2[i] + g, b = y1[i] + g;
      y0[i] = r;
      y1[i] = g;
      y2[i] = b;
    }
  } else {
    float* y0 = c0.FFloats.data();
    float* y1 = c1.FFloats.data();
    float* y2 = c2.FFloats.data();
    for (size_t i = 0; i < count; ++i) {
      const float y = y0[i], cb = y1[i], cr = y2[i];
      y0[i] = y + 1.402f * cr;
      y1[i] = y - 0.34413f * cb - 0.71414f * cr;
      y2[i] = y + 1.772f * cb;
    }
  }
}

void TkwJPXColorTransformation::Write(const TkwJPXImage& AImage, const TkwJPXDecodedTile& ATile, int AReduce,
                                      const std::vector<int>& AChannels, bool AApplyPalette, uint8_t* AStrip, size_t AStride,
                                      int64_t AStripY0, int64_t AImageX0) {
  const TkwJPXColorInfo& color = AImage.ColorInfo();
  const bool palette = AApplyPalette && !color.FPaletteColumns.empty() && !color.FMapping.empty();
  std::vector<TChannel> channels;
  for (int channel : AChannels) {
    TChannel ch;
    int component = channel;
    if (palette) {
      const auto [mapped, column] = color.FMapping[size_t(channel)];
      component = mapped;
      if (column >= 0) {
        if (size_t(column) >= color.FPaletteColumns.size()) kwJPXFail();
        ch.Palette = &color.FPaletteColumns[size_t(column)];
        ch.PaletteScale.Bits = color.FPaletteBits[size_t(column)];
        ch.PaletteScale.Max = (1 << ch.PaletteScale.Bits) - 1;
      }
    }
    if (component < 0 || size_t(component) >= ATile.FComponents.size()) kwJPXFail();
    const TkwJPXComponent& info = AImage.Size().FComponents[size_t(component)];
    ch.Data = &ATile.FComponents[size_t(component)];
    ch.XSeparation = info.FHorizontalSeparation;
    ch.YSeparation = info.FVerticalSeparation;
    ch.Shift = int32_t(1) << (info.FBitsPerComponent - 1);
    ch.Scale.Bits = info.FBitsPerComponent;
    ch.Scale.Max = (int32_t(1) << info.FBitsPerComponent) - 1;
    channels.push_back(ch);
  }

  // The tile's pixels on the reference grid at the decoded resolution.
  const int64_t x0 = CeilShift(ATile.X0, AReduce), x1 = CeilShift(ATile.X1, AReduce);
  const int64_t y0 = CeilShift(ATile.Y0, AReduce), y1 = CeilShift(ATile.Y1, AReduce);
  const size_t pixelBytes = channels.size();
  std::vector<size_t> columns(size_t(std::max<int64_t>(x1 - x0, 0)));
  for (size_t k = 0; k < channels.size(); ++k) {
    const TChannel& ch = channels[k];
    const TkwJPXTileComponentData& d = *ch.Data;
    if (d.IsEmpty()) continue;
    // Each pixel takes the component sample at or before it (subsampled
    // components are repeated).
    for (int64_t x = x0; x < x1; ++x)
      columns[size_t(x - x0)] = size_t(std::clamp<int64_t>(x / ch.XSeparation, d.X0, d.X1 - 1) - d.X0);
    for (int64_t y = y0; y < y1; ++y) {
      const int64_t sy = std::clamp<int64_t>(y / ch.YSeparation, d.Y0, d.Y1 - 1) - d.Y0;
      const size_t rowStart = size_t(sy) * size_t(d.Width());
      uint8_t* out = AStrip + size_t(y - AStripY0) * AStride + size_t(x0 - AImageX0) * pixelBytes + k;
      if (ch.Palette) {
        const int32_t last = int32_t(ch.Palette->size()) - 1;
        for (size_t i = 0; i < columns.size(); ++i, out += pixelBytes) {
          const int32_t index = std::clamp(Sample(d, rowStart + columns[i]) + ch.Shift, 0, last);
          *out = ch.PaletteScale((*ch.Palette)[size_t(index)]);
        }
      } else if (d.FReversible) {
        const int32_t* row = d.FIntegers.data() + rowStart;
        for (size_t i = 0; i < columns.size(); ++i, out += pixelBytes) *out = ch.Scale(row[columns[i]] + ch.Shift);
      } else {
        const float* row = d.FFloats.data() + rowStart;
        for (size_t i = 0; i < columns.size(); ++i, out += pixelBytes)
          *out = ch.Scale(Round(row[columns[i]]) + ch.Shift);
      }
    }
  }
}

}  // namespace kw
