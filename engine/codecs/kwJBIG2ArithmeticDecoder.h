#pragma once
// The adaptive binary arithmetic decoder of JBIG2 (the MQ decoder) with the
// integer and symbol-ID decoding procedures built on it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw {

// One probability state per context: the state index shifted left once, the
// more probable symbol in bit 0.
using TkwJBIG2Contexts = std::vector<uint8_t>;

class TkwJBIG2Decoder {
public:
  // Decodes from AData[AStart, AEnd). Bytes past the end read as 0xFF; once
  // the decoder has read far past the end the data are taken as truncated
  // and decoding throws EkwJBIG2Exception.
  TkwJBIG2Decoder(const uint8_t* AData, size_t AStart, size_t AEnd);

  int DecodeBit(uint8_t& AContext) {
    const uint32_t qe = kQe[AContext >> 1];
    FA -= qe;
    int d;
    if ((FC >> 16) < qe) {
      // LPS sub-interval (at the bottom of the interval)
      if (FA < qe) {
        d = AContext & 1;
        AContext = uint8_t(kNmps[AContext >> 1] << 1 | (AContext & 1));
      } else {
        d = (AContext & 1) ^ 1;
        AContext = uint8_t(kNlps[AContext >> 1] << 1 | ((AContext & 1) ^ kSwitch[AContext >> 1]));
      }
      FA = qe;
    } else {
      FC -= qe << 16;
      if (FA & 0x8000) return AContext & 1;
      // MPS sub-interval after a renormalisation is due
      if (FA < qe) {
        d = (AContext & 1) ^ 1;
        AContext = uint8_t(kNlps[AContext >> 1] << 1 | ((AContext & 1) ^ kSwitch[AContext >> 1]));
      } else {
        d = AContext & 1;
        AContext = uint8_t(kNmps[AContext >> 1] << 1 | (AContext & 1));
      }
    }
    do {
      if (FCT == 0) ByteIn();
      FA <<= 1;
      FC <<= 1;
      --FCT;
    } while ((FA & 0x8000) == 0);
    return d;
  }

  // Where the decoder has read to (for data that follow the coded part).
  size_t Position() const { return FPos; }

private:
  void ByteIn();
  uint8_t ByteAt(size_t APos) const { return APos < FEnd ? FData[APos] : 0xFF; }

  static const uint16_t kQe[47];
  static const uint8_t kNmps[47], kNlps[47], kSwitch[47];
  const uint8_t* FData;
  size_t FPos, FEnd;
  uint32_t FC = 0, FA = 0;
  int FCT = 0;
  uint32_t FPastEnd = 0;
};

// The integer decoding procedure: one context table per kind of value.
class TkwJBIG2ArithmeticIntContext {
public:
  TkwJBIG2ArithmeticIntContext() : FContexts(512, 0) {}
  // False for the out-of-band value.
  bool Decode(TkwJBIG2Decoder& ADecoder, int32_t& AValue);
  // Throws for the out-of-band value.
  int32_t DecodeValue(TkwJBIG2Decoder& ADecoder);

private:
  TkwJBIG2Contexts FContexts;
};

// The symbol-ID decoding procedure (ACodeLength bits).
class TkwJBIG2ArithmeticIdContext {
public:
  explicit TkwJBIG2ArithmeticIdContext(int ACodeLength)
      : FCodeLength(ACodeLength), FContexts(size_t(1) << (ACodeLength + 1), 0) {}
  uint32_t Decode(TkwJBIG2Decoder& ADecoder);

private:
  int FCodeLength;
  TkwJBIG2Contexts FContexts;
};

// ceil(log2(ACount)), 0 for counts up to 1.
int kwJBIG2CodeLength(uint64_t ACount);

}  // namespace kw
