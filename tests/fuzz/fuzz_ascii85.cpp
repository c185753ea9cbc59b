// ASCII85Decode (and ASCIIHexDecode when the first byte is odd).
#include "kwFuzzFilter.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  kwfuzz::TInput in(AData, ASize);
  const bool hex = in.Byte() & 1;
  kwfuzz::DecodeThrough(hex ? "ASCIIHexDecode" : "ASCII85Decode", nullptr, in.Rest());
  return 0;
}
