#pragma once
// Reads a codestream's main header and its tile-parts into a TkwJPXImage.
#include <cstddef>

#include "engine/codecs/kwJPXImage.h"
#include "engine/codecs/kwJPXStreamReader.h"

namespace kw {

class TkwJPXCodestreamParser {
public:
  // Reads the codestream at AOffset, ALength bytes, of AImage's data.
  static void Parse(TkwJPXImage& AImage, size_t AOffset, size_t ALength);

private:
  TkwJPXCodestreamParser(TkwJPXImage& AImage, size_t AOffset, size_t ALength);
  void ReadMainHeader();
  void ReadTileParts();
  bool ReadTilePart(size_t AStart);
  void ReadSize(TkwBigEndianStreamReader& AReader);
  void ReadCodingStyle(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters);
  void ReadComponentCodingStyle(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters);
  void ReadQuantization(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters);
  void ReadComponentQuantization(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters);
  void ReadProgressionChanges(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters);
  int ReadComponentIndex(TkwBigEndianStreamReader& AReader);

  TkwJPXImage& FImage;
  TkwBigEndianStreamReader FReader;
  bool FHasCodingStyle = false;
  bool FHasQuantization = false;
  std::vector<std::vector<uint8_t>> FPackedMainHeaders;  // PPM, one entry per tile-part
  size_t FTilePartCount = 0;
};

}  // namespace kw
