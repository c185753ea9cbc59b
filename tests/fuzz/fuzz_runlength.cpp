// RunLengthDecode.
#include "kwFuzzFilter.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  // Every input byte is filter data: no parameter bytes are read and no DecodeParms are given.
  kwfuzz::DecodeThrough("RunLengthDecode", nullptr, TkwBytes(AData, AData + ASize));
  return 0;
}
