#pragma once
// Bits of packet headers, most significant first; after a 0xFF byte the next
// byte holds seven bits. Running out of data is "Invalid format".
#include <cstddef>
#include <cstdint>

#include "engine/codecs/kwJPXException.h"

namespace kw {

class TkwJPXBitReader {
public:
  TkwJPXBitReader(const uint8_t* AData, size_t ALength, size_t APosition)
      : FData(AData), FLength(ALength), FPosition(APosition) {}

  int ReadBit() {
    if (FCount == 0) {
      if (FPosition >= FLength) kwJPXFail();
      FCount = FByte == 0xFF ? 7 : 8;
      FByte = FData[FPosition++];
    }
    return (FByte >> --FCount) & 1;
  }
  uint32_t ReadBits(int ACount) {
    if (ACount > 32) kwJPXFail();
    uint32_t value = 0;
    for (int i = 0; i < ACount; ++i) value = (value << 1) | uint32_t(ReadBit());
    return value;
  }
  // Ends the header: a header whose last byte is 0xFF is followed by a
  // stuffed byte.
  size_t Align() {
    if (FByte == 0xFF && FPosition < FLength) ++FPosition;
    FCount = 0;
    FByte = 0;
    return FPosition;
  }
  size_t Position() const { return FPosition; }

private:
  const uint8_t* FData;
  size_t FLength;
  size_t FPosition;
  uint32_t FByte = 0;
  int FCount = 0;
};

}  // namespace kw
