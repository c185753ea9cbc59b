// The object syntax: tokens, numbers, strings, names, arrays, dictionaries,
// streams and indirect objects, read one after another to the end.
#include "engine/base/kwPDFObjectParser.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 64 * 1024)) return 0;
  kwfuzz::Tolerate([&] {
    TkwPDFStructureParser parser(nullptr, AData, ASize);
    for (int i = 0; i < 10000 && parser.Position() < int64_t(ASize); ++i) {
      int64_t before = parser.Position();
      TkwPDFBaseRef object = parser.ReadObject();
      if (!object || parser.Position() <= before) break;
    }
  });
  return 0;
}
