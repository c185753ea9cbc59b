#pragma once
// The algorithms of the standard security handler: RC4 with 40-bit and longer
// keys (revisions 2 and 3), crypt filters with RC4 or AES-128 (revision 4)
// and AES-256 (revisions 5 and 6).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/base/kwPDFObjects.h"

namespace kw {

// eatAES: AES-128 crypt filters (revision 4); eatAES256: AES-256 (revisions 5 and 6).
enum class TkwPDFEncryptionAlgorithmType { eatRC40Bit, eatRC128Bit, eatAES, eatAES256 };
// The method of a crypt filter; cmvIdentity leaves the data as stored.
enum class TkwPDFCryptMethodVersion { cmvV2, cmvAESV2, cmvAESV3, cmvIdentity };

enum class TkwPDFDocumentPermission {
  pdpAllowPrint, pdpAllowPrintHighResolution, pdpAllowCopyContent, pdpAllowEditContent,
  pdpAllowExtractContent, pdpAllowAddOrModifyTextAnnotations, pdpAllowFillFields, pdpAllowAssembleDocument
};
// A set of permissions: bit i is the i-th permission.
using TkwPDFDocumentPermissions = uint8_t;
constexpr TkwPDFDocumentPermissions kwPermission(TkwPDFDocumentPermission APermission) {
  return static_cast<TkwPDFDocumentPermissions>(1u << static_cast<unsigned>(APermission));
}
constexpr TkwPDFDocumentPermissions kwAllPermissions = 0xFF;

// "P" to the permission set for a revision (empty below revision 2).
TkwPDFDocumentPermissions kwDecodePermissions(int32_t AFlags, int32_t ARevision);
// The permission set to "P" for revision 2 or 3 and later (0 otherwise).
int32_t kwEncodePermissions(TkwPDFDocumentPermissions APermissions, int32_t ARevision);

// The password padding string (ISO 32000-1, Algorithm 2, step a).
extern const uint8_t kwPDFPasswordPadding[32];

class TkwPDFCustomEncryptionAlgorithm {
public:
  virtual ~TkwPDFCustomEncryptionAlgorithm() = default;
  virtual int32_t GetVersion() const = 0;
  virtual TkwPDFEncryptionAlgorithmType GetType() const = 0;

  // Reads the encryption dictionary. Throws EkwPDFException when an entry
  // the keys depend on is missing or malformed.
  virtual void ReadDictionary(const TkwPDFDictionary& ADictionary);
  // The password text as the bytes the key derivation takes.
  virtual TkwBytes PasswordBytes(const std::u16string& APassword) const;
  // The bytes of the empty password.
  virtual TkwBytes DefaultPassword() const;
  // On success the file key is set.
  virtual bool CheckUserPassword(const TkwBytes& APassword) = 0;
  virtual bool CheckOwnerPassword(const TkwBytes& APassword) = 0;
  // Revisions 5 and 6 test a prompted password as user password first.
  virtual bool UserPasswordFirst() const { return false; }

  // Decrypts with a crypt method; strings and streams differ only in the
  // method chosen by the caller.
  TkwBytes DecryptData(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration,
                       TkwPDFCryptMethodVersion AMethod) const;
  virtual TkwBytes Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) const;
  virtual void WriteDictionary(TkwPDFDictionary& ADictionary) const;

  // The method of a named crypt filter ("Identity" and unknown names: none).
  TkwPDFCryptMethodVersion MethodOf(const std::string& AFilterName) const;
  TkwPDFCryptMethodVersion StringMethod() const { return FStringMethod; }
  TkwPDFCryptMethodVersion StreamMethod() const { return FStreamMethod; }
  TkwPDFCryptMethodVersion EmbeddedFileMethod() const { return FEmbeddedFileMethod; }
  TkwPDFDocumentPermissions Permissions() const { return FPermissions; }
  int32_t EncryptionFlags() const { return FEncryptionFlags; }
  int32_t Revision() const { return FSecurityHandlerRevision; }
  int32_t KeyLength() const { return FKeyLength; }
  bool EncryptMetadata() const { return FEncryptMetadata; }
  bool IsOwnerKey() const { return FIsOwnerKey; }
  void SetOwnerKey(bool AValue) { FIsOwnerKey = AValue; }
  const TkwBytes& FileKey() const { return FEncryptionKey; }
  void SetDocumentID(TkwBytes AID) { FDocumentID = std::move(AID); }

protected:
  // The key of one object (Algorithm 1): MD5 of the file key, the object
  // number's three low bytes and the generation's two, and "sAlT" for AES.
  TkwBytes ObjectKey(int32_t ANumber, int32_t AGeneration, bool AAES) const;
  TkwPDFCryptMethodVersion ReadCryptFilter(const TkwPDFDictionary* AFilters, const std::string& AName,
                                           int32_t AMaxKeyBytes);
  // Reads "CF" and the filter names "StmF", "StrF" and "EFF" (Identity when
  // absent; EFF defaults to StmF); a name without its filter is a format error.
  void ReadCryptFilters(const TkwPDFDictionary& ADictionary, int32_t AMaxKeyBytes, std::string& AStringFilter,
                        std::string& AFileFilter);

  TkwPDFDocumentPermissions FPermissions = 0;
  TkwPDFCryptMethodVersion FCryptMethodVersion = TkwPDFCryptMethodVersion::cmvV2;
  TkwPDFCryptMethodVersion FStringMethod = TkwPDFCryptMethodVersion::cmvV2;
  TkwPDFCryptMethodVersion FStreamMethod = TkwPDFCryptMethodVersion::cmvV2;
  TkwPDFCryptMethodVersion FEmbeddedFileMethod = TkwPDFCryptMethodVersion::cmvV2;
  std::map<std::string, TkwPDFCryptMethodVersion> FCryptFilters;
  TkwBytes FDocumentID;
  bool FEncryptMetadata = true;
  bool FIsOwnerKey = false;
  std::string FStreamFilterName;
  TkwBytes FEncodedOwnerPassword, FEncodedUserPassword, FEncryptedPermissions;
  int32_t FEncryptionFlags = 0;
  TkwBytes FEncryptionKey;
  int32_t FKeyLength = 5;
  TkwBytes FOwnerPasswordHash, FUserPasswordHash;
  int32_t FSecurityHandlerRevision = kwInvalidValue;
};

// Revisions 2 to 4: keys from MD5 and RC4 (Algorithms 2 to 7).
class TkwPDFRC4BasedEncryptionAlgorithm : public TkwPDFCustomEncryptionAlgorithm {
public:
  bool CheckUserPassword(const TkwBytes& APassword) override;
  bool CheckOwnerPassword(const TkwBytes& APassword) override;
  // Writing: computes "O", "U" and the file key from the passwords.
  void Prepare(const TkwBytes& AUserPassword, const TkwBytes& AOwnerPassword, int32_t ARevision,
               int32_t AKeyLength, TkwPDFDocumentPermissions APermissions);

protected:
  TkwBytes ComputeFileKey(const TkwBytes& APassword) const;
  TkwBytes ComputeOwnerKey(const TkwBytes& AOwnerPassword) const;
  TkwBytes ComputeUserHash(const TkwBytes& AFileKey) const;
};

// Version 1: RC4 with a 40-bit key.
class TkwPDF40BitEncryptionAlgorithm : public TkwPDFRC4BasedEncryptionAlgorithm {
public:
  int32_t GetVersion() const override { return 1; }
  TkwPDFEncryptionAlgorithmType GetType() const override { return TkwPDFEncryptionAlgorithmType::eatRC40Bit; }
  void ReadDictionary(const TkwPDFDictionary& ADictionary) override;
};

// Version 2: RC4 with a key of 40 to 128 bits.
class TkwPDFGreater40BitEncryptionAlgorithm : public TkwPDFRC4BasedEncryptionAlgorithm {
public:
  int32_t GetVersion() const override { return 2; }
  TkwPDFEncryptionAlgorithmType GetType() const override { return TkwPDFEncryptionAlgorithmType::eatRC128Bit; }
};

// Version 4: crypt filters with RC4 or AES-128.
class TkwPDFMixedEncryptionAlgorithm : public TkwPDFRC4BasedEncryptionAlgorithm {
public:
  int32_t GetVersion() const override { return 4; }
  TkwPDFEncryptionAlgorithmType GetType() const override { return TkwPDFEncryptionAlgorithmType::eatAES; }
  void ReadDictionary(const TkwPDFDictionary& ADictionary) override;
  // Writing: revision 4 with the AES-128 crypt filter "StdCF" for strings and streams.
  void PrepareAES(const TkwBytes& AUserPassword, const TkwBytes& AOwnerPassword,
                  TkwPDFDocumentPermissions APermissions);
  TkwBytes Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) const override;
  void WriteDictionary(TkwPDFDictionary& ADictionary) const override;
};

// Version 5: AES-256 with the SHA-256 key (revision 5) or the hardened hash
// (revision 6).
class TkwPDFAESEncryptionAlgorithm : public TkwPDFCustomEncryptionAlgorithm {
public:
  int32_t GetVersion() const override { return 5; }
  TkwPDFEncryptionAlgorithmType GetType() const override { return TkwPDFEncryptionAlgorithmType::eatAES256; }
  void ReadDictionary(const TkwPDFDictionary& ADictionary) override;
  // Writing (revision 6): a random file key and salts; "U", "UE", "O", "OE"
  // and "Perms" from the passwords.
  void Prepare(const TkwBytes& AUserPassword, const TkwBytes& AOwnerPassword, TkwPDFDocumentPermissions APermissions);
  TkwBytes PasswordBytes(const std::u16string& APassword) const override;
  TkwBytes DefaultPassword() const override { return {}; }
  bool CheckUserPassword(const TkwBytes& APassword) override;
  bool CheckOwnerPassword(const TkwBytes& APassword) override;
  bool UserPasswordFirst() const override { return true; }
  TkwBytes Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) const override;
  void WriteDictionary(TkwPDFDictionary& ADictionary) const override;
  // The password hash of revision 5 (SHA-256) or 6 (ISO 32000-2, 2.B).
  static TkwBytes Hash(int32_t ARevision, const TkwBytes& APassword, const uint8_t* ASalt, const TkwBytes& AExtra);

private:
  bool CheckPermissions(const TkwBytes& AFileKey) const;
  TkwBytes FOwnerKeySalt, FOwnerValidationSalt, FUserKeySalt, FUserValidationSalt;
};

// Creates the algorithm that "V" names; any other "V" throws
// EkwPDFEncryptionException.
class TkwPDFEncryptionAlgorithms {
public:
  static std::unique_ptr<TkwPDFCustomEncryptionAlgorithm> Create(const TkwPDFDictionary& ADictionary,
                                                                 const TkwBytes& ADocumentID);
  // For writing: RC4 40-bit (revision 2), RC4 128-bit (revision 3), AES-128
  // (revision 4) or AES-256 (revision 6). An empty owner password takes the
  // user password.
  static std::unique_ptr<TkwPDFCustomEncryptionAlgorithm> Create(const TkwBytes& ADocumentID,
                                                                 TkwPDFEncryptionAlgorithmType AType,
                                                                 const std::u16string& AUserPassword,
                                                                 const std::u16string& AOwnerPassword,
                                                                 TkwPDFDocumentPermissions APermissions);
};

}  // namespace kw
