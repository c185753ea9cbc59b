#include "engine/security/kwRC4.h"

#include <utility>

namespace kw {

TkwRC4::TkwRC4(const uint8_t* AKey, size_t AKeyLength) {
  static const uint8_t zero = 0;
  if (AKeyLength == 0) {
    AKey = &zero;
    AKeyLength = 1;
  }
  if (AKeyLength > 256) AKeyLength = 256;
  for (int i = 0; i < 256; ++i) FState[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + FState[i] + AKey[i % AKeyLength]);
    std::swap(FState[i], FState[j]);
  }
}

void TkwRC4::Process(uint8_t* AData, size_t ASize) {
  uint8_t i = FI, j = FJ;
  for (size_t n = 0; n < ASize; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + FState[i]);
    std::swap(FState[i], FState[j]);
    AData[n] ^= FState[static_cast<uint8_t>(FState[i] + FState[j])];
  }
  FI = i;
  FJ = j;
}

TkwBytes TkwRC4::Crypt(const uint8_t* AKey, size_t AKeyLength, const uint8_t* AData, size_t ASize) {
  TkwBytes out(AData, AData + ASize);
  TkwRC4 rc4(AKey, AKeyLength);
  rc4.Process(out.data(), out.size());
  return out;
}

TkwBytes TkwRC4::Crypt(const TkwBytes& AKey, const TkwBytes& AData) {
  return Crypt(AKey.data(), AKey.size(), AData.data(), AData.size());
}

}  // namespace kw
