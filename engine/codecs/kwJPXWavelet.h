#pragma once
// The inverse discrete wavelet transform of one tile-component: the
// reversible 5-3 filter on integers and the irreversible 9-7 filter on
// floats, resolution by resolution, rows then columns.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJPXTile.h"

namespace kw {

class TkwJPXDiscreteWaveletTransformation {
public:
  // AData holds the sub-bands of resolutions 0..ALevels.size()-1 in the
  // usual layout (each level's LL in the top left corner, HL right of it, LH
  // below, HH diagonal), AStride values per row; ALevels are the resolution
  // bounds (their origins' parity decides where the low-pass samples lie).
  // AParallel spreads rows and column groups over the task pool.
  static void InverseReversible(int32_t* AData, size_t AStride, const std::vector<TkwJPXArea>& ALevels, bool AParallel);
  static void InverseIrreversible(float* AData, size_t AStride, const std::vector<TkwJPXArea>& ALevels, bool AParallel);
};

}  // namespace kw
