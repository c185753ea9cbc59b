#include "engine/codecs/kwJBIG2ArithmeticDecoder.h"

#include "engine/codecs/kwJBIG2Bitmap.h"

namespace kw {

// The probability estimation table (Qe, next index after MPS and LPS, switch flag).
const uint16_t TkwJBIG2Decoder::kQe[47] = {
    0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801, 0x3001, 0x2401,
    0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401, 0x3001, 0x2801, 0x2401, 0x2201,
    0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101, 0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1,
    0x0221, 0x0141, 0x0111, 0x0085, 0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
const uint8_t TkwJBIG2Decoder::kNmps[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                            33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
const uint8_t TkwJBIG2Decoder::kNlps[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                                            15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                            30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
const uint8_t TkwJBIG2Decoder::kSwitch[47] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
// Valid data leave the decoder a few bytes of look-ahead past their end;
// this many mean the data were cut short.
constexpr uint32_t kMaxBytesPastEnd = 4096;
}  // namespace

TkwJBIG2Decoder::TkwJBIG2Decoder(const uint8_t* AData, size_t AStart, size_t AEnd)
    : FData(AData), FPos(AStart), FEnd(AEnd) {
  FC = uint32_t(ByteAt(FPos)) << 16;
  ByteIn();
  FC <<= 7;
  FCT -= 7;
  FA = 0x8000;
}

void TkwJBIG2Decoder::ByteIn() {
  if (FPos + 1 >= FEnd && ++FPastEnd > kMaxBytesPastEnd) throw EkwJBIG2Exception("arithmetic-coded data end early");
  if (ByteAt(FPos) == 0xFF) {
    if (ByteAt(FPos + 1) > 0x8F) {
      FC += 0xFF00;
      FCT = 8;
    } else {
      ++FPos;
      FC += uint32_t(ByteAt(FPos)) << 9;
      FCT = 7;
    }
  } else {
    ++FPos;
    FC += uint32_t(ByteAt(FPos)) << 8;
    FCT = 8;
  }
}

bool TkwJBIG2ArithmeticIntContext::Decode(TkwJBIG2Decoder& ADecoder, int32_t& AValue) {
  uint32_t prev = 1;
  auto bit = [&] {
    const int d = ADecoder.DecodeBit(FContexts[prev]);
    prev = prev < 256 ? (prev << 1) | uint32_t(d) : (((prev << 1) | uint32_t(d)) & 511) | 256;
    return d;
  };
  auto bits = [&](int ACount) {
    uint64_t v = 0;
    for (int i = 0; i < ACount; ++i) v = (v << 1) | uint64_t(bit());
    return v;
  };
  const int sign = bit();
  uint64_t value;
  if (!bit())
    value = bits(2);
  else if (!bit())
    value = bits(4) + 4;
  else if (!bit())
    value = bits(6) + 20;
  else if (!bit())
    value = bits(8) + 84;
  else if (!bit())
    value = bits(12) + 340;
  else
    value = bits(32) + 4436;
  if (sign && value == 0) return false;
  if (value > 0x7FFFFFFF) throw EkwJBIG2Exception("integer out of range");
  AValue = sign ? -int32_t(value) : int32_t(value);
  return true;
}

int32_t TkwJBIG2ArithmeticIntContext::DecodeValue(TkwJBIG2Decoder& ADecoder) {
  int32_t v = 0;
  if (!Decode(ADecoder, v)) throw EkwJBIG2Exception("unexpected out-of-band value");
  return v;
}

uint32_t TkwJBIG2ArithmeticIdContext::Decode(TkwJBIG2Decoder& ADecoder) {
  uint32_t prev = 1;
  for (int i = 0; i < FCodeLength; ++i) prev = (prev << 1) | uint32_t(ADecoder.DecodeBit(FContexts[prev]));
  return prev - (uint32_t(1) << FCodeLength);
}

int kwJBIG2CodeLength(uint64_t ACount) {
  int length = 0;
  while ((uint64_t(1) << length) < ACount) ++length;
  return length;
}

}  // namespace kw
