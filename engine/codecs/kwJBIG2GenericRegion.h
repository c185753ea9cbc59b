#pragma once
// The generic region decoding procedure: arithmetic-coded bitmaps with
// templates 0 to 3, adaptive pixels and typical prediction (TPGDON), or
// MMR-coded bitmaps.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJBIG2ArithmeticDecoder.h"
#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

struct TkwJBIG2GenericRegionParams {
  uint32_t Width = 0, Height = 0;
  int Template = 0;
  bool TypicalPrediction = false;  // TPGDON
  // Four adaptive pixels for template 0, one for the others.
  std::array<TkwJBIG2AdaptivePixel, 4> AdaptivePixels{};
  // Pixels set here are 0 and not coded (halftone grid cells outside the region).
  const TkwJBIG2Bitmap* Skip = nullptr;
};

class TkwJBIG2GenericRegionDecoder {
public:
  // The number of contexts a template uses.
  static size_t ContextCount(int ATemplate);
  // The nominal adaptive pixels of a template.
  static std::array<TkwJBIG2AdaptivePixel, 4> NominalPixels(int ATemplate);
  // Decodes into ABitmap (cleared, AParams' size) with AContexts
  // (ContextCount entries, shared across the symbols of a dictionary). When
  // the data end early the rows decoded so far stay and the exception passes.
  static void Decode(const TkwJBIG2GenericRegionParams& AParams, TkwJBIG2Decoder& ADecoder,
                     TkwJBIG2Contexts& AContexts, TkwJBIG2Bitmap& ABitmap);
  // MMR (T.6) coded data; rows missing from the data stay white.
  static void DecodeMMR(const uint8_t* AData, size_t ALength, TkwJBIG2Bitmap& ABitmap);
};

}  // namespace kw
