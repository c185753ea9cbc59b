#include "engine/codecs/kwJBIG2StreamReader.h"

#include "engine/codecs/kwJBIG2Bitmap.h"

namespace kw {

namespace {
[[noreturn]] void Short() { throw EkwJBIG2Exception("segment data end early"); }
}  // namespace

uint8_t TkwJBIG2StreamReader::ReadByte() {
  AlignToByte();
  if (FPos >= FEnd) Short();
  return FData[FPos++];
}

uint16_t TkwJBIG2StreamReader::ReadUInt16() {
  const uint16_t hi = ReadByte();
  return uint16_t(hi << 8 | ReadByte());
}

uint32_t TkwJBIG2StreamReader::ReadUInt32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | ReadByte();
  return v;
}

std::vector<TkwJBIG2AdaptivePixel> TkwJBIG2StreamReader::CreateAdaptiveTemplates(int ALength) {
  std::vector<TkwJBIG2AdaptivePixel> result(static_cast<size_t>(ALength));
  for (auto& p : result) {
    p.X = ReadSignedByte();
    p.Y = ReadSignedByte();
  }
  return result;
}

uint32_t TkwJBIG2StreamReader::ReadBit() {
  if (FPos >= FEnd) Short();
  const uint32_t bit = (FData[FPos] >> (7 - FBitPos)) & 1;
  if (++FBitPos == 8) {
    FBitPos = 0;
    ++FPos;
  }
  return bit;
}

uint32_t TkwJBIG2StreamReader::ReadBits(int ACount) {
  uint32_t v = 0;
  for (int i = 0; i < ACount; ++i) v = (v << 1) | ReadBit();
  return v;
}

void TkwJBIG2StreamReader::AlignToByte() {
  if (FBitPos) {
    FBitPos = 0;
    ++FPos;
  }
}

void TkwJBIG2StreamReader::Skip(size_t ACount) {
  AlignToByte();
  if (ACount > FEnd - FPos) Short();
  FPos += ACount;
}

void TkwJBIG2StreamReader::Seek(size_t APosition) {
  if (APosition > FEnd) Short();
  FPos = APosition;
  FBitPos = 0;
}

}  // namespace kw
