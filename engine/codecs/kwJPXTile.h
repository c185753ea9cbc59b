#pragma once
// The structure of one tile: tile-components, resolution levels, sub-bands,
// precincts and code-blocks (Annex B of the standard), filled with the
// code-block data read from the tile's packets.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/kwJPXImage.h"
#include "engine/codecs/kwJPXTagTree.h"

namespace kw {

struct TkwJPXArea {
  int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // X1, Y1 exclusive
  int64_t Width() const { return X1 - X0; }
  int64_t Height() const { return Y1 - Y0; }
  bool IsEmpty() const { return X1 <= X0 || Y1 <= Y0; }
};

struct TkwJPXCodeBlock : TkwJPXArea {
  bool FIncluded = false;
  uint8_t FLBlock = 3;
  int FZeroBitPlanes = 0;
  int FCodingPassCount = 0;
  std::vector<uint8_t> FEncodedData;
  // Passes and bytes of each codeword segment; the last may still grow.
  std::vector<std::pair<int, uint32_t>> FSegments;
};

struct TkwJPXSubBand : TkwJPXArea {
  int FOrientation = 0;  // 0 LL, 1 HL, 2 LH, 3 HH
  int FCodeBlockWidthExponent = 0, FCodeBlockHeightExponent = 0;
  int64_t FGridX0 = 0, FGridY0 = 0;  // code-block grid index of the first column and row
  int FBlocksWide = 0, FBlocksHigh = 0;
  int FMagnitudeBits = 0;  // Mb
  float FStepSize = 1;     // Δb (irreversible)
  int64_t FOffsetX = 0, FOffsetY = 0;  // place in the tile-component's coefficient array
  std::vector<TkwJPXCodeBlock> FCodeBlocks;
};

// A precinct's code-blocks in one sub-band, with its two tag trees.
struct TkwJPXPrecinctBand {
  int FBlockX0 = 0, FBlockY0 = 0, FBlockX1 = 0, FBlockY1 = 0;  // indexes into the sub-band's blocks
  TkwJPXTagTree FInclusionTree, FZeroBitPlaneTree;
};

struct TkwJPXPrecinct {
  TkwJPXPrecinctBand FBands[3];
  int FLayersRead = 0;
};

struct TkwJPXResolutionLevel : TkwJPXArea {
  int FPrecinctWidthExponent = 15, FPrecinctHeightExponent = 15;
  int FPrecinctsWide = 0, FPrecinctsHigh = 0;
  int FBandCount = 0;
  TkwJPXSubBand FBands[3];
  std::vector<TkwJPXPrecinct> FPrecincts;
};

struct TkwJPXTileComponent : TkwJPXArea {
  TkwJPXComponent FComponent;
  TkwJPXCodingStyleComponent FCodingStyle;
  TkwJPXQuantization FQuantization;
  std::vector<TkwJPXResolutionLevel> FResolutionLevels;  // 0 .. NL
};

class TkwJPXTile : public TkwJPXArea {
public:
  // Builds tile AIndex of AImage and reads its packets. AReduce leaves out
  // that many of the highest resolution levels (their packets are read, their
  // code-blocks are not decoded later).
  TkwJPXTile(const TkwJPXImage& AImage, int AIndex, int AReduce);

  const TkwJPXImage& Image() const { return FImage; }
  const TkwJPXCodingParameters& Parameters() const { return FParameters; }
  std::vector<TkwJPXTileComponent>& Components() { return FComponents; }
  int Reduce() const { return FReduce; }
  // True when the packet data ended early or were damaged: what was read is decoded.
  bool IsTruncated() const { return FTruncated; }

private:
  void BuildComponent(int AComponent);
  void BuildResolution(TkwJPXTileComponent& AComponent, int ALevel);
  void ReadPackets();
  // Reads one packet; false when the data are used up.
  bool ReadPacket(int AComponent, int AResolution, int APrecinct, int ALayer);

  const TkwJPXImage& FImage;
  const TkwJPXCodingParameters& FParameters;
  int FReduce;
  std::vector<TkwJPXTileComponent> FComponents;
  size_t FStructureCount = 0;
  // Packet bodies (all tile-parts joined) and packet headers (the same, or packed headers).
  std::vector<uint8_t> FData;
  size_t FPosition = 0;
  const std::vector<uint8_t>* FHeaders = nullptr;
  size_t FHeaderPosition = 0;
  bool FTruncated = false;
  friend class TkwJPXPacketProgression;
};

}  // namespace kw
