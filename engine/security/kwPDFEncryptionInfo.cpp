#include "engine/security/kwPDFEncryptionInfo.h"

namespace kw {

struct TkwPDFEncryptionInfo::TImpl {};

TkwPDFEncryptionInfo::TkwPDFEncryptionInfo(TkwPDFDictionary*, const std::string&) : FImpl(new TImpl) {
  delete FImpl;
  FImpl = nullptr;
  throw EkwPDFEncryptionException("Unsupported security handler");
}
TkwPDFEncryptionInfo::~TkwPDFEncryptionInfo() { delete FImpl; }
void TkwPDFEncryptionInfo::CheckPassword(int, const TkwPDFPasswordCallback&) {}
TkwBytes TkwPDFEncryptionInfo::Decrypt(const TkwBytes& D, int32_t, int32_t) { return D; }
TkwBytes TkwPDFEncryptionInfo::Encrypt(const TkwBytes& D, int32_t, int32_t) { return D; }
TkwBytes TkwPDFEncryptionInfo::DecryptStream(const TkwBytes& D, int32_t, int32_t, const TkwPDFDictionary&) {
  return D;
}
bool TkwPDFEncryptionInfo::EncryptMetadata() const { return true; }
std::string TkwPDFEncryptionInfo::Description() const { return {}; }
int32_t TkwPDFEncryptionInfo::Permissions() const { return -1; }

}  // namespace kw
