/*
 * Implements the standard security handler for dictionary versions 1, 2 and 4, along with the base
 * class that version 5 builds on. When a file is read, Create sets the document ID, ReadDictionary
 * parses O, U, P, Length and the crypt filters, and a password check then recovers the file key
 * into FEncryptionKey, which ObjectKey, DecryptData and Encrypt all depend on. When a file is
 * written, the other Create turns the passwords into bytes through the concrete class's
 * PasswordBytes, and Prepare computes O, U, P, the key and the methods for WriteDictionary.
 * Revisions 2 to 4 derive keys with MD5 and encrypt with RC4 or, for AESV2, with salted per-object
 * keys.
 */
#include "engine/security/kwPDFEncryptionAlgorithm.h"

#include <algorithm>
#include <cstring>

#include "engine/base/kwPDFUtils.h"
#include "engine/security/kwRC4.h"
#include "platform/crypto/kwCrypto.h"

namespace kw {

using platform::TkwAES;
using platform::TkwHash;
using platform::TkwHashAlgorithm;

// Appended to passwords shorter than 32 bytes; used whole as the default password and, in its
// first 16 bytes, as the tail of the revision 3 and 4 U values that Prepare writes.
const uint8_t kwPDFPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                          0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                          0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

// Permission masks: revision 2, then revision 3 and later.
constexpr int32_t kMasksR2[8] = {4, 4, 16, 8, 16, 32, 32, 8};
// Index i gives the P bit for permission bit i. In revision 2, pairs of permissions share one bit
// (4, 16, 8 and 32 each appear twice), so decoding a P with 4 set yields bits 0 and 1 together.
constexpr int32_t kMasksR3[8] = {4, 2048, 16, 8, 512, 32, 256, 1024};

TkwBytes MD5(const TkwBytes& AData) { return TkwHash::MD5(AData); }

void Append(TkwBytes& ATarget, const TkwBytes& AData) { ATarget.insert(ATarget.end(), AData.begin(), AData.end()); }

}  // namespace

TkwPDFDocumentPermissions kwDecodePermissions(int32_t AFlags, int32_t ARevision) {
  if (ARevision < 2) return 0;
  const int32_t* masks = ARevision == 2 ? kMasksR2 : kMasksR3;
  TkwPDFDocumentPermissions set = 0;
  for (int i = 0; i < 8; ++i)
    if (AFlags & masks[i]) set |= TkwPDFDocumentPermissions(1u << i);
  return set;
}

int32_t kwEncodePermissions(TkwPDFDocumentPermissions APermissions, int32_t ARevision) {
  if (ARevision < 2) return 0;
  const int32_t* masks = ARevision == 2 ? kMasksR2 : kMasksR3;
  // -64 has every bit set except the low six, and -3904 (0xFFFFF0C0) clears bits 0 to 5 and 8 to
  // 11, which covers every mask in its table. Example: revision 3 with only bit 0 gives -3904 | 4
  // = -3900.
  int32_t flags = ARevision == 2 ? -64 : -3904;
  for (int i = 0; i < 8; ++i)
    if (APermissions & (1u << i)) flags |= masks[i];
  return flags;
}

// ---- base -------------------------------------------------------------------

void TkwPDFCustomEncryptionAlgorithm::ReadDictionary(const TkwPDFDictionary& ADictionary) {
  FSecurityHandlerRevision = ADictionary.GetInteger("R", kwInvalidValue);
  FUserPasswordHash = ADictionary.GetBytes("U");
  // A missing P reads as 0 and decodes to no permissions; a missing EncryptMetadata means metadata
  // is encrypted, which is why WriteDictionary writes that entry only when it is false.
  FEncryptionFlags = ADictionary.GetInteger("P", 0);
  FEncryptMetadata = ADictionary.GetBoolean("EncryptMetadata", true);
  FOwnerPasswordHash = ADictionary.GetBytes("O");
  FPermissions = kwDecodePermissions(FEncryptionFlags, FSecurityHandlerRevision);
  // "Length" in bits (40 to 128 in steps of 8); some writers give bytes.
  // Version 1 always has 5 bytes, versions 4 and 5 take theirs from the
  // crypt filters.
  const int32_t length = ADictionary.GetInteger("Length", 40);
  // Examples: 128 gives 16 bytes and 40 gives 5; 16 is taken as bytes; 41 or 200 throws for
  // version 2 and gives 16 otherwise. A missing entry counts as 40, so 5 bytes.
  if (length >= 40 && length <= 128 && length % 8 == 0)
    FKeyLength = length / 8;
  else if (length >= 5 && length <= 16)
    FKeyLength = length;
  else if (GetVersion() == 2)
    throw EkwPDFException();
  else
    FKeyLength = 16;
  if (FSecurityHandlerRevision < 2 || FSecurityHandlerRevision > 6)
    throw EkwPDFUnsupportedSecurityException("Unsupported security handler revision");
  // "O" and "U" are 32 bytes up to revision 4 (longer ones are cut).
  if (FSecurityHandlerRevision <= 4) {
    if (FOwnerPasswordHash.size() < 32 || FUserPasswordHash.size() < 32) throw EkwPDFException();
    FOwnerPasswordHash.resize(32);
    FUserPasswordHash.resize(32);
  }
  // Until crypt filters are read, strings, streams and embedded files all take
  // FCryptMethodVersion's current value; versions 4 and 5 replace these afterwards.
  FStringMethod = FStreamMethod = FEmbeddedFileMethod = FCryptMethodVersion;
}

void TkwPDFCustomEncryptionAlgorithm::ReadCryptFilters(const TkwPDFDictionary& ADictionary, int32_t AMaxKeyBytes,
                                                       std::string& AStringFilter, std::string& AFileFilter) {
  const TkwPDFDictionary* filters = ADictionary.GetDictionary("CF");
  FStreamFilterName = ADictionary.GetName("StmF");
  AStringFilter = ADictionary.GetName("StrF");
  AFileFilter = ADictionary.GetName("EFF");
  // A missing StmF or StrF means no encryption; a missing EFF follows the stream filter, after
  // that filter's own default has been applied.
  if (FStreamFilterName.empty()) FStreamFilterName = "Identity";
  if (AStringFilter.empty()) AStringFilter = "Identity";
  if (AFileFilter.empty()) AFileFilter = FStreamFilterName;
  // Identity is never stored, so MethodOf maps it to cmvIdentity. Each filter read may rewrite
  // FKeyLength, so the last filter in Keys order that sets a length decides the key length.
  if (filters)
    for (const std::string& name : filters->Keys())
      if (name != "Identity" && filters->GetDictionary(name))
        FCryptFilters[name] = ReadCryptFilter(filters, name, AMaxKeyBytes);
  // Checked only after all filters are read: each referenced name must be Identity or a defined
  // filter dictionary, otherwise the file is rejected.
  for (const std::string* name : {&FStreamFilterName, &AStringFilter, &AFileFilter})
    if (*name != "Identity" && !FCryptFilters.count(*name)) throw EkwPDFException();
}

TkwPDFCryptMethodVersion TkwPDFCustomEncryptionAlgorithm::ReadCryptFilter(const TkwPDFDictionary* AFilters,
                                                                          const std::string& AName,
                                                                          int32_t AMaxKeyBytes) {
  auto* filter = AFilters ? AFilters->GetDictionary(AName) : nullptr;
  if (!filter) throw EkwPDFException();
  const std::string cfm = filter->GetName("CFM");
  if (cfm == "None") return TkwPDFCryptMethodVersion::cmvIdentity;
  if (cfm == "AESV2") {
    FKeyLength = 16;
    return TkwPDFCryptMethodVersion::cmvAESV2;
  }
  if (cfm == "V2") {
    // The filter's own length: bytes (5..max) or bits (40..8 max, steps of
    // 8); missing, the dictionary's "Length" stands.
    const int32_t length = filter->GetInteger("Length", kwInvalidValue);
    if (length == kwInvalidValue) return TkwPDFCryptMethodVersion::cmvV2;
    // Bytes are tried first. With AMaxKeyBytes 16, a Length of 16 gives 16 bytes, 128 gives 16, 40
    // gives 5 and 20 throws. With 32, a Length of 32 means 32 bytes, not bits, and 20 gives 20.
    if (length >= 5 && length <= AMaxKeyBytes)
      FKeyLength = length;
    else if (length >= 40 && length <= AMaxKeyBytes * 8 && length % 8 == 0)
      FKeyLength = length / 8;
    else
      throw EkwPDFException();
    return TkwPDFCryptMethodVersion::cmvV2;
  }
  // Any other CFM, including a missing one, is taken as AESV3 with a 32-byte key.
  FKeyLength = 32;
  return TkwPDFCryptMethodVersion::cmvAESV3;
}

TkwPDFCryptMethodVersion TkwPDFCustomEncryptionAlgorithm::MethodOf(const std::string& AFilterName) const {
  auto it = FCryptFilters.find(AFilterName);
  return it == FCryptFilters.end() ? TkwPDFCryptMethodVersion::cmvIdentity : it->second;
}

TkwBytes TkwPDFCustomEncryptionAlgorithm::PasswordBytes(const std::u16string& APassword) const {
  const std::string text = TkwPDFUtils::EncodeWindows1252(APassword);
  // Only the first 32 encoded bytes count, and the padding fills the rest. Example: a 5-byte
  // password takes padding bytes 0 to 26; an empty one yields the whole padding, equal to
  // DefaultPassword.
  TkwBytes out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(text.size(), 32)));
  out.insert(out.end(), kwPDFPasswordPadding, kwPDFPasswordPadding + (32 - out.size()));
  return out;
}

TkwBytes TkwPDFCustomEncryptionAlgorithm::DefaultPassword() const {
  return TkwBytes(kwPDFPasswordPadding, kwPDFPasswordPadding + 32);
}

TkwBytes TkwPDFCustomEncryptionAlgorithm::ObjectKey(int32_t ANumber, int32_t AGeneration, bool AAES) const {
  // Requires FEncryptionKey, set by a password check or by Prepare. The object number contributes
  // its low 3 bytes and the generation its low 2, least significant byte first.
  TkwBytes input = FEncryptionKey;
  input.push_back(uint8_t(ANumber));
  input.push_back(uint8_t(ANumber >> 8));
  input.push_back(uint8_t(ANumber >> 16));
  input.push_back(uint8_t(AGeneration));
  input.push_back(uint8_t(AGeneration >> 8));
  if (AAES) input.insert(input.end(), {0x73, 0x41, 0x6C, 0x54});  // "sAlT"
  TkwBytes key = MD5(input);
  // MD5 gives 16 bytes, and the key keeps n + 5 of them up to 16, so a 5-byte file key gives 10
  // bytes and a 16-byte one gives 16.
  key.resize(std::min<size_t>(FEncryptionKey.size() + 5, 16));
  return key;
}

TkwBytes TkwPDFCustomEncryptionAlgorithm::DecryptData(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration,
                                                      TkwPDFCryptMethodVersion AMethod) const {
  switch (AMethod) {
    case TkwPDFCryptMethodVersion::cmvIdentity:
      return AData;
    case TkwPDFCryptMethodVersion::cmvV2:
      return TkwRC4::Crypt(ObjectKey(ANumber, AGeneration, false), AData);
    case TkwPDFCryptMethodVersion::cmvAESV2:
    case TkwPDFCryptMethodVersion::cmvAESV3: {
      // The initialization vector, then the encrypted blocks with padding.
      if (AData.size() < 16) return {};
      // AESV2 derives a key for each object through MD5 with the salt, while AESV3 uses the
      // 32-byte file key for every object.
      const TkwBytes key =
          AMethod == TkwPDFCryptMethodVersion::cmvAESV2 ? ObjectKey(ANumber, AGeneration, true) : FEncryptionKey;
      // A file whose crypt filters mix AESV2 with a shorter V2 key (or data
      // decrypted before a password was accepted) gives a key AES cannot take.
      if (key.size() != 16 && key.size() != 32) throw EkwPDFEncryptionException("Encryption key unusable for AES");
      return TkwAES::DecryptCBC(key, AData.data(), AData.data() + 16, AData.size() - 16, true);
    }
  }
  return AData;
}

TkwBytes TkwPDFCustomEncryptionAlgorithm::Encrypt(const TkwBytes& AData, int32_t ANumber,
                                                  int32_t AGeneration) const {
  // Uses RC4 with the object key whatever the method. RC4 is its own inverse, which is why
  // DecryptData calls the same Crypt.
  return TkwRC4::Crypt(ObjectKey(ANumber, AGeneration, false), AData);
}

void TkwPDFCustomEncryptionAlgorithm::WriteDictionary(TkwPDFDictionary& ADictionary) const {
  ADictionary.AddInteger("V", GetVersion());
  ADictionary.AddInteger("R", FSecurityHandlerRevision);
  ADictionary.AddName("Filter", "Standard");
  ADictionary.Add("O", kwMake<TkwPDFSpecialBytes>(FOwnerPasswordHash).get());
  ADictionary.Add("U", kwMake<TkwPDFSpecialBytes>(FUserPasswordHash).get());
  if (!FEncryptMetadata) ADictionary.AddBoolean("EncryptMetadata", false);
  ADictionary.AddInteger("P", FEncryptionFlags);
  ADictionary.AddInteger("Length", FKeyLength * 8);
}

// ---- revisions 2 to 4 ---------------------------------------------------------

// Algorithm 2.
TkwBytes TkwPDFRC4BasedEncryptionAlgorithm::ComputeFileKey(const TkwBytes& APassword) const {
  // Password bytes are cut or zero-extended to 32; PasswordBytes already supplies exactly 32. O
  // comes next, so it must be set before this runs.
  TkwBytes input = APassword;
  input.resize(32);
  Append(input, FOwnerPasswordHash);
  for (int i = 0; i < 4; ++i) input.push_back(uint8_t(uint32_t(FEncryptionFlags) >> (8 * i)));
  Append(input, FDocumentID);
  if (FSecurityHandlerRevision >= 4 && !FEncryptMetadata) input.insert(input.end(), 4, 0xFF);
  TkwBytes hash = MD5(input);
  // FKeyLength must not exceed 16, the MD5 digest size, for the slices below.
  const size_t n = size_t(FKeyLength);
  if (FSecurityHandlerRevision >= 3)
    for (int i = 0; i < 50; ++i) hash = MD5(TkwBytes(hash.begin(), hash.begin() + static_cast<std::ptrdiff_t>(n)));
  hash.resize(n);
  return hash;
}

// Algorithms 4 and 5: the value "U" holds for a file key.
TkwBytes TkwPDFRC4BasedEncryptionAlgorithm::ComputeUserHash(const TkwBytes& AFileKey) const {
  const TkwBytes padding(kwPDFPasswordPadding, kwPDFPasswordPadding + 32);
  if (FSecurityHandlerRevision == 2) return TkwRC4::Crypt(AFileKey, padding);
  TkwBytes input = padding;
  Append(input, FDocumentID);
  TkwBytes value = TkwRC4::Crypt(AFileKey, MD5(input));
  TkwBytes key(AFileKey.size());
  // Nineteen more passes follow, with pass i using every key byte XORed with i; the first pass
  // above used the key unchanged.
  for (int i = 1; i <= 19; ++i) {
    for (size_t k = 0; k < key.size(); ++k) key[k] = uint8_t(AFileKey[k] ^ i);
    value = TkwRC4::Crypt(key, value);
  }
  return value;  // 16 bytes
}

// Algorithm 3, steps a to d.
TkwBytes TkwPDFRC4BasedEncryptionAlgorithm::ComputeOwnerKey(const TkwBytes& AOwnerPassword) const {
  // Unlike ComputeFileKey, each of the 50 rounds rehashes the full 16-byte digest; only the final
  // result is cut to FKeyLength.
  TkwBytes hash = MD5(AOwnerPassword);
  if (FSecurityHandlerRevision >= 3)
    for (int i = 0; i < 50; ++i) hash = MD5(hash);
  hash.resize(size_t(FKeyLength));
  return hash;
}

bool TkwPDFRC4BasedEncryptionAlgorithm::CheckUserPassword(const TkwBytes& APassword) {
  TkwBytes key = ComputeFileKey(APassword);
  const TkwBytes hash = ComputeUserHash(key);
  // From revision 3 on, U holds 16 computed bytes followed by arbitrary padding, so only those 16
  // bytes are compared.
  const size_t compare = FSecurityHandlerRevision == 2 ? 32 : 16;
  if (FUserPasswordHash.size() < compare || !std::equal(hash.begin(), hash.begin() + compare, FUserPasswordHash.begin()))
    return false;
  FEncryptionKey = std::move(key);
  return true;
}

bool TkwPDFRC4BasedEncryptionAlgorithm::CheckOwnerPassword(const TkwBytes& APassword) {
  const TkwBytes key = ComputeOwnerKey(APassword);
  TkwBytes user = FOwnerPasswordHash;
  if (FSecurityHandlerRevision == 2) {
    user = TkwRC4::Crypt(key, user);
  } else {
    TkwBytes xored(key.size());
    // Undoes Prepare's passes in reverse order: XOR 19 down to 1, then 0, which leaves the owner
    // key unchanged, as in the first encryption.
    for (int i = 19; i >= 0; --i) {
      for (size_t k = 0; k < key.size(); ++k) xored[k] = uint8_t(key[k] ^ i);
      user = TkwRC4::Crypt(xored, user);
    }
  }
  // The result is the padded user password, tested like any user password, so a correct owner
  // password also sets FEncryptionKey.
  return CheckUserPassword(user);
}

void TkwPDFRC4BasedEncryptionAlgorithm::Prepare(const TkwBytes& AUserPassword, const TkwBytes& AOwnerPassword,
                                                int32_t ARevision, int32_t AKeyLength,
                                                TkwPDFDocumentPermissions APermissions) {
  FSecurityHandlerRevision = ARevision;
  FKeyLength = AKeyLength;
  FEncryptMetadata = true;
  FPermissions = APermissions;
  FEncryptionFlags = kwEncodePermissions(APermissions, ARevision);
  FStringMethod = FStreamMethod = FEmbeddedFileMethod = TkwPDFCryptMethodVersion::cmvV2;
  // "O" (Algorithm 3): the padded user password under the owner key.
  const TkwBytes ownerKey = ComputeOwnerKey(AOwnerPassword);
  TkwBytes owner = TkwRC4::Crypt(ownerKey, AUserPassword);
  if (ARevision >= 3) {
    TkwBytes xored(ownerKey.size());
    for (int i = 1; i <= 19; ++i) {
      for (size_t k = 0; k < ownerKey.size(); ++k) xored[k] = uint8_t(ownerKey[k] ^ i);
      owner = TkwRC4::Crypt(xored, owner);
    }
  }
  FOwnerPasswordHash = owner;
  // "U" and the file key (Algorithms 4 and 5); revision 3 pads "U" to 32
  // bytes with the start of the padding string.
  FEncryptionKey = ComputeFileKey(AUserPassword);
  FUserPasswordHash = ComputeUserHash(FEncryptionKey);
  if (ARevision >= 3) FUserPasswordHash.insert(FUserPasswordHash.end(), kwPDFPasswordPadding, kwPDFPasswordPadding + 16);
}

void TkwPDF40BitEncryptionAlgorithm::ReadDictionary(const TkwPDFDictionary& ADictionary) {
  TkwPDFRC4BasedEncryptionAlgorithm::ReadDictionary(ADictionary);
  FKeyLength = 5;
}

void TkwPDFMixedEncryptionAlgorithm::ReadDictionary(const TkwPDFDictionary& ADictionary) {
  TkwPDFRC4BasedEncryptionAlgorithm::ReadDictionary(ADictionary);
  // The base treats a missing Length as 40 bits, but here it means 16 bytes. A filter's own
  // Length, read next, may still change it.
  if (!ADictionary.Contains("Length")) FKeyLength = 16;
  std::string stringFilter, fileFilter;
  ReadCryptFilters(ADictionary, 16, stringFilter, fileFilter);
  FStreamMethod = MethodOf(FStreamFilterName);
  FStringMethod = MethodOf(stringFilter);
  FEmbeddedFileMethod = MethodOf(fileFilter);
  // AESV3 needs the version 5 handler, so a version 4 file that uses it for streams or strings is
  // rejected.
  if (FStreamMethod == TkwPDFCryptMethodVersion::cmvAESV3 || FStringMethod == TkwPDFCryptMethodVersion::cmvAESV3)
    throw EkwPDFUnsupportedSecurityException();
  FCryptMethodVersion = FStreamMethod;
}

void TkwPDFMixedEncryptionAlgorithm::PrepareAES(const TkwBytes& AUserPassword, const TkwBytes& AOwnerPassword,
                                                TkwPDFDocumentPermissions APermissions) {
  // Prepare sets V2 methods, which are replaced with AESV2 right after; O, U and the key stay as
  // computed for revision 4 with 16 bytes.
  Prepare(AUserPassword, AOwnerPassword, 4, 16, APermissions);
  FStringMethod = FStreamMethod = FEmbeddedFileMethod = FCryptMethodVersion = TkwPDFCryptMethodVersion::cmvAESV2;
  FStreamFilterName = "StdCF";
  FCryptFilters["StdCF"] = TkwPDFCryptMethodVersion::cmvAESV2;
}

// A random initialization vector, then the data with PKCS#7 padding under the object's AES key.
TkwBytes TkwPDFMixedEncryptionAlgorithm::Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) const {
  // One method, chosen by FStringMethod, serves all data here; otherwise the data is encrypted
  // with AES-128 under the salted object key, with the IV leading the output for DecryptData.
  if (FStringMethod == TkwPDFCryptMethodVersion::cmvV2) return TkwPDFCustomEncryptionAlgorithm::Encrypt(AData, ANumber, AGeneration);
  TkwBytes out = platform::TkwRandom::Generate(16);
  const TkwBytes data = platform::TkwAES::EncryptCBC(ObjectKey(ANumber, AGeneration, true), out.data(), AData.data(),
                                                     AData.size(), true);
  Append(out, data);
  return out;
}

void TkwPDFMixedEncryptionAlgorithm::WriteDictionary(TkwPDFDictionary& ADictionary) const {
  TkwPDFCustomEncryptionAlgorithm::WriteDictionary(ADictionary);
  TkwPDFRef<TkwPDFDictionary> filter(new TkwPDFDictionary());
  // The CFM follows FStringMethod. Length is written in bytes, and ReadCryptFilter reads it back
  // as bytes because 16 falls within 5 to 16.
  filter->AddName("CFM", FStringMethod == TkwPDFCryptMethodVersion::cmvAESV2 ? "AESV2" : "V2");
  filter->AddName("AuthEvent", "DocOpen");
  filter->AddInteger("Length", FKeyLength);
  TkwPDFRef<TkwPDFDictionary> filters(new TkwPDFDictionary());
  filters->Add("StdCF", filter.get());
  ADictionary.Add("CF", filters.get());
  ADictionary.AddName("StmF", "StdCF");
  ADictionary.AddName("StrF", "StdCF");
}

// ---- factory ------------------------------------------------------------------

std::unique_ptr<TkwPDFCustomEncryptionAlgorithm> TkwPDFEncryptionAlgorithms::Create(
    const TkwPDFDictionary& ADictionary, const TkwBytes& ADocumentID) {
  const std::string filter = ADictionary.GetName("Filter");
  if (!filter.empty() && filter != "Standard") throw EkwPDFUnsupportedSecurityException();
  std::unique_ptr<TkwPDFCustomEncryptionAlgorithm> algorithm;
  // Only versions 1, 2, 4 and 5 are accepted; any other V, version 3 included, is rejected.
  switch (ADictionary.GetInteger("V", kwInvalidValue)) {
    case 1: algorithm = std::make_unique<TkwPDF40BitEncryptionAlgorithm>(); break;
    case 2: algorithm = std::make_unique<TkwPDFGreater40BitEncryptionAlgorithm>(); break;
    case 4: algorithm = std::make_unique<TkwPDFMixedEncryptionAlgorithm>(); break;
    case 5: algorithm = std::make_unique<TkwPDFAESEncryptionAlgorithm>(); break;
    default: throw EkwPDFUnsupportedSecurityException();
  }
  algorithm->SetDocumentID(ADocumentID);
  algorithm->ReadDictionary(ADictionary);
  return algorithm;
}

std::unique_ptr<TkwPDFCustomEncryptionAlgorithm> TkwPDFEncryptionAlgorithms::Create(
    const TkwBytes& ADocumentID, TkwPDFEncryptionAlgorithmType AType, const std::u16string& AUserPassword,
    const std::u16string& AOwnerPassword, TkwPDFDocumentPermissions APermissions) {
  std::unique_ptr<TkwPDFRC4BasedEncryptionAlgorithm> algorithm;
  int32_t revision = 2, keyLength = 5;
  if (AType == TkwPDFEncryptionAlgorithmType::eatRC40Bit) {
    algorithm = std::make_unique<TkwPDF40BitEncryptionAlgorithm>();
  } else if (AType == TkwPDFEncryptionAlgorithmType::eatRC128Bit) {
    algorithm = std::make_unique<TkwPDFGreater40BitEncryptionAlgorithm>();
    revision = 3;
    keyLength = 16;
  } else if (AType == TkwPDFEncryptionAlgorithmType::eatAES) {
    // eatAES selects revision 4 with AESV2 and a 16-byte key; any other type falls through to the
    // version 5 handler at revision 6.
    auto aes = std::make_unique<TkwPDFMixedEncryptionAlgorithm>();
    aes->SetDocumentID(ADocumentID);
    const TkwBytes user = aes->PasswordBytes(AUserPassword);
    const TkwBytes owner = AOwnerPassword.empty() ? user : aes->PasswordBytes(AOwnerPassword);
    aes->PrepareAES(user, owner, APermissions);
    return aes;
  } else {
    auto aes = std::make_unique<TkwPDFAESEncryptionAlgorithm>();
    aes->SetDocumentID(ADocumentID);
    // Called on the concrete type, so passwords become UTF-8 of at most 127 bytes rather than 32
    // padded Windows-1252 bytes.
    const TkwBytes user = aes->PasswordBytes(AUserPassword);
    const TkwBytes owner = AOwnerPassword.empty() ? user : aes->PasswordBytes(AOwnerPassword);
    aes->Prepare(user, owner, APermissions);
    return aes;
  }
  algorithm->SetDocumentID(ADocumentID);
  const TkwBytes user = algorithm->PasswordBytes(AUserPassword);
  const TkwBytes owner = AOwnerPassword.empty() ? user : algorithm->PasswordBytes(AOwnerPassword);
  algorithm->Prepare(user, owner, revision, keyLength, APermissions);
  return algorithm;
}

}  // namespace kw
