#include "engine/security/kwPDFEncryptionInfo.h"

#include <algorithm>

namespace kw {

TkwPDFEncryptionInfo::TkwPDFEncryptionInfo(TkwPDFDictionary* AEncrypt, const std::string& AFirstDocumentID) {
  if (!AEncrypt) throw EkwPDFUnsupportedSecurityException();
  FAlgorithm = TkwPDFEncryptionAlgorithms::Create(*AEncrypt, TkwBytes(AFirstDocumentID.begin(), AFirstDocumentID.end()));
}

TkwPDFEncryptionInfo::TkwPDFEncryptionInfo(const std::string& AFirstDocumentID, TkwPDFEncryptionAlgorithmType AType,
                                           const std::u16string& AUserPassword,
                                           const std::u16string& AOwnerPassword,
                                           TkwPDFDocumentPermissions APermissions)
    : FAlgorithm(TkwPDFEncryptionAlgorithms::Create(TkwBytes(AFirstDocumentID.begin(), AFirstDocumentID.end()),
                                                    AType, AUserPassword, AOwnerPassword, APermissions)) {}

TkwPDFEncryptionInfo::~TkwPDFEncryptionInfo() = default;

bool TkwPDFEncryptionInfo::TryPassword(const std::u16string& APassword) {
  const TkwBytes bytes = FAlgorithm->PasswordBytes(APassword);
  if (FAlgorithm->UserPasswordFirst()) return FAlgorithm->CheckUserPassword(bytes) || FAlgorithm->CheckOwnerPassword(bytes);
  if (FAlgorithm->CheckOwnerPassword(bytes)) {
    FAlgorithm->SetOwnerKey(true);
    return true;
  }
  return FAlgorithm->CheckUserPassword(bytes);
}

void TkwPDFEncryptionInfo::CheckPassword(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword) {
  // The empty password: a document that needs none opens without a prompt.
  // Tried as owner password first, so that an empty owner password grants
  // its rights.
  const TkwBytes empty = FAlgorithm->DefaultPassword();
  if (FAlgorithm->CheckOwnerPassword(empty)) {
    FAlgorithm->SetOwnerKey(FAlgorithm->GetVersion() < 5);
    return;
  }
  if (FAlgorithm->CheckUserPassword(empty)) return;
  for (int attempts = 0; AAttemptsLimit <= 0 || attempts < AAttemptsLimit; ++attempts) {
    std::u16string password;
    if (!AOnGetPassword || !AOnGetPassword(password)) break;
    const bool opened = TryPassword(password);
    std::fill(password.begin(), password.end(), u'\0');
    if (opened) return;
  }
  throw EkwPDFEncryptionException(skwPDFDocumentIncorrectPassword);
}

TkwBytes TkwPDFEncryptionInfo::Decrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) {
  return FAlgorithm->DecryptData(AData, ANumber, AGeneration, FAlgorithm->StringMethod());
}

TkwBytes TkwPDFEncryptionInfo::Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) {
  return FAlgorithm->Encrypt(AData, ANumber, AGeneration);
}

TkwBytes TkwPDFEncryptionInfo::DecryptStream(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration,
                                             const TkwPDFDictionary& AStreamDictionary) {
  const std::string type = AStreamDictionary.GetName("Type");
  if (type == "XRef") return AData;  // cross-reference streams are never encrypted
  if (type == "Metadata" && !FAlgorithm->EncryptMetadata()) return AData;
  TkwPDFCryptMethodVersion method =
      type == "EmbeddedFile" ? FAlgorithm->EmbeddedFileMethod() : FAlgorithm->StreamMethod();
  // A "Crypt" filter first in the chain names the stream's own crypt filter
  // ("Identity" when it names none).
  TkwPDFBase* filter = AStreamDictionary.GetObject("Filter");
  std::string first;
  TkwPDFBase* parms = AStreamDictionary.GetObject("DecodeParms");
  if (auto* name = kwAsName(filter)) {
    first = name->Value();
  } else if (auto* names = kwAsArray(filter); names && names->Count() > 0) {
    if (auto* n = kwAsName(names->GetElement(0))) first = n->Value();
    const auto parmsArray = AStreamDictionary.PrepareArray(kwAsArray(parms));  // references resolved
    parms = parmsArray && parmsArray->Count() > 0 ? parmsArray->GetElement(0) : nullptr;
  }
  if (first == "Crypt" && FAlgorithm->GetVersion() >= 4) {
    auto* p = kwAsDictionary(parms);
    const std::string name = p ? p->GetName("Name") : std::string();
    method = FAlgorithm->MethodOf(name.empty() ? "Identity" : name);
  }
  return FAlgorithm->DecryptData(AData, ANumber, AGeneration, method);
}

bool TkwPDFEncryptionInfo::EncryptMetadata() const { return FAlgorithm->EncryptMetadata(); }

void TkwPDFEncryptionInfo::WriteDictionary(TkwPDFDictionary& ADictionary) const {
  FAlgorithm->WriteDictionary(ADictionary);
}

std::string TkwPDFEncryptionInfo::Description() const {
  switch (FAlgorithm->StreamMethod() == TkwPDFCryptMethodVersion::cmvIdentity ? FAlgorithm->StringMethod()
                                                                              : FAlgorithm->StreamMethod()) {
    case TkwPDFCryptMethodVersion::cmvAESV2: return "aes 128-bit";
    case TkwPDFCryptMethodVersion::cmvAESV3: return "aes 256-bit";
    default: break;
  }
  if (FAlgorithm->GetVersion() == 5) return "aes 256-bit";
  return "rc4 " + std::to_string(FAlgorithm->KeyLength() * 8) + "-bit";
}

int32_t TkwPDFEncryptionInfo::Permissions() const { return FAlgorithm->EncryptionFlags(); }
TkwPDFDocumentPermissions TkwPDFEncryptionInfo::PermissionSet() const { return FAlgorithm->Permissions(); }
TkwPDFEncryptionAlgorithmType TkwPDFEncryptionInfo::AlgorithmType() const { return FAlgorithm->GetType(); }
bool TkwPDFEncryptionInfo::IsOwner() const { return FAlgorithm->IsOwnerKey(); }

bool TkwPDFEncryptionInfo::AllowContentExtraction() const {
  const auto set = FAlgorithm->Permissions();
  return IsOwner() || ((set & kwPermission(TkwPDFDocumentPermission::pdpAllowCopyContent)) &&
                       (set & kwPermission(TkwPDFDocumentPermission::pdpAllowExtractContent)));
}

bool TkwPDFEncryptionInfo::AllowPrinting() const {
  const auto set = FAlgorithm->Permissions();
  return IsOwner() || ((set & kwPermission(TkwPDFDocumentPermission::pdpAllowPrint)) &&
                       (set & kwPermission(TkwPDFDocumentPermission::pdpAllowPrintHighResolution)));
}

}  // namespace kw
