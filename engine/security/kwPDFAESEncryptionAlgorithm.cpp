// Version 5 of the standard security handler: AES-256 (revisions 5 and 6).
#include <algorithm>

#include "engine/base/kwPDFUtils.h"
#include "engine/security/kwHashSHA2.h"
#include "engine/security/kwPDFEncryptionAlgorithm.h"
#include "platform/crypto/kwCrypto.h"

namespace kw {

using platform::TkwAES;
using platform::TkwRandom;

namespace {

// Zero IV for the single-key wraps of UE, OE and Perms, which store no IV of their own; each wrap
// covers whole 16-byte blocks without padding.
const uint8_t kZeroIV[16] = {};

// Copies ALength bytes from AStart; callers keep AStart + ALength within AData, as they do here
// once O and U are sized to 48.
TkwBytes Slice(const TkwBytes& AData, size_t AStart, size_t ALength) {
  return TkwBytes(AData.begin() + static_cast<std::ptrdiff_t>(AStart),
                  AData.begin() + static_cast<std::ptrdiff_t>(AStart + ALength));
}

}  // namespace

void TkwPDFAESEncryptionAlgorithm::ReadDictionary(const TkwPDFDictionary& ADictionary) {
  TkwPDFCustomEncryptionAlgorithm::ReadDictionary(ADictionary);
  if (FSecurityHandlerRevision < 5) throw EkwPDFUnsupportedSecurityException("Unsupported security handler revision");
  // "O" and "U": a 32-byte hash, an 8-byte validation salt and an 8-byte key
  // salt; shorter values are zero-extended, longer ones cut.
  FOwnerPasswordHash.resize(48);
  FUserPasswordHash.resize(48);
  FEncodedOwnerPassword = ADictionary.GetBytes("OE");
  FEncodedUserPassword = ADictionary.GetBytes("UE");
  FEncryptedPermissions = ADictionary.GetBytes("Perms");
  // UE and OE each wrap the 32-byte file key, so a shorter value cannot be decrypted; extra bytes
  // are dropped.
  if (FEncodedOwnerPassword.size() < 32 || FEncodedUserPassword.size() < 32) throw EkwPDFException();
  FEncodedOwnerPassword.resize(32);
  FEncodedUserPassword.resize(32);
  // Bytes 32 to 47 of the resized O and U; a short value yields zero-filled salts rather than an
  // out-of-range read.
  FOwnerValidationSalt = Slice(FOwnerPasswordHash, 32, 8);
  FOwnerKeySalt = Slice(FOwnerPasswordHash, 40, 8);
  FUserValidationSalt = Slice(FUserPasswordHash, 32, 8);
  FUserKeySalt = Slice(FUserPasswordHash, 40, 8);
  FKeyLength = 32;
  std::string stringFilter, fileFilter;
  // Allows V2 filter lengths up to 32 bytes; each filter that is read may rewrite FKeyLength,
  // hence the reset below.
  ReadCryptFilters(ADictionary, 32, stringFilter, fileFilter);
  // The file key is 32 bytes whatever a filter says.
  FKeyLength = 32;
  // Every filter that is not identity becomes AESV3, whatever its CFM says, so all encrypted data
  // here decrypts with the 32-byte file key.
  for (auto& [name, method] : FCryptFilters)
    if (method != TkwPDFCryptMethodVersion::cmvIdentity) method = TkwPDFCryptMethodVersion::cmvAESV3;
  FStreamMethod = MethodOf(FStreamFilterName);
  FStringMethod = MethodOf(stringFilter);
  FEmbeddedFileMethod = MethodOf(fileFilter);
  FCryptMethodVersion = TkwPDFCryptMethodVersion::cmvAESV3;
}

// UTF-8, at most 127 bytes.
TkwBytes TkwPDFAESEncryptionAlgorithm::PasswordBytes(const std::u16string& APassword) const {
  std::string text = TkwPDFUtils::ToUTF8(APassword);
  if (text.size() > 127) {
    // Example: a 3-byte character at bytes 126 to 128 makes text[127] a continuation byte; cut
    // moves back to 126, the lead byte, and 126 bytes remain.
    size_t cut = 127;
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    text.resize(cut);
  }
  return TkwBytes(text.begin(), text.end());
}

TkwBytes TkwPDFAESEncryptionAlgorithm::Hash(int32_t ARevision, const TkwBytes& APassword, const uint8_t* ASalt,
                                            const TkwBytes& AExtra) {
  TkwSHA256 first;
  first.Update(APassword);
  first.Update(ASalt, 8);
  first.Update(AExtra);
  TkwBytes k = first.Final();
  if (ARevision < 6) return k;
  // Rounds of AES-128 over 64 copies of password, hash and extra data, each
  // hashed again with SHA-256, -384 or -512 as the encrypted bytes choose;
  // at least 64 rounds, then until the last byte permits stopping.
  TkwBytes block;
  for (int round = 0;; ) {
    block.clear();
    // The block length is 64 times a whole number of bytes and so a multiple of 16, which lets AES
    // run without padding.
    for (int i = 0; i < 64; ++i) {
      block.insert(block.end(), APassword.begin(), APassword.end());
      block.insert(block.end(), k.begin(), k.end());
      block.insert(block.end(), AExtra.begin(), AExtra.end());
    }
    // k is 32, 48 or 64 bytes long, so its first 16 bytes are the AES-128 key and the next 16
    // bytes the IV.
    const TkwBytes key(k.begin(), k.begin() + 16);
    const TkwBytes e = TkwAES::EncryptCBC(key, k.data() + 16, block.data(), block.size(), false);
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += e[i];
    // Because 256 leaves a remainder of 1 modulo 3, this equals the first 16 bytes read as one
    // big-endian number, modulo 3.
    switch (sum % 3) {
      case 0: k = TkwSHA256::Compute(e); break;
      case 1: k = TkwSHA512::Compute(e, true); break;
      default: k = TkwSHA512::Compute(e); break;
    }
    ++round;
    // Tested after the increment. At round 64, stopping needs a last byte of at most 32, and the
    // limit rises by one each round, so by round 287 any byte stops the loop.
    if (round >= 64 && int(e.back()) <= round - 32) break;
  }
  k.resize(32);
  return k;
}

bool TkwPDFAESEncryptionAlgorithm::CheckPermissions(const TkwBytes& AFileKey) const {
  if (FEncryptedPermissions.size() < 16) return false;
  // A single block under the candidate file key; a wrong key gives unrelated bytes, which the
  // "adb" test on bytes 9 to 11 catches except by chance.
  const TkwBytes perms = TkwAES::DecryptCBC(AFileKey, kZeroIV, FEncryptedPermissions.data(), 16, false);
  if (perms[9] != 'a' || perms[10] != 'd' || perms[11] != 'b') return false;
  const uint32_t low = uint32_t(perms[0]) | uint32_t(perms[1]) << 8 | uint32_t(perms[2]) << 16;
  // Only the low 24 bits of P are compared; byte 3 and bytes 4 to 8, including the metadata
  // marker, are not checked.
  return low == (uint32_t(FEncryptionFlags) & 0xFFFFFF);
}

bool TkwPDFAESEncryptionAlgorithm::CheckUserPassword(const TkwBytes& APassword) {
  const TkwBytes hash = Hash(FSecurityHandlerRevision, APassword, FUserValidationSalt.data(), {});
  if (!std::equal(hash.begin(), hash.begin() + 16, FUserPasswordHash.begin())) return false;
  const TkwBytes key = Hash(FSecurityHandlerRevision, APassword, FUserKeySalt.data(), {});
  TkwBytes fileKey = TkwAES::DecryptCBC(key, kZeroIV, FEncodedUserPassword.data(), 32, false);
  if (!CheckPermissions(fileKey)) return false;
  // FEncryptionKey changes only after both the hash test and the Perms test pass, so a failed
  // attempt leaves any earlier key in place.
  FEncryptionKey = std::move(fileKey);
  return true;
}

bool TkwPDFAESEncryptionAlgorithm::CheckOwnerPassword(const TkwBytes& APassword) {
  // The owner hashes also take U as extra data; after ReadDictionary, U is exactly 48 bytes (hash
  // plus both salts), the same form Prepare produces.
  const TkwBytes hash = Hash(FSecurityHandlerRevision, APassword, FOwnerValidationSalt.data(), FUserPasswordHash);
  if (!std::equal(hash.begin(), hash.begin() + 16, FOwnerPasswordHash.begin())) return false;
  const TkwBytes key = Hash(FSecurityHandlerRevision, APassword, FOwnerKeySalt.data(), FUserPasswordHash);
  TkwBytes fileKey = TkwAES::DecryptCBC(key, kZeroIV, FEncodedOwnerPassword.data(), 32, false);
  if (!CheckPermissions(fileKey)) return false;
  FEncryptionKey = std::move(fileKey);
  return true;
}

void TkwPDFAESEncryptionAlgorithm::Prepare(const TkwBytes& AUserPassword, const TkwBytes& AOwnerPassword,
                                           TkwPDFDocumentPermissions APermissions) {
  FSecurityHandlerRevision = 6;
  FKeyLength = 32;
  FEncryptMetadata = true;
  FPermissions = APermissions;
  FEncryptionFlags = kwEncodePermissions(APermissions, 6);
  FStringMethod = FStreamMethod = FEmbeddedFileMethod = FCryptMethodVersion = TkwPDFCryptMethodVersion::cmvAESV3;
  FStreamFilterName = "StdCF";
  FCryptFilters["StdCF"] = TkwPDFCryptMethodVersion::cmvAESV3;
  // The file key is random and not derived from any password; each password only wraps it into UE
  // or OE.
  FEncryptionKey = TkwRandom::Generate(32);
  const TkwBytes salts = TkwRandom::Generate(32);
  FUserValidationSalt = Slice(salts, 0, 8);
  FUserKeySalt = Slice(salts, 8, 8);
  FOwnerValidationSalt = Slice(salts, 16, 8);
  FOwnerKeySalt = Slice(salts, 24, 8);
  // "U": the hash of the user password with the validation salt, then both
  // salts; "UE": the file key under the hash with the key salt.
  FUserPasswordHash = Hash(6, AUserPassword, FUserValidationSalt.data(), {});
  FUserPasswordHash.insert(FUserPasswordHash.end(), FUserValidationSalt.begin(), FUserValidationSalt.end());
  FUserPasswordHash.insert(FUserPasswordHash.end(), FUserKeySalt.begin(), FUserKeySalt.end());
  FEncodedUserPassword = TkwAES::EncryptCBC(Hash(6, AUserPassword, FUserKeySalt.data(), {}), kZeroIV,
                                            FEncryptionKey.data(), 32, false);
  // "O" and "OE" likewise, the hashes also taking the 48 bytes of "U".
  FOwnerPasswordHash = Hash(6, AOwnerPassword, FOwnerValidationSalt.data(), FUserPasswordHash);
  FOwnerPasswordHash.insert(FOwnerPasswordHash.end(), FOwnerValidationSalt.begin(), FOwnerValidationSalt.end());
  FOwnerPasswordHash.insert(FOwnerPasswordHash.end(), FOwnerKeySalt.begin(), FOwnerKeySalt.end());
  FEncodedOwnerPassword = TkwAES::EncryptCBC(Hash(6, AOwnerPassword, FOwnerKeySalt.data(), FUserPasswordHash),
                                             kZeroIV, FEncryptionKey.data(), 32, false);
  // "Perms": the flags (little-endian, upper bytes set), "T", "adb" and four
  // random bytes, as one block under the file key.
  TkwBytes perms(16);
  // FEncryptionFlags comes from kwEncodePermissions above, so its low 24 bits are what
  // CheckPermissions compares on reading.
  const uint32_t flags = uint32_t(FEncryptionFlags);
  for (int i = 0; i < 4; ++i) perms[size_t(i)] = uint8_t(flags >> (8 * i));
  for (int i = 4; i < 8; ++i) perms[size_t(i)] = 0xFF;
  perms[8] = 'T';
  perms[9] = 'a';
  perms[10] = 'd';
  perms[11] = 'b';
  const TkwBytes tail = TkwRandom::Generate(4);
  std::copy(tail.begin(), tail.end(), perms.begin() + 12);
  FEncryptedPermissions = TkwAES::EncryptCBC(FEncryptionKey, kZeroIV, perms.data(), 16, false);
  FIsOwnerKey = true;
}

// A random initialization vector, then the data with PKCS#7 padding under the file key.
TkwBytes TkwPDFAESEncryptionAlgorithm::Encrypt(const TkwBytes& AData, int32_t, int32_t) const {
  // Object number and generation are unused because AESV3 takes the file key directly. The IV
  // leads the output, where DecryptData reads it; PKCS#7 always pads, so 5 bytes of data give 32
  // bytes and 16 bytes give 48.
  TkwBytes out = TkwRandom::Generate(16);
  const TkwBytes data = TkwAES::EncryptCBC(FEncryptionKey, out.data(), AData.data(), AData.size(), true);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void TkwPDFAESEncryptionAlgorithm::WriteDictionary(TkwPDFDictionary& ADictionary) const {
  // The base writes V, R, Filter, O, U, P and Length; for the 32-byte key, Length is written as
  // 256 bits.
  TkwPDFCustomEncryptionAlgorithm::WriteDictionary(ADictionary);
  ADictionary.Add("OE", kwMake<TkwPDFSpecialBytes>(FEncodedOwnerPassword).get());
  ADictionary.Add("UE", kwMake<TkwPDFSpecialBytes>(FEncodedUserPassword).get());
  ADictionary.Add("Perms", kwMake<TkwPDFSpecialBytes>(FEncryptedPermissions).get());
  TkwPDFRef<TkwPDFDictionary> filter(new TkwPDFDictionary());
  filter->AddName("CFM", "AESV3");
  filter->AddName("AuthEvent", "DocOpen");
  // The filter's Length is in bytes, while the base writes the top-level Length in bits.
  filter->AddInteger("Length", 32);
  TkwPDFRef<TkwPDFDictionary> filters(new TkwPDFDictionary());
  filters->Add("StdCF", filter.get());
  ADictionary.Add("CF", filters.get());
  // No EFF entry is written, so on reading, embedded files fall back to the stream filter.
  ADictionary.AddName("StmF", "StdCF");
  ADictionary.AddName("StrF", "StdCF");
}

}  // namespace kw
