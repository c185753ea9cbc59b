#pragma once
// Reads the boxes of a JP2 file: the colour information of its header and
// the first contiguous codestream.
#include "engine/codecs/kwJPXImage.h"
#include "engine/codecs/kwJPXStreamReader.h"

namespace kw {

class TkwJPXBoxParser {
public:
  // Reads the boxes of AImage's data; false when the data hold no codestream.
  static bool Parse(TkwJPXImage& AImage);

private:
  explicit TkwJPXBoxParser(TkwJPXImage& AImage) : FImage(AImage) {}
  void ReadBoxes(TkwBigEndianStreamReader& AReader, int ADepth);
  void ReadColorSpecification(TkwBigEndianStreamReader& AReader);
  void ReadPalette(TkwBigEndianStreamReader& AReader);
  void ReadComponentMapping(TkwBigEndianStreamReader& AReader);
  void ReadChannelDefinition(TkwBigEndianStreamReader& AReader);

  TkwJPXImage& FImage;
  bool FHasColorSpecification = false;
  bool FHasCodestream = false;
  size_t FCodestreamOffset = 0;
  size_t FCodestreamLength = 0;
};

}  // namespace kw
