// The standard security handler: an Encrypt dictionary (object syntax, up
// to the first "%%ID"), the first document ID (up to "%%DATA"), then data
// decrypted as a string and as a stream (with the stream dictionary that may
// follow the Encrypt dictionary) after trying the empty password, a user
// password and an owner password.
#include "engine/base/kwPDFObjectParser.h"
#include "engine/security/kwPDFEncryptionInfo.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 16 * 1024)) return 0;
  kwfuzz::TInput in(AData, ASize);
  const TkwBytes dictionaryText = in.Until("%%ID");
  const TkwBytes id = in.Until("%%DATA");
  const TkwBytes data = in.Rest();
  kwfuzz::Tolerate([&] {
    TkwPDFStructureParser parser(nullptr, dictionaryText);
    TkwPDFBaseRef object = parser.ReadObject();
    TkwPDFDictionary* encrypt = kwAsDictionary(object.get());
    if (!encrypt) return;
    TkwPDFBaseRef next;
    kwfuzz::Tolerate([&] { next = parser.ReadObject(); });
    TkwPDFDictionaryRef streamDictionary(kwAsDictionary(next.get()));
    if (!streamDictionary) streamDictionary = kwMake<TkwPDFDictionary>();
    TkwPDFRef<TkwPDFEncryptionInfo> info(new TkwPDFEncryptionInfo(encrypt, std::string(id.begin(), id.end())));
    for (const char16_t* password : {u"", u"user", u"owner"}) {
      if (info->TryPassword(password)) break;
    }
    info->Decrypt(data, 7, 0);
    info->DecryptStream(data, 7, 0, *streamDictionary);
    info->Permissions();
    info->Description();
  });
  return 0;
}
