// CMap and ToUnicode streams: codespace ranges, cidrange/cidchar,
// bfrange/bfchar with string and array destinations, usecmap; then codes of
// one to four bytes looked up and mapped.
#include "engine/fonts/kwPDFCharacterMapping.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 64 * 1024)) return 0;
  kwfuzz::Tolerate([&] {
    auto map = TkwPDFCharacterMapping::Create(TkwBytes(AData, AData + ASize));
    if (!map) return;
    static const uint8_t kCodes[] = {0x00, 0x01, 0x20, 0x41, 0x81, 0x40, 0xFF, 0xFE, 0x00, 0x00, 0xD8};
    for (size_t start = 0; start < sizeof kCodes; ++start)
      for (size_t length = 1; length <= 4 && start + length <= sizeof kCodes; ++length) {
        TkwBytes code(kCodes + start, kCodes + start + length);
        map->FindCode(code, 0);
        map->MapCode(code);
      }
  });
  return 0;
}
