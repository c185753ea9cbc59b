#pragma once
// The standard security handler of a document: the keys derived from the
// passwords and the decryption (and encryption) of strings and streams.
#include <functional>
#include <string>

#include "engine/base/kwPDFTypes.h"

namespace kw {

// Asked for a password; returns false when the user cancels.
using TkwPDFPasswordCallback = std::function<bool(std::u16string& APassword)>;

class TkwPDFEncryptionInfo : public IkwPDFEncryptionInfo {
public:
  // Reads the "Encrypt" dictionary; an unsupported handler throws
  // EkwPDFEncryptionException.
  TkwPDFEncryptionInfo(TkwPDFDictionary* AEncrypt, const std::string& AFirstDocumentID);
  ~TkwPDFEncryptionInfo() override;

  // Tries the empty password, then asks AOnGetPassword up to AAttemptsLimit
  // times; throws EkwPDFEncryptionException with skwPDFDocumentIncorrectPassword
  // when no password opens the document or the user cancels.
  void CheckPassword(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword);

  TkwBytes Decrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) override;
  TkwBytes Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) override;
  TkwBytes DecryptStream(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration,
                         const TkwPDFDictionary& AStreamDictionary) override;
  bool EncryptMetadata() const override;
  // "rc4 40-bit", "rc4 128-bit", "aes 128-bit" or "aes 256-bit".
  std::string Description() const;
  int32_t Permissions() const;

private:
  struct TImpl;
  TImpl* FImpl;
};

}  // namespace kw
