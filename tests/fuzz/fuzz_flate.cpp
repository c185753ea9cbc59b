// FlateDecode with and without predictors: the first bytes choose the
// predictor (none, TIFF, PNG), Colors, BitsPerComponent and Columns.
#include "kwFuzzFilter.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  kwfuzz::TInput in(AData, ASize);
  static const int kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
  static const int kBits[] = {1, 2, 4, 8, 16, 3};
  const int predictor = kPredictors[in.Pick(8)];
  const int colors = in.Pick(5);
  const int bits = kBits[in.Pick(6)];
  const int columns = in.Byte() | (in.Byte() << 8);
  auto parms = kwMake<TkwPDFDictionary>();
  parms->AddInteger("Predictor", predictor);
  parms->AddInteger("Colors", colors);
  parms->AddInteger("BitsPerComponent", bits);
  parms->AddInteger("Columns", columns);
  kwfuzz::DecodeThrough("FlateDecode", predictor == 1 ? nullptr : parms.get(), in.Rest());
  return 0;
}
