#pragma once
// Turns a decoded tile into 8-bit samples: the inverse component transform
// (reversible or irreversible), the level shift, scaling of other bit depths
// to 8 bits, palette look-up, and the upsampling of subsampled components.
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJPXImage.h"
#include "engine/codecs/kwJPXTileDecoder.h"

namespace kw {

class TkwJPXColorTransformation {
public:
  // The channels the output can hold: the components, or with a palette the
  // mapped channels of the component mapping.
  // AApplyPalette false: the components as they are (raw palette indexes).
  static int AvailableChannels(const TkwJPXImage& AImage, bool AApplyPalette);

  // Applies the component transform of ATile's coding style in place.
  static void InverseComponentTransform(const TkwJPXCodingParameters& AParameters, TkwJPXDecodedTile& ATile);

  // Writes ATile's pixels into AStrip, whose first row is reference-grid row
  // AStripY0 and first column AImageX0 (both at the decoded resolution), each
  // pixel holding the channels AChannels in order, AStride bytes per row.
  static void Write(const TkwJPXImage& AImage, const TkwJPXDecodedTile& ATile, int AReduce,
                    const std::vector<int>& AChannels, bool AApplyPalette, uint8_t* AStrip, size_t AStride, int64_t AStripY0,
                    int64_t AImageX0);
};

}  // namespace kw
