// JBIG2 embedded streams: segment headers, generic (arithmetic and MMR),
// refinement, symbol dictionaries, text regions, pattern dictionaries,
// halftone regions and striped pages. When "%%GLOBALS" occurs, the bytes
// before it are the global stream ("JBIG2Globals").
#include "engine/codecs/kwJBIG2Image.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 64 * 1024)) return 0;
  const std::string text(reinterpret_cast<const char*>(AData), ASize);
  const size_t split = text.find("%%GLOBALS");
  TkwBytes globals, page(AData, AData + ASize);
  if (split != std::string::npos) {
    globals.assign(AData, AData + split);
    page.assign(AData + split + 9, AData + ASize);
  }
  kwfuzz::Tolerate([&] { TkwJBIG2Image::Decode(page, globals); });
  return 0;
}
