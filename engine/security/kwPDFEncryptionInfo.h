#pragma once
// The standard security handler of a document: the keys derived from the
// passwords and the decryption (and encryption) of strings and streams.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/kwPDFObjects.h"
#include "engine/security/kwPDFEncryptionAlgorithm.h"

namespace kw {

// Asked for a password; returns false when the user cancels.
using TkwPDFPasswordCallback = std::function<bool(std::u16string& APassword)>;

class TkwPDFEncryptionInfo : public IkwPDFEncryptionInfo {
public:
  // Reading: the "Encrypt" dictionary and the first element of the trailer's
  // "ID". An unsupported handler throws EkwPDFEncryptionException; a
  // dictionary without the entries the keys need throws EkwPDFException.
  TkwPDFEncryptionInfo(TkwPDFDictionary* AEncrypt, const std::string& AFirstDocumentID);
  // Writing: computes "O", "U", "P" (and for AES-256 "OE", "UE", "Perms")
  // and the file key. An empty owner password takes the user password.
  TkwPDFEncryptionInfo(const std::string& AFirstDocumentID, TkwPDFEncryptionAlgorithmType AType,
                       const std::u16string& AUserPassword, const std::u16string& AOwnerPassword,
                       TkwPDFDocumentPermissions APermissions);
  ~TkwPDFEncryptionInfo() override;

  // Tries the empty password (as owner, then as user), then asks
  // AOnGetPassword up to AAttemptsLimit times (0: until it returns false);
  // throws EkwPDFEncryptionException with skwPDFDocumentIncorrectPassword
  // when no password opens the document or the user cancels.
  void CheckPassword(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword);
  // One password as owner and as user password; true when it opens.
  bool TryPassword(const std::u16string& APassword);

  // Strings of the indirect object ANumber ANumber/AGeneration.
  TkwBytes Decrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) override;
  TkwBytes Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) override;
  // Stream data: the stream's own "Crypt" filter, an embedded file's filter
  // and clear metadata are honoured.
  TkwBytes DecryptStream(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration,
                         const TkwPDFDictionary& AStreamDictionary) override;
  bool EncryptMetadata() const override;
  // Fills the encryption dictionary of a document being written.
  void WriteDictionary(TkwPDFDictionary& ADictionary) const;

  // "rc4 40-bit", "rc4 128-bit", "aes 128-bit" or "aes 256-bit".
  std::string Description() const;
  // The "P" entry.
  int32_t Permissions() const;
  TkwPDFDocumentPermissions PermissionSet() const;
  TkwPDFEncryptionAlgorithmType AlgorithmType() const;
  bool IsOwner() const;
  bool AllowContentExtraction() const;
  bool AllowPrinting() const;
  const TkwPDFCustomEncryptionAlgorithm& Algorithm() const { return *FAlgorithm; }

private:
  // Decryption keeps no state between calls: the object keys are computed
  // per call, so worker threads may decrypt at the same time.
  std::unique_ptr<TkwPDFCustomEncryptionAlgorithm> FAlgorithm;
};

}  // namespace kw
