// NSS headers first and no Qt header in this file: NSS uses "slots" as a
// field name, which Qt defines as a macro.
#include <nss.h>
#include <pk11pub.h>
#include <prerror.h>
#include <secerr.h>

#include "platform/crypto/kwCrypto.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kw::platform {
namespace {

// NSS without a certificate database, initialised once per process. A
// context (rather than the global initialisation) lets other parts of the
// program open the user's database later.
void EnsureInitialized() {
  static std::once_flag once;
  static NSSInitContext* context = nullptr;
  std::call_once(once, [] {
    context = NSS_InitContext("", "", "", "", nullptr,
                              NSS_INIT_READONLY | NSS_INIT_NOCERTDB | NSS_INIT_NOMODDB | NSS_INIT_FORCEOPEN |
                                  NSS_INIT_NOROOTINIT | NSS_INIT_OPTIMIZESPACE);
  });
  if (!context) throw TkwCryptoError("The cryptographic library could not be initialised");
}

[[noreturn]] void RaiseError(const char* AWhat) {
  const char* text = PR_ErrorToName(PR_GetError());
  throw TkwCryptoError(std::string(AWhat) + (text ? std::string(": ") + text : std::string()));
}

struct TSlotFree { void operator()(PK11SlotInfo* P) const { if (P) PK11_FreeSlot(P); } };
struct TKeyFree { void operator()(PK11SymKey* P) const { if (P) PK11_FreeSymKey(P); } };
struct TParamFree { void operator()(SECItem* P) const { if (P) SECITEM_FreeItem(P, PR_TRUE); } };
struct TContextFree { void operator()(PK11Context* P) const { if (P) PK11_DestroyContext(P, PR_TRUE); } };

// Runs AES-CBC (without padding: the caller handles it) over whole blocks.
TkwCryptoBytes RunCBC(const TkwCryptoBytes& AKey, const uint8_t* AIV, const uint8_t* AData, size_t ASize,
                      CK_ATTRIBUTE_TYPE AOperation) {
  if (AKey.size() != 16 && AKey.size() != 24 && AKey.size() != 32)
    throw TkwCryptoError("AES key of invalid length");
  if (ASize % 16 != 0) throw TkwCryptoError("AES data is not a whole number of blocks");
  EnsureInitialized();
  TkwCryptoBytes out(ASize);
  if (ASize == 0) return out;
  std::unique_ptr<PK11SlotInfo, TSlotFree> slot(PK11_GetInternalSlot());
  if (!slot) RaiseError("No AES slot");
  SECItem keyItem{siBuffer, const_cast<unsigned char*>(AKey.data()), static_cast<unsigned>(AKey.size())};
  std::unique_ptr<PK11SymKey, TKeyFree> key(
      PK11_ImportSymKey(slot.get(), CKM_AES_CBC, PK11_OriginUnwrap, AOperation, &keyItem, nullptr));
  if (!key) RaiseError("AES key import failed");
  SECItem ivItem{siBuffer, const_cast<unsigned char*>(AIV), 16};
  std::unique_ptr<SECItem, TParamFree> param(PK11_ParamFromIV(CKM_AES_CBC, &ivItem));
  if (!param) RaiseError("AES parameters failed");
  std::unique_ptr<PK11Context, TContextFree> ctx(
      PK11_CreateContextBySymKey(CKM_AES_CBC, AOperation, key.get(), param.get()));
  if (!ctx) RaiseError("AES context failed");
  // CipherOp takes an int length: feed large inputs in pieces.
  size_t done = 0;
  while (done < ASize) {
    const size_t piece = std::min<size_t>(ASize - done, size_t(1) << 30);
    int outLen = 0;
    if (PK11_CipherOp(ctx.get(), out.data() + done, &outLen, static_cast<int>(piece), AData + done,
                      static_cast<int>(piece)) != SECSuccess ||
        outLen != static_cast<int>(piece))
      RaiseError("AES operation failed");
    done += piece;
  }
  return out;
}

}  // namespace

struct TkwHash::TContext {
  PK11Context* FDigest = nullptr;
  ~TContext() {
    if (FDigest) PK11_DestroyContext(FDigest, PR_TRUE);
  }
};

TkwHash::TkwHash(TkwHashAlgorithm AAlgorithm) : FContext(std::make_unique<TContext>()) {
  EnsureInitialized();
  FContext->FDigest = PK11_CreateDigestContext(AAlgorithm == TkwHashAlgorithm::MD5 ? SEC_OID_MD5 : SEC_OID_SHA1);
  if (!FContext->FDigest) RaiseError("Hash context failed");
  if (PK11_DigestBegin(FContext->FDigest) != SECSuccess) RaiseError("Hash start failed");
}

TkwHash::~TkwHash() = default;

void TkwHash::Update(const uint8_t* AData, size_t ASize) {
  while (ASize > 0) {
    const unsigned piece = static_cast<unsigned>(std::min<size_t>(ASize, 1u << 30));
    if (PK11_DigestOp(FContext->FDigest, AData, piece) != SECSuccess) RaiseError("Hash update failed");
    AData += piece;
    ASize -= piece;
  }
}

TkwCryptoBytes TkwHash::Final() {
  TkwCryptoBytes out(64);
  unsigned len = 0;
  if (PK11_DigestFinal(FContext->FDigest, out.data(), &len, static_cast<unsigned>(out.size())) != SECSuccess)
    RaiseError("Hash final failed");
  out.resize(len);
  return out;
}

TkwCryptoBytes TkwHash::Compute(TkwHashAlgorithm AAlgorithm, const uint8_t* AData, size_t ASize) {
  TkwHash hash(AAlgorithm);
  hash.Update(AData, ASize);
  return hash.Final();
}

TkwCryptoBytes TkwAES::EncryptCBC(const TkwCryptoBytes& AKey, const uint8_t* AIV, const uint8_t* AData,
                                  size_t ASize, bool APadding) {
  if (!APadding) return RunCBC(AKey, AIV, AData, ASize, CKA_ENCRYPT);
  // PKCS#7: 1 to 16 bytes, each holding the padding length.
  TkwCryptoBytes padded(AData, AData + ASize);
  const uint8_t pad = static_cast<uint8_t>(16 - ASize % 16);
  padded.insert(padded.end(), pad, pad);
  return RunCBC(AKey, AIV, padded.data(), padded.size(), CKA_ENCRYPT);
}

TkwCryptoBytes TkwAES::DecryptCBC(const TkwCryptoBytes& AKey, const uint8_t* AIV, const uint8_t* AData,
                                  size_t ASize, bool ARemovePadding) {
  TkwCryptoBytes out = RunCBC(AKey, AIV, AData, ASize - ASize % 16, CKA_DECRYPT);
  if (ARemovePadding && !out.empty()) {
    const uint8_t pad = out.back();
    bool valid = pad >= 1 && pad <= 16;
    for (size_t i = 1; valid && i <= pad; ++i) valid = out[out.size() - i] == pad;
    if (valid) out.resize(out.size() - pad);
  }
  return out;
}

TkwCryptoBytes TkwRandom::Generate(size_t ASize) {
  EnsureInitialized();
  TkwCryptoBytes result(ASize);
  if (ASize == 0) return result;
  if (PK11_GenerateRandom(result.data(), static_cast<int>(ASize)) != SECSuccess)
    throw TkwCryptoError("random generator failed");
  return result;
}

}  // namespace kw::platform
