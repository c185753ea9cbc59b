// CCITTFaxDecode: the first bytes choose K (Group 3 1-D, 2-D, Group 4),
// Columns, Rows and the flags; the rest is the coded data.
#include "kwFuzzFilter.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 64 * 1024)) return 0;
  kwfuzz::TInput in(AData, ASize);
  static const int kKs[] = {0, -1, 1, 4};
  const int k = kKs[in.Pick(4)];
  const int columns = 1 + (in.Byte() | (in.Byte() << 8)) % 4096;
  const int rows = in.Byte();
  const uint8_t flags = in.Byte();
  auto parms = kwMake<TkwPDFDictionary>();
  parms->AddInteger("K", k);
  parms->AddInteger("Columns", columns);
  if (rows) parms->AddInteger("Rows", rows * 8);
  parms->AddBoolean("EncodedByteAlign", flags & 1);
  parms->AddBoolean("BlackIs1", flags & 2);
  parms->AddBoolean("EndOfBlock", !(flags & 4));
  parms->AddBoolean("EndOfLine", flags & 8);
  parms->AddInteger("DamagedRowsBeforeError", (flags >> 4) & 3);
  kwfuzz::DecodeThrough("CCITTFaxDecode", parms.get(), in.Rest());
  return 0;
}
