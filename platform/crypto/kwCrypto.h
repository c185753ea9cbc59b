#pragma once
// Hashes and block ciphers of the system's cryptographic library (NSS).
// Knows nothing of PDF. Failures of the library raise TkwCryptoError, except
// the removal of block padding after decryption, which keeps the data as it
// came out of the cipher when the padding is not valid.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kw::platform {

using TkwCryptoBytes = std::vector<uint8_t>;

// An error reported by the cryptographic library (the platform's OS error).
class TkwCryptoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TkwHashAlgorithm { MD5, SHA1 };

// An incremental digest: feed data in pieces with Update, read it with Final.
class TkwHash {
public:
  explicit TkwHash(TkwHashAlgorithm AAlgorithm);
  ~TkwHash();
  TkwHash(const TkwHash&) = delete;
  TkwHash& operator=(const TkwHash&) = delete;

  void Update(const uint8_t* AData, size_t ASize);
  void Update(const TkwCryptoBytes& AData) { Update(AData.data(), AData.size()); }
  // The digest (16 bytes for MD5, 20 for SHA-1); the object is spent afterwards.
  TkwCryptoBytes Final();

  static TkwCryptoBytes Compute(TkwHashAlgorithm AAlgorithm, const uint8_t* AData, size_t ASize);
  static TkwCryptoBytes MD5(const TkwCryptoBytes& AData) {
    return Compute(TkwHashAlgorithm::MD5, AData.data(), AData.size());
  }
  static TkwCryptoBytes SHA1(const TkwCryptoBytes& AData) {
    return Compute(TkwHashAlgorithm::SHA1, AData.data(), AData.size());
  }

private:
  struct TContext;
  std::unique_ptr<TContext> FContext;
};

// AES in CBC mode with a key of 16, 24 or 32 bytes and a 16-byte
// initialization vector.
class TkwAES {
public:
  // With APadding, PKCS#7 padding is added (always 1 to 16 bytes). Without
  // it, the data must be a whole number of blocks.
  static TkwCryptoBytes EncryptCBC(const TkwCryptoBytes& AKey, const uint8_t* AIV, const uint8_t* AData,
                                   size_t ASize, bool APadding);
  // Decrypts the whole blocks of the data (a partial block at the end is
  // dropped). With ARemovePadding, valid PKCS#7 padding is removed from the
  // last block; invalid padding leaves the decrypted bytes as they are.
  static TkwCryptoBytes DecryptCBC(const TkwCryptoBytes& AKey, const uint8_t* AIV, const uint8_t* AData,
                                   size_t ASize, bool ARemovePadding);
};

// Random bytes from the cryptographic library's generator (keys, salts,
// initialization vectors, file identifiers).
class TkwRandom {
public:
  static TkwCryptoBytes Generate(size_t ASize);
};

}  // namespace kw::platform
