#include "engine/render/kwPDFImageSampleSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kw {

uint64_t TkwPDFImageSampleSource::SourceRowBytes(int AWidth, int AComponents, int ABitsPerComponent) {
  if (AWidth <= 0 || AComponents <= 0 || ABitsPerComponent <= 0) return 0;
  uint64_t bits = uint64_t(AWidth) * uint64_t(AComponents) * uint64_t(ABitsPerComponent);
  return (bits + 7) / 8;
}

size_t TkwPDFImageMemoryReader::Read(uint8_t* ABuffer, size_t ACount) {
  const size_t n = std::min(ACount, FData.size() - std::min(FOffset, FData.size()));
  if (n) std::memcpy(ABuffer, FData.data() + FOffset, n);
  FOffset += n;
  return n;
}

TkwPDFImageSampleSource::TkwPDFImageSampleSource(std::unique_ptr<IkwPDFImageByteReader> AData, int AWidth, int AHeight,
                                                 int AComponents, int ABitsPerComponent, const TkwPDFRanges& AColorKey)
    : TkwPDFImageRowSource(AWidth, AHeight, AComponents + (AColorKey.empty() ? 0 : 1)),
      FData(std::move(AData)),
      FComponents(AComponents),
      FBits(ABitsPerComponent),
      FSourceStride(static_cast<size_t>(SourceRowBytes(AWidth, AComponents, ABitsPerComponent))) {
  if (!AColorKey.empty() && AColorKey.size() >= static_cast<size_t>(AComponents)) {
    FHasAlpha = true;
    const double maxValue = std::ldexp(1.0, FBits) - 1;
    for (int c = 0; c < AComponents; ++c) {
      const TkwPDFRange& r = AColorKey[static_cast<size_t>(c)];
      const double lo = std::ceil(std::max(r.FMin, 0.0)), hi = std::floor(std::min(r.FMax, maxValue));
      if (!(lo <= hi)) {
        FKeyMin.push_back(1), FKeyMax.push_back(0);  // an empty range: nothing is keyed out
      } else {
        FKeyMin.push_back(static_cast<uint16_t>(lo));
        FKeyMax.push_back(static_cast<uint16_t>(hi));
      }
    }
  } else if (!AColorKey.empty()) {
    // A key with too few ranges masks nothing, but the pixels still carry alpha.
    FHasAlpha = true;
    FKeyMin.assign(static_cast<size_t>(AComponents), 1);
    FKeyMax.assign(static_cast<size_t>(AComponents), 0);
  }
}

bool TkwPDFImageSampleSource::ReadRow(uint8_t* ARow) {
  if (FRow >= FHeight) return false;
  ++FRow;
  // Missing bytes read as all ones.
  FSource.resize(FSourceStride);
  const size_t got = FTruncated ? 0 : FData->Read(FSource.data(), FSourceStride);
  if (got < FSourceStride) {
    FTruncated = true;
    std::fill(FSource.begin() + static_cast<std::ptrdiff_t>(got), FSource.end(), 0xFF);
  }
  const uint8_t* src = FSource.data();

  const int n = FComponents;
  const int step = FChannels;
  const size_t samples = size_t(FWidth) * size_t(n);
  if (FBits == 8 && !FHasAlpha) {
    std::memcpy(ARow, src, samples);
    return true;
  }
  if (!FHasAlpha && FBits == 16) {
    for (size_t i = 0; i < samples; ++i) ARow[i] = src[2 * i];
    return true;
  }
  if (!FHasAlpha) {
    // 1, 2 or 4 bits: each source byte expands to 8 / bits samples through a table.
    const size_t perByte = size_t(8 / FBits);
    if (FExpand.empty()) {
      FExpand.resize(256 * perByte);
      const uint32_t maxValue = (1u << FBits) - 1;
      for (uint32_t b = 0; b < 256; ++b)
        for (size_t k = 0; k < perByte; ++k) {
          const uint32_t v = (b >> (8 - FBits * int(k + 1))) & maxValue;
          FExpand[b * perByte + k] = static_cast<uint8_t>(v * 255 / maxValue);
        }
    }
    const size_t whole = samples / perByte;
    for (size_t i = 0; i < whole; ++i) std::memcpy(ARow + i * perByte, &FExpand[size_t(src[i]) * perByte], perByte);
    if (const size_t rest = samples - whole * perByte) std::memcpy(ARow + whole * perByte, &FExpand[size_t(src[whole]) * perByte], rest);
    return true;
  }
  auto raw = [&](size_t i) -> uint32_t {
    switch (FBits) {
      case 8: return src[i];
      case 16: return (uint32_t(src[2 * i]) << 8) | src[2 * i + 1];
      default: {
        const size_t bit = i * size_t(FBits);
        const uint32_t byte = src[bit >> 3];
        const int shift = 8 - FBits - int(bit & 7);
        return (byte >> shift) & ((1u << FBits) - 1);
      }
    }
  };
  const uint32_t maxValue = (1u << FBits) - 1;
  for (int x = 0; x < FWidth; ++x) {
    uint8_t* out = ARow + size_t(x) * size_t(step);
    bool keyed = FHasAlpha;
    for (int c = 0; c < n; ++c) {
      const uint32_t v = raw(size_t(x) * size_t(n) + size_t(c));
      if (FBits == 16)
        out[c] = static_cast<uint8_t>(v >> 8);
      else if (FBits == 8)
        out[c] = static_cast<uint8_t>(v);
      else
        out[c] = static_cast<uint8_t>(v * 255 / maxValue);
      if (keyed) keyed = v >= FKeyMin[size_t(c)] && v <= FKeyMax[size_t(c)];
    }
    if (FHasAlpha) out[n] = keyed ? 0 : 255;
  }
  return true;
}

}  // namespace kw
