#pragma once
// The generic refinement region decoding procedure: a bitmap coded against
// a reference bitmap (the page area under a refinement region, an
// intermediate region, or a symbol within text regions and dictionaries).
#include <array>
#include <cstdint>

#include "engine/codecs/kwJBIG2ArithmeticDecoder.h"
#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

struct TkwJBIG2RefinementParams {
  uint32_t Width = 0, Height = 0;
  int Template = 0;
  const TkwJBIG2Bitmap* Reference = nullptr;
  int32_t ReferenceDX = 0, ReferenceDY = 0;
  bool TypicalPrediction = false;  // TPGRON
  // Template 0: the adaptive pixel on the decoded bitmap, then on the reference.
  std::array<TkwJBIG2AdaptivePixel, 2> AdaptivePixels{{{-1, -1}, {-1, -1}}};
};

class TkwJBIG2RefinementDecoder {
public:
  static size_t ContextCount(int ATemplate) { return ATemplate == 0 ? 8192 : 1024; }
  // Decodes into ABitmap (cleared, AParams' size) with AContexts.
  static void Decode(const TkwJBIG2RefinementParams& AParams, TkwJBIG2Decoder& ADecoder, TkwJBIG2Contexts& AContexts,
                     TkwJBIG2Bitmap& ABitmap);
};

}  // namespace kw
