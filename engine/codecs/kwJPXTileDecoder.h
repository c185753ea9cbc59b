#pragma once
// Decodes one tile into one sample plane per component: code-blocks
// (tier 1), dequantization and the inverse wavelet transform.
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJPXImage.h"
#include "engine/codecs/kwJPXTile.h"

namespace kw {

// The samples of one tile-component at the decoded resolution, before the
// component transform and the level shift: integers for the 5-3 filter,
// floats for the 9-7 filter.
struct TkwJPXTileComponentData : TkwJPXArea {
  bool FReversible = true;
  std::vector<int32_t> FIntegers;
  std::vector<float> FFloats;
};

struct TkwJPXDecodedTile : TkwJPXArea {
  std::vector<TkwJPXTileComponentData> FComponents;
  bool FTruncated = false;
};

class TkwJPXTileDecoder {
public:
  // The most samples (all components) one decoded tile may hold.
  static constexpr int64_t kMaxTileSamples = int64_t(1) << 28;

  // Decodes tile AIndex with AReduce resolution levels left out; with
  // AParallel the code-blocks and the wavelet rows run on the task pool.
  static TkwJPXDecodedTile Decode(const TkwJPXImage& AImage, int AIndex, int AReduce, bool AParallel);
};

}  // namespace kw
