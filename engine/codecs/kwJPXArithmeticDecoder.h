#pragma once
// The MQ arithmetic decoder of JPEG 2000 and the raw bit reader of the
// selective arithmetic-coding bypass. Past the end of its data the decoder
// reads 0xFF bytes (a marker), as a terminated segment would.
#include <cstddef>
#include <cstdint>

namespace kw {

// One row of the probability estimation table for a context state
// (index = state × 2 + MPS), with the next states already combined with the
// MPS switch.
struct TkwArithmeticQeEntry {
  uint32_t FQe;
  uint8_t FMps;
  uint8_t FNextMps;
  uint8_t FNextLps;
};

extern const TkwArithmeticQeEntry kwArithmeticQeTable[94];

// Where the decoders point when they are given no data.
inline constexpr uint8_t kwJPXNoData[1] = {0};

class TkwArithmeticDecoder {
public:
  void Init(const uint8_t* AData, size_t ALength) {
    // A code-block without data has no buffer: the reads past the end run
    // on an empty one (pointer steps from null are undefined).
    if (!AData) AData = kwJPXNoData, ALength = 0;
    FPos = AData;
    FEnd = AData + ALength;
    FC = uint32_t(Current()) << 16;
    ByteIn();
    FC <<= 7;
    FCT -= 7;
    FA = 0x8000;
  }

  // Decodes one decision in the context whose state byte is AContext.
  inline int Decode(uint8_t& AContext) {
    const TkwArithmeticQeEntry& e = kwArithmeticQeTable[AContext];
    FA -= e.FQe;
    int d;
    if ((FC >> 16) < e.FQe) {
      if (FA < e.FQe) {
        d = e.FMps;
        AContext = e.FNextMps;
      } else {
        d = 1 - e.FMps;
        AContext = e.FNextLps;
      }
      FA = e.FQe;
      Renormalize();
    } else {
      FC -= e.FQe << 16;
      if ((FA & 0x8000) == 0) {
        if (FA < e.FQe) {
          d = 1 - e.FMps;
          AContext = e.FNextLps;
        } else {
          d = e.FMps;
          AContext = e.FNextMps;
        }
        Renormalize();
      } else {
        d = e.FMps;
      }
    }
    return d;
  }

private:
  uint8_t Current() const { return FPos < FEnd ? *FPos : 0xFF; }
  uint8_t Next() const { return FPos + 1 < FEnd ? FPos[1] : 0xFF; }
  void ByteIn() {
    if (Current() == 0xFF) {
      if (Next() > 0x8F) {
        FC += 0xFF00;
        FCT = 8;
      } else {
        ++FPos;
        FC += uint32_t(Current()) << 9;
        FCT = 7;
      }
    } else {
      ++FPos;
      FC += uint32_t(Current()) << 8;
      FCT = 8;
    }
  }
  inline void Renormalize() {
    do {
      if (FCT == 0) ByteIn();
      FA <<= 1;
      FC <<= 1;
      --FCT;
    } while ((FA & 0x8000) == 0);
  }

  const uint8_t* FPos = nullptr;
  const uint8_t* FEnd = nullptr;
  uint32_t FA = 0, FC = 0;
  int FCT = 0;
};

// Raw bits, most significant first; after a 0xFF byte the next byte holds
// seven bits. Past the end it reads 1 bits.
class TkwRawBitDecoder {
public:
  void Init(const uint8_t* AData, size_t ALength) {
    if (!AData) AData = kwJPXNoData, ALength = 0;
    FPos = AData;
    FEnd = AData + ALength;
    FC = 0;
    FCT = 0;
  }
  inline int Decode() {
    if (FCT == 0) {
      const uint8_t next = FPos < FEnd ? *FPos : 0xFF;
      if (FC == 0xFF) {
        if (next > 0x8F) {
          FC = 0xFF;
          FCT = 8;
        } else {
          FC = next;
          ++FPos;
          FCT = 7;
        }
      } else {
        FC = next;
        if (FPos < FEnd) ++FPos;
        FCT = 8;
      }
    }
    --FCT;
    return int((FC >> FCT) & 1);
  }

private:
  const uint8_t* FPos = nullptr;
  const uint8_t* FEnd = nullptr;
  uint32_t FC = 0;
  int FCT = 0;
};

}  // namespace kw
