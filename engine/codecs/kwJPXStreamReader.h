#pragma once
// Big-endian reads over a byte range; every read is checked against the end
// of the range and a read past it is "Invalid format".
#include <cstddef>
#include <cstdint>

#include "engine/codecs/kwJPXException.h"

namespace kw {

class TkwBigEndianStreamReader {
public:
  TkwBigEndianStreamReader(const uint8_t* AData, size_t ALength) : FData(AData), FLength(ALength) {}

  size_t Position() const { return FPosition; }
  size_t Length() const { return FLength; }
  size_t Remaining() const { return FLength - FPosition; }
  bool IsEOF() const { return FPosition >= FLength; }
  const uint8_t* Data() const { return FData; }

  void Seek(size_t APosition) {
    if (APosition > FLength) kwJPXFail();
    FPosition = APosition;
  }
  void Skip(size_t ACount) {
    if (ACount > Remaining()) kwJPXFail();
    FPosition += ACount;
  }
  uint8_t PeekByte(size_t AAhead = 0) const {
    return FPosition + AAhead < FLength ? FData[FPosition + AAhead] : 0;
  }
  uint8_t ReadByte() {
    if (FPosition >= FLength) kwJPXFail();
    return FData[FPosition++];
  }
  uint32_t ReadInt16() { return ReadNumber(2); }
  uint32_t ReadInt32() { return ReadNumber(4); }
  uint64_t ReadInt64() {
    const uint64_t high = ReadNumber(4);
    return (high << 32) | ReadNumber(4);
  }
  // 1 to 4 bytes as one number.
  uint32_t ReadNumber(int AByteCount) {
    if (size_t(AByteCount) > Remaining()) kwJPXFail();
    uint32_t value = 0;
    for (int i = 0; i < AByteCount; ++i) value = (value << 8) | FData[FPosition++];
    return value;
  }

private:
  const uint8_t* FData;
  size_t FLength;
  size_t FPosition = 0;
};

}  // namespace kw
