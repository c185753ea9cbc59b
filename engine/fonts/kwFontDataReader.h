#pragma once
// Checked big-endian reads over font data and big-endian appends. A font
// program is outside input: every read checks its range first and throws the
// engine's format error when it falls outside the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/base/kwPDFExceptions.h"

namespace kw {

class TkwFontDataReader {
public:
  TkwFontDataReader(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  explicit TkwFontDataReader(const TkwBytes& AData) : FData(AData.data()), FSize(AData.size()) {}

  size_t Size() const { return FSize; }
  const uint8_t* Data() const { return FData; }
  bool Has(size_t AOffset, size_t ALength) const { return AOffset <= FSize && ALength <= FSize - AOffset; }
  void Check(size_t AOffset, size_t ALength) const {
    if (!Has(AOffset, ALength)) throw EkwPDFException("Font data out of range");
  }
  uint8_t U8(size_t AOffset) const {
    Check(AOffset, 1);
    return FData[AOffset];
  }
  uint16_t U16(size_t AOffset) const {
    Check(AOffset, 2);
    return static_cast<uint16_t>((FData[AOffset] << 8) | FData[AOffset + 1]);
  }
  int16_t S16(size_t AOffset) const { return static_cast<int16_t>(U16(AOffset)); }
  uint32_t U32(size_t AOffset) const {
    Check(AOffset, 4);
    return (uint32_t(FData[AOffset]) << 24) | (uint32_t(FData[AOffset + 1]) << 16) |
           (uint32_t(FData[AOffset + 2]) << 8) | FData[AOffset + 3];
  }
  // An unsigned value of 1 to 4 bytes.
  uint32_t Offset(size_t AOffset, int ALength) const {
    Check(AOffset, static_cast<size_t>(ALength));
    uint32_t v = 0;
    for (int i = 0; i < ALength; ++i) v = (v << 8) | FData[AOffset + i];
    return v;
  }
  TkwBytes Bytes(size_t AOffset, size_t ALength) const {
    Check(AOffset, ALength);
    return TkwBytes(FData + AOffset, FData + AOffset + ALength);
  }

private:
  const uint8_t* FData;
  size_t FSize;
};

inline void kwPutU8(TkwBytes& AOut, uint32_t AValue) { AOut.push_back(static_cast<uint8_t>(AValue)); }
inline void kwPutU16(TkwBytes& AOut, uint32_t AValue) {
  AOut.push_back(static_cast<uint8_t>(AValue >> 8));
  AOut.push_back(static_cast<uint8_t>(AValue));
}
inline void kwPutU32(TkwBytes& AOut, uint32_t AValue) {
  kwPutU16(AOut, AValue >> 16);
  kwPutU16(AOut, AValue & 0xFFFF);
}
inline void kwPutBytes(TkwBytes& AOut, const TkwBytes& AData) { AOut.insert(AOut.end(), AData.begin(), AData.end()); }
inline void kwPutString(TkwBytes& AOut, const std::string& AText) { AOut.insert(AOut.end(), AText.begin(), AText.end()); }
inline void kwSetU16(TkwBytes& AOut, size_t AOffset, uint32_t AValue) {
  if (AOffset + 2 > AOut.size()) AOut.resize(AOffset + 2, 0);
  AOut[AOffset] = static_cast<uint8_t>(AValue >> 8);
  AOut[AOffset + 1] = static_cast<uint8_t>(AValue);
}
inline void kwSetU32(TkwBytes& AOut, size_t AOffset, uint32_t AValue) {
  kwSetU16(AOut, AOffset, AValue >> 16);
  kwSetU16(AOut, AOffset + 2, AValue & 0xFFFF);
}

}  // namespace kw
