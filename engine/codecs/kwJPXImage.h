#pragma once
// A parsed JPEG 2000 image: the container's colour information and the
// codestream's headers, with the data of every tile kept aside until the
// tile is decoded (TkwJPXTileDecoder).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/kwJPXCodingParameters.h"

namespace kw {

// What the JP2 header says about the colours (all optional).
struct TkwJPXColorInfo {
  int FEnumeratedColorSpace = 0;  // colr METH 1: 16 sRGB, 17 greyscale, 18 sYCC, 12 CMYK, ...
  bool FHasICCProfile = false;    // colr METH 2 or 3
  // Palette (pclr) with its component mapping (cmap): FPaletteColumns[c] holds
  // the entries of column c; FMapping lists (component, palette column or -1).
  std::vector<std::vector<int32_t>> FPaletteColumns;
  std::vector<int> FPaletteBits;
  std::vector<std::pair<int, int>> FMapping;
  // Channel definitions (cdef): the channel index of the opacity channel, or -1.
  int FOpacityChannel = -1;
  bool FPremultipliedOpacity = false;
};

// One tile's share of the codestream.
struct TkwJPXTileData {
  bool FHasOwnParameters = false;
  bool FHasOwnProgressionChanges = false;
  TkwJPXCodingParameters FParameters;  // valid when FHasOwnParameters
  std::vector<std::pair<size_t, size_t>> FParts;  // offset and length of each tile-part's packet data
  std::vector<uint8_t> FPackedHeaders;            // PPT or PPM packet headers, in order
};

class TkwJPXImage {
public:
  // Parses a JP2 file or a bare codestream; throws EkwJPXException ("Invalid format").
  static std::unique_ptr<TkwJPXImage> DecodeImage(std::vector<uint8_t> AData);

  const TkwJPXSize& Size() const { return FSize; }
  const TkwJPXCodingParameters& MainParameters() const { return FMain; }
  const TkwJPXColorInfo& ColorInfo() const { return FColor; }
  int ComponentCount() const { return static_cast<int>(FSize.FComponents.size()); }
  int NumXTiles() const { return FNumXTiles; }
  int NumYTiles() const { return FNumYTiles; }
  const TkwJPXTileData& Tile(int AIndex) const { return FTiles[size_t(AIndex)]; }
  const TkwJPXCodingParameters& TileParameters(int AIndex) const {
    const TkwJPXTileData& tile = FTiles[size_t(AIndex)];
    return tile.FHasOwnParameters ? tile.FParameters : FMain;
  }
  // The whole input; tile-part offsets count from its start.
  const uint8_t* Data() const { return FData.data(); }
  // The smallest NL over the components of every tile: how many levels a
  // reduced decode may leave out.
  int MinDecompositionLevels() const;

private:
  friend class TkwJPXCodestreamParser;
  friend class TkwJPXBoxParser;
  std::vector<uint8_t> FData;
  size_t FCodestreamOffset = 0;
  TkwJPXSize FSize;
  TkwJPXCodingParameters FMain;
  TkwJPXColorInfo FColor;
  int FNumXTiles = 0;
  int FNumYTiles = 0;
  std::vector<TkwJPXTileData> FTiles;
};

}  // namespace kw
