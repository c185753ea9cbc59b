/*
 * A growable byte buffer with a read/write cursor, holding fixed-width integers in big-endian
 * order. Reads clamp to the bytes that are left, and writes past the end grow the buffer. Numbers
 * written as text go through TkwPDFUtils::FormatNumber.
 */
#include "engine/base/kwPDFMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "engine/base/kwPDFUtils.h"

namespace kw {

uint64_t TkwPDFMemoryStream::ReadUnsigned(int ACount) {
  uint64_t value = 0;
  // Big-endian: each byte shifts the earlier ones up, so the bytes 0x01 0x02 give 0x0102; a byte
  // past the end adds 0xFF.
  for (int i = 0; i < ACount; ++i) value = (value << 8) | static_cast<uint8_t>(ReadByte());
  return value;
}

TkwBytes TkwPDFMemoryStream::ReadArray(int64_t ALength) {
  // The length is clamped to the bytes left after the cursor. A negative length or a cursor past
  // the end gives an empty result.
  int64_t n = std::clamp<int64_t>(ALength, 0, Size() - std::min(FPosition, Size()));
  TkwBytes out(FData.begin() + FPosition, FData.begin() + FPosition + n);
  FPosition += n;
  return out;
}

std::vector<int16_t> TkwPDFMemoryStream::ReadShortArray(int64_t ALength) {
  std::vector<int16_t> out;
  // Only whole 16-bit values are read: with 5 bytes left, asking for 4 yields 2.
  int64_t n = std::clamp<int64_t>(ALength, 0, (Size() - std::min(FPosition, Size())) / 2);
  out.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) out.push_back(ReadShort());
  return out;
}

std::string TkwPDFMemoryStream::ReadString(int64_t ALength) {
  TkwBytes bytes = ReadArray(ALength);
  return std::string(bytes.begin(), bytes.end());
}

TkwBytes TkwPDFMemoryStream::ToAlignedArray() const {
  TkwBytes out = FData;
  // Rounds the length up to a multiple of 4 and pads with zeros: 5 bytes become 8.
  out.resize((out.size() + 3) & ~size_t(3), 0);
  return out;
}

void TkwPDFMemoryStream::WriteArray(const uint8_t* AData, size_t ACount) {
  if (ACount == 0) return;
  size_t pos = static_cast<size_t>(FPosition);
  // The buffer grows only as far as the write reaches. If the cursor was moved past the end, the
  // gap is zero-filled.
  if (pos + ACount > FData.size()) FData.resize(pos + ACount);
  std::memcpy(FData.data() + pos, AData, ACount);
  FPosition += static_cast<int64_t>(ACount);
}

void TkwPDFMemoryStream::WriteByte(uint8_t AValue) { WriteArray(&AValue, 1); }

void TkwPDFMemoryStream::WriteUnsigned(uint64_t AValue, int ACount) {
  uint8_t buf[8];
  // Writes the low ACount bytes, most significant first: 0x0102 with a count of 2 gives 0x01 0x02.
  for (int i = 0; i < ACount; ++i) buf[i] = static_cast<uint8_t>(AValue >> (8 * (ACount - 1 - i)));
  WriteArray(buf, static_cast<size_t>(ACount));
}

void TkwPDFMemoryStream::WriteDouble(double AValue) { WriteString(TkwPDFUtils::FormatNumber(AValue)); }

void TkwPDFMemoryStream::WriteEmptyArray(size_t ALength) {
  TkwBytes zeros(ALength, 0);
  WriteArray(zeros);
}

void TkwPDFMemoryStream::WriteShortArray(const std::vector<int16_t>& AValues) {
  for (int16_t v : AValues) WriteShort(v);
}

}  // namespace kw
