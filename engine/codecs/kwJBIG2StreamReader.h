#pragma once
// A big-endian reader over a segment's bytes, with bit reading for the
// Huffman-coded parts. Reading past the end throws EkwJBIG2Exception.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw {

struct TkwJBIG2AdaptivePixel {
  int8_t X = 0, Y = 0;
};

class TkwJBIG2StreamReader {
public:
  TkwJBIG2StreamReader(const uint8_t* AData, size_t AStart, size_t AEnd) : FData(AData), FPos(AStart), FEnd(AEnd) {}

  uint8_t ReadByte();
  int8_t ReadSignedByte() { return int8_t(ReadByte()); }
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  int32_t ReadInt32() { return int32_t(ReadUInt32()); }
  // ALength adaptive-template pixels (x, y signed bytes each).
  std::vector<TkwJBIG2AdaptivePixel> CreateAdaptiveTemplates(int ALength);

  // Bits, most significant first; AlignToByte skips to the next byte.
  uint32_t ReadBit();
  uint32_t ReadBits(int ACount);
  void AlignToByte();

  const uint8_t* Data() const { return FData; }
  size_t Position() const { return FPos; }
  size_t End() const { return FEnd; }
  size_t Remaining() const { return FEnd - FPos; }
  void Skip(size_t ACount);
  void Seek(size_t APosition);

private:
  const uint8_t* FData;
  size_t FPos, FEnd;
  int FBitPos = 0;  // bits of FData[FPos] already read
};

}  // namespace kw
