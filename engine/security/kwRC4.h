#pragma once
// The RC4 stream cipher (our own code; the system library offers none we use).
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

class TkwRC4 {
public:
  // A key of 1 to 256 bytes; longer keys use their first 256 bytes, an empty
  // key behaves as a single zero byte.
  TkwRC4(const uint8_t* AKey, size_t AKeyLength);
  // XORs the key stream into the data in place.
  void Process(uint8_t* AData, size_t ASize);
  static TkwBytes Crypt(const TkwBytes& AKey, const TkwBytes& AData);
  static TkwBytes Crypt(const uint8_t* AKey, size_t AKeyLength, const uint8_t* AData, size_t ASize);

private:
  std::array<uint8_t, 256> FState;
  uint8_t FI = 0, FJ = 0;
};

}  // namespace kw
