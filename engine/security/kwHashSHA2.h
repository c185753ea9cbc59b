/*
 * Declares incremental SHA-256 and SHA-512/SHA-384 hashers that share one shape: Update takes
 * input in any number of pieces, Final returns the digest, and the static Compute hashes a whole
 * buffer in one call.
 */
#pragma once
// SHA-256, SHA-384 and SHA-512 (FIPS 180-4), our own code.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

class TkwSHA256 {
public:
  TkwSHA256();
  void Update(const uint8_t* AData, size_t ASize);
  void Update(const TkwBytes& AData) { Update(AData.data(), AData.size()); }
  TkwBytes Final();  // 32 bytes
  static TkwBytes Compute(const uint8_t* AData, size_t ASize);
  static TkwBytes Compute(const TkwBytes& AData) { return Compute(AData.data(), AData.size()); }

private:
  void Block(const uint8_t* ABlock);
  std::array<uint32_t, 8> FState;
  // Holds a partial block between Update calls, sized to the 64-byte block that Block takes;
  // FBuffered counts the bytes in use.
  std::array<uint8_t, 64> FBuffer{};
  size_t FBuffered = 0;
  uint64_t FLength = 0;
};

// SHA-512, and SHA-384 (other initial values, output cut to 48 bytes).
class TkwSHA512 {
public:
  explicit TkwSHA512(bool ASHA384 = false);
  void Update(const uint8_t* AData, size_t ASize);
  void Update(const TkwBytes& AData) { Update(AData.data(), AData.size()); }
  TkwBytes Final();  // 64 bytes, 48 for SHA-384
  static TkwBytes Compute(const uint8_t* AData, size_t ASize, bool ASHA384 = false);
  static TkwBytes Compute(const TkwBytes& AData, bool ASHA384 = false) {
    return Compute(AData.data(), AData.size(), ASHA384);
  }

private:
  void Block(const uint8_t* ABlock);
  std::array<uint64_t, 8> FState;
  std::array<uint8_t, 128> FBuffer{};
  size_t FBuffered = 0;
  uint64_t FLength = 0;
  // Fixed by the constructor; Final's output length depends on it.
  bool FSHA384;
};

}  // namespace kw
