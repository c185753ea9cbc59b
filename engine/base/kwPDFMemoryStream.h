#pragma once
// Big-endian reads and writes over an in-memory buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

// Reads never throw at
// the end: ReadByte yields -1 and multi-byte reads yield what the missing
// bytes as -1 make of them (callers check Size before reading).
class TkwPDFMemoryStream : public TkwPDFReferencedObject {
public:
  TkwPDFMemoryStream() = default;
  explicit TkwPDFMemoryStream(TkwBytes AData) : FData(std::move(AData)) {}

  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t APosition) { FPosition = APosition < 0 ? 0 : APosition; }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  const TkwBytes& Bytes() const { return FData; }
  TkwBytes Data() const { return FData; }
  // Moves the bytes out and leaves the stream empty.
  TkwBytes TakeBytes() {
    FPosition = 0;
    TkwBytes out = std::move(FData);
    FData.clear();
    return out;
  }
  bool IsEOF() const { return FPosition >= Size(); }

  int ReadByte() { return FPosition < Size() ? FData[static_cast<size_t>(FPosition++)] : -1; }
  int16_t ReadShort() { return static_cast<int16_t>(ReadUShort()); }
  uint16_t ReadUShort() { return static_cast<uint16_t>(ReadUnsigned(2)); }
  int32_t ReadInt() { return static_cast<int32_t>(ReadUnsigned(4)); }
  int64_t ReadLong() { return static_cast<int64_t>(ReadUnsigned(8)); }
  // Unsigned value of 2, 3 or 4 bytes; any other length reads one byte.
  uint32_t ReadOffset(int ALength) {
    return static_cast<uint32_t>(ReadUnsigned(ALength >= 2 && ALength <= 4 ? ALength : 1));
  }
  double ReadFixed() { return ReadInt() / 65536.0; }
  TkwBytes ReadArray(int64_t ALength);
  std::vector<int16_t> ReadShortArray(int64_t ALength);
  std::string ReadString(int64_t ALength);
  // The whole stream in a buffer whose length is a multiple of 4.
  TkwBytes ToAlignedArray() const;

  void WriteByte(uint8_t AValue);
  void WriteShort(int32_t AValue) { WriteUnsigned(static_cast<uint16_t>(AValue), 2); }
  void WriteInt(int64_t AValue) { WriteUnsigned(static_cast<uint32_t>(AValue), 4); }
  void WriteLong(int64_t AValue) { WriteUnsigned(static_cast<uint64_t>(AValue), 8); }
  void WriteFixed(double AValue) { WriteInt(static_cast<int32_t>(AValue * 65536.0)); }
  void WriteDouble(double AValue);
  void WriteArray(const uint8_t* AData, size_t ACount);
  void WriteArray(const TkwBytes& AData) { WriteArray(AData.data(), AData.size()); }
  void WriteEmptyArray(size_t ALength);
  void WriteShortArray(const std::vector<int16_t>& AValues);
  void WriteSpace() { WriteByte(' '); }
  void WriteString(std::string_view AValue) {
    WriteArray(reinterpret_cast<const uint8_t*>(AValue.data()), AValue.size());
  }

private:
  uint64_t ReadUnsigned(int ACount);
  void WriteUnsigned(uint64_t AValue, int ACount);
  TkwBytes FData;
  int64_t FPosition = 0;
};

}  // namespace kw
