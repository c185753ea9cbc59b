#pragma once
// Pattern dictionaries and halftone regions: a grid of gray values, coded as
// Gray-coded bit planes, each cell painted with the pattern of its value.
#include <vector>

#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

class TkwJBIG2PatternDictionary {
public:
  explicit TkwJBIG2PatternDictionary(TkwJBIG2StreamReader& AReader);
  const std::vector<TkwJBIG2BitmapPtr>& Patterns() const { return FPatterns; }
  uint32_t PatternWidth() const { return FWidth; }
  uint32_t PatternHeight() const { return FHeight; }

private:
  std::vector<TkwJBIG2BitmapPtr> FPatterns;
  uint32_t FWidth = 0, FHeight = 0;
};

class TkwJBIG2HalftoneRegion {
public:
  // Decodes the data after the region segment information field into
  // ABitmap (the region's size) with the patterns of ADictionary.
  static void Decode(TkwJBIG2StreamReader& AReader, const TkwJBIG2PatternDictionary& ADictionary,
                     TkwJBIG2Bitmap& ABitmap, TkwJBIG2ComposeOperator& AOperatorOut);
};

}  // namespace kw
