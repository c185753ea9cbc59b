// LZWDecode: the first byte chooses EarlyChange and a PNG predictor.
#include "kwFuzzFilter.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  kwfuzz::TInput in(AData, ASize);
  // Bit 0 sets EarlyChange and bit 1 adds predictor 12; an empty input reads as 0, so it gets
  // neither.
  const uint8_t mode = in.Byte();
  auto parms = kwMake<TkwPDFDictionary>();
  parms->AddInteger("EarlyChange", mode & 1);
  if (mode & 2) {
    parms->AddInteger("Predictor", 12);
    // The six high bits give Columns from 1 to 64, never 0: for example, mode 0x0B gives Columns
    // 3.
    parms->AddInteger("Columns", 1 + (mode >> 2));
  }
  kwfuzz::DecodeThrough("LZWDecode", parms.get(), in.Rest());
  return 0;
}
