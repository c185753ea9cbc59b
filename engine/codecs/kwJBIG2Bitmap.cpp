#include "engine/codecs/kwJBIG2Bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kw {

void kwJBIG2CheckSize(uint64_t AWidth, uint64_t AHeight) {
  if (AWidth > 0xFFFFFFFFu || AHeight > 0xFFFFFFFFu || AWidth * AHeight > kwJBIG2MaxPixels)
    throw EkwJBIG2Exception("bitmap of " + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                            " pixels is above the ceiling");
}

TkwJBIG2Bitmap::TkwJBIG2Bitmap(uint32_t AWidth, uint32_t AHeight, bool AValue) {
  kwJBIG2CheckSize(AWidth, AHeight);
  FWidth = AWidth;
  FHeight = AHeight;
  FStride = (AWidth + 7) / 8;
  FData.assign(size_t(FStride) * AHeight, AValue ? 0xFF : 0x00);
}

void TkwJBIG2Bitmap::Fill(bool AValue) { std::fill(FData.begin(), FData.end(), AValue ? 0xFF : 0x00); }

void TkwJBIG2Bitmap::CopyRow(uint32_t AFrom, uint32_t ATo) {
  if (AFrom != ATo) std::memcpy(Row(ATo), Row(AFrom), FStride);
}

void TkwJBIG2Bitmap::SetHeight(uint32_t AHeight, bool AValue) {
  kwJBIG2CheckSize(FWidth, AHeight);
  FData.resize(size_t(FStride) * AHeight, AValue ? 0xFF : 0x00);
  FHeight = AHeight;
}

namespace {

inline uint8_t Combine(uint8_t ADst, uint8_t ASrc, TkwJBIG2ComposeOperator AOperator) {
  switch (AOperator) {
    case TkwJBIG2ComposeOperator::jcoOr: return uint8_t(ADst | ASrc);
    case TkwJBIG2ComposeOperator::jcoAnd: return uint8_t(ADst & ASrc);
    case TkwJBIG2ComposeOperator::jcoXor: return uint8_t(ADst ^ ASrc);
    case TkwJBIG2ComposeOperator::jcoXnor: return uint8_t(~(ADst ^ ASrc));
    case TkwJBIG2ComposeOperator::jcoReplace: return ASrc;
  }
  return ADst;
}

}  // namespace

void TkwJBIG2Bitmap::Compose(const TkwJBIG2Bitmap& ASource, int64_t AX, int64_t AY, TkwJBIG2ComposeOperator AOperator) {
  // The overlap in destination coordinates.
  const int64_t x0 = std::max<int64_t>(AX, 0), y0 = std::max<int64_t>(AY, 0);
  const int64_t x1 = std::min<int64_t>(AX + ASource.FWidth, FWidth);
  const int64_t y1 = std::min<int64_t>(AY + ASource.FHeight, FHeight);
  if (x0 >= x1 || y0 >= y1) return;
  const int64_t firstByte = x0 >> 3, lastByte = (x1 - 1) >> 3;
  const uint8_t firstMask = uint8_t(0xFF >> (x0 & 7));
  const uint8_t lastMask = uint8_t(0xFF << (7 - ((x1 - 1) & 7)));
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* src = ASource.Row(uint32_t(y - AY));
    uint8_t* dst = Row(uint32_t(y));
    const int64_t srcBytes = ASource.FStride;
    // Source bits aligned to destination byte b: the 8 source pixels starting at column (b*8 - AX).
    for (int64_t b = firstByte; b <= lastByte; ++b) {
      const int64_t sx = b * 8 - AX;  // source column of the byte's first bit (may be negative)
      uint8_t value;
      if ((sx & 7) == 0) {
        const int64_t si = sx >> 3;
        value = si >= 0 && si < srcBytes ? src[si] : 0;
      } else {
        const int64_t si = sx >> 3;  // floor
        const int s = int(sx & 7);
        const uint8_t hi = si >= 0 && si < srcBytes ? src[si] : 0;
        const uint8_t lo = si + 1 >= 0 && si + 1 < srcBytes ? src[si + 1] : 0;
        value = uint8_t((hi << s) | (lo >> (8 - s)));
      }
      uint8_t mask = 0xFF;
      if (b == firstByte) mask &= firstMask;
      if (b == lastByte) mask &= lastMask;
      dst[b] = uint8_t((dst[b] & ~mask) | (Combine(dst[b], value, AOperator) & mask));
    }
  }
}

TkwJBIG2Bitmap TkwJBIG2Bitmap::Crop(int64_t AX, int64_t AY, uint32_t AWidth, uint32_t AHeight) const {
  TkwJBIG2Bitmap result(AWidth, AHeight);
  // Composing this bitmap at (-AX, -AY) into the cleared result copies the area.
  result.Compose(*this, -AX, -AY, TkwJBIG2ComposeOperator::jcoOr);
  return result;
}

}  // namespace kw
