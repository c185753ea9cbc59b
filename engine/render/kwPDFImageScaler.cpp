#include "engine/render/kwPDFImageScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kw {
namespace {

constexpr double kOne = 4194304.0;  // 2^22
constexpr int64_t kHalf = 2097152;  // 2^21

int32_t Fixed(double AWeight) { return static_cast<int32_t>(AWeight * kOne); }

}  // namespace

std::vector<std::vector<TkwPDFImageScaler::TTap>> TkwPDFImageScaler::ComputeTaps(int S, int T) {
  std::vector<std::vector<TTap>> taps(static_cast<size_t>(T));
  if (S <= 0 || T <= 0) return taps;
  if (T < S) {
    // Super-sampling: target pixel t covers [t r, (t + 1) r).
    const double r = double(S) / double(T);
    for (int t = 0; t < T; ++t) {
      const double a = t * r, b = (t + 1) * r;
      const double span = std::min(b, double(S)) - a;
      auto& list = taps[static_cast<size_t>(t)];
      const double ca = std::ceil(a), fb = std::floor(b);
      if (ca - a > 0 && ca - 1 >= 0) list.push_back({int(ca) - 1, Fixed((ca - a) / span)});
      for (int i = int(ca); i <= int(fb) - 1 && i < S; ++i) list.push_back({i, Fixed(1.0 / span)});
      if (b - fb > 0 && int(fb) < S) list.push_back({int(fb), Fixed((b - fb) / span)});
    }
  } else if (T > S) {
    // Bilinear: target pixel t samples the source at t x (S / T).
    const float ratio = float(S) / float(T);
    for (int t = 0; t < T; ++t) {
      const float x = float(t) * ratio;
      const int b = static_cast<int>(std::floor(x));
      auto& list = taps[static_cast<size_t>(t)];
      double w0 = 1.0 - std::fabs(double(b) - x);
      double w1 = b + 1 < S ? 1.0 - std::fabs(double(b + 1) - x) : 0.0;
      double sum = w0 + w1;
      list.push_back({std::min(b, S - 1), Fixed(w0 / sum)});
      if (w1 > 0) list.push_back({b + 1, Fixed(w1 / sum)});
    }
  } else {
    for (int t = 0; t < T; ++t) taps[static_cast<size_t>(t)].push_back({t, Fixed(1.0)});
  }
  return taps;
}

TkwPDFImageScaler::TkwPDFImageScaler(TkwPDFImageRowSourcePtr ASource, int ATargetWidth, int ATargetHeight)
    : TkwPDFImageRowSource(ATargetWidth, ATargetHeight, ASource->Channels()), FSource(std::move(ASource)) {
  FHasAlpha = FSource->HasAlpha();
  std::vector<std::vector<TTap>> horizontal = ComputeTaps(FSource->Width(), FWidth);
  FHorizontalStart.reserve(horizontal.size() + 1);
  for (const std::vector<TTap>& taps : horizontal) {
    FHorizontalStart.push_back(FHorizontalTaps.size());
    FHorizontalTaps.insert(FHorizontalTaps.end(), taps.begin(), taps.end());
  }
  FHorizontalStart.push_back(FHorizontalTaps.size());
  FVertical = ComputeTaps(FSource->Height(), FHeight);
  FRaw.resize(FSource->RowBytes());
  FSums.resize(RowBytes());
  FRowSums.resize(RowBytes());
}

// The weights of a target pixel add up to at most 2^22 (each is rounded
// down), so a sum of 8-bit samples times weights stays below 2^31.
template <int AChannels>
void TkwPDFImageScaler::ScaleRow(uint8_t* ARow) const {
  const TTap* taps = FHorizontalTaps.data();
  const uint8_t* raw = FRaw.data();
  for (int x = 0; x < FWidth; ++x) {
    int32_t acc[AChannels > 0 ? AChannels : 1] = {};
    const TTap* end = taps + FHorizontalStart[size_t(x) + 1];
    if constexpr (AChannels > 0) {
      for (const TTap* tap = taps + FHorizontalStart[size_t(x)]; tap != end; ++tap) {
        const uint8_t* p = raw + size_t(tap->Index) * AChannels;
        for (int k = 0; k < AChannels; ++k) acc[k] += int32_t(p[k]) * tap->Weight;
      }
      uint8_t* out = ARow + size_t(x) * AChannels;
      for (int k = 0; k < AChannels; ++k) out[k] = static_cast<uint8_t>(std::min<int32_t>((acc[k] + int32_t(kHalf)) >> 22, 255));
    } else {
      const int c = FChannels;
      for (int k = 0; k < c; ++k) {
        int32_t sum = 0;
        for (const TTap* tap = taps + FHorizontalStart[size_t(x)]; tap != end; ++tap)
          sum += int32_t(raw[size_t(tap->Index) * size_t(c) + size_t(k)]) * tap->Weight;
        ARow[size_t(x) * size_t(c) + size_t(k)] = static_cast<uint8_t>(std::min<int32_t>((sum + int32_t(kHalf)) >> 22, 255));
      }
    }
  }
}

TkwPDFImageRowSourcePtr TkwPDFImageScaler::Create(TkwPDFImageRowSourcePtr ASource, int ATargetWidth,
                                                  int ATargetHeight) {
  if (ASource->Width() == ATargetWidth && ASource->Height() == ATargetHeight) return ASource;
  return std::make_unique<TkwPDFImageScaler>(std::move(ASource), ATargetWidth, ATargetHeight);
}

const uint8_t* TkwPDFImageScaler::SourceRow(int AIndex) {
  // Rows before AIndex are no longer needed: targets ask in increasing order.
  while (AIndex - FWindowStart >= static_cast<int>(FWindow.size())) {
    if (!FSource->ReadRow(FRaw.data())) std::fill(FRaw.begin(), FRaw.end(), 0);
    ++FSourceRowsRead;
    std::vector<uint8_t> row;
    if (!FSpare.empty()) {
      row = std::move(FSpare.back());
      FSpare.pop_back();
    }
    row.resize(RowBytes());
    const int c = FChannels;
    if (FSource->Width() == FWidth) {
      std::memcpy(row.data(), FRaw.data(), row.size());
    } else if (c == 1) {
      ScaleRow<1>(row.data());
    } else if (c == 3) {
      ScaleRow<3>(row.data());
    } else if (c == 4) {
      ScaleRow<4>(row.data());
    } else {
      ScaleRow<0>(row.data());
    }
    FWindow.push_back(std::move(row));
  }
  return FWindow[static_cast<size_t>(AIndex - FWindowStart)].data();
}

bool TkwPDFImageScaler::ReadRow(uint8_t* ARow) {
  if (FRow >= FHeight) return false;
  const auto& taps = FVertical[static_cast<size_t>(FRow)];
  // Drop the rows above the first one this target row needs.
  const int first = taps.empty() ? FWindowStart : taps.front().Index;
  while (FWindowStart < first && !FWindow.empty()) {
    FSpare.push_back(std::move(FWindow.front()));
    FWindow.pop_front();
    ++FWindowStart;
  }
  if (FWindow.empty() && FWindowStart < first) {
    // Skip source rows that no target needs.
    while (FSourceRowsRead < first) {
      if (!FSource->ReadRow(FRaw.data())) break;
      ++FSourceRowsRead;
    }
    FWindowStart = FSourceRowsRead;
  }
  const size_t n = RowBytes();
  if (taps.size() == 1 && taps.front().Weight == Fixed(1.0)) {
    std::memcpy(ARow, SourceRow(taps.front().Index), n);
  } else {
    int32_t* sums = FRowSums.data();
    std::fill(FRowSums.begin(), FRowSums.end(), int32_t(kHalf));
    for (const TTap& tap : taps) {
      const uint8_t* p = SourceRow(tap.Index);
      const int32_t w = tap.Weight;
      for (size_t i = 0; i < n; ++i) sums[i] += int32_t(p[i]) * w;
    }
    for (size_t i = 0; i < n; ++i) ARow[i] = static_cast<uint8_t>(std::min<int32_t>(sums[i] >> 22, 255));
  }
  ++FRow;
  return true;
}

}  // namespace kw
