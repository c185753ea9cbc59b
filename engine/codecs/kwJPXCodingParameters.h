#pragma once
// The values of a JPEG 2000 codestream's header segments: the image and tile
// grid (SIZ), the coding style (COD/COC), the quantization (QCD/QCC) and the
// progression order changes (POC). Tile-part headers may replace the coding
// style and the quantization for their own tile.
#include <array>
#include <cstdint>
#include <vector>

namespace kw {

struct TkwJPXComponent {
  int FBitsPerComponent = 8;
  bool FIsSigned = false;
  int FHorizontalSeparation = 1;  // XRsiz
  int FVerticalSeparation = 1;    // YRsiz
};

// The reference grid, all values as in SIZ (32-bit unsigned in the codestream).
struct TkwJPXSize {
  int64_t FGridWidth = 0;             // Xsiz
  int64_t FGridHeight = 0;            // Ysiz
  int64_t FGridHorizontalOffset = 0;  // XOsiz
  int64_t FGridVerticalOffset = 0;    // YOsiz
  int64_t FTileWidth = 0;             // XTsiz
  int64_t FTileHeight = 0;            // YTsiz
  int64_t FTileHorizontalOffset = 0;  // XTOsiz
  int64_t FTileVerticalOffset = 0;    // YTOsiz
  std::vector<TkwJPXComponent> FComponents;
};

enum class TkwJPXProgressionOrder : uint8_t {
  poLayerResolutionComponentPosition = 0,
  poResolutionLayerComponentPosition = 1,
  poResolutionPositionComponentLayer = 2,
  poPositionComponentResolutionLayer = 3,
  poComponentPositionResolutionLayer = 4,
};

struct TkwJPXPrecinctSize {
  uint8_t FWidthExponent = 15;
  uint8_t FHeightExponent = 15;
};

// Code-block style flags (SPcod's code-block style byte).
enum : uint8_t {
  kwJPXSelectiveBypass = 0x01,
  kwJPXResetContexts = 0x02,
  kwJPXTerminateEachPass = 0x04,
  kwJPXVerticallyCausal = 0x08,
  kwJPXPredictableTermination = 0x10,
  kwJPXSegmentationSymbols = 0x20,
};

inline constexpr int kwJPXMaxDecompositionLevels = 32;

struct TkwJPXCodingStyleComponent {
  int FDecompositionLevelCount = 0;  // NL
  int FCodeBlockWidthExponent = 6;
  int FCodeBlockHeightExponent = 6;
  uint8_t FCodeBlockCodingStyle = 0;
  bool FUseWaveletTransformation = true;  // the reversible 5-3 filter; false: 9-7
  std::array<TkwJPXPrecinctSize, kwJPXMaxDecompositionLevels + 1> FPrecinctSizes{};
};

struct TkwJPXDefaultCodingStyle {
  TkwJPXProgressionOrder FProgressionOrder = TkwJPXProgressionOrder::poLayerResolutionComponentPosition;
  int FLayerCount = 1;
  bool FMultipleTransformation = false;
  bool FStartOfPacketMarkers = false;
  bool FEndOfPacketHeaderMarkers = false;
};

struct TkwJPXQuantizationStepSize {
  int FEpsilon = 0;
  int FMu = 0;
};

// Quantization of one component: style 0 (none; exponents only), 1 (scalar
// derived from one step size) or 2 (scalar expounded, one per sub-band).
struct TkwJPXQuantization {
  int FStyle = -1;  // -1: not given
  int FGuardBitCount = 0;
  std::vector<TkwJPXQuantizationStepSize> FStepSizes;
  // The step size of sub-band ABand (0 LL, then 3 per level from the lowest)
  // of resolution AResolution; false when the segment has no entry for it.
  bool StepSize(int ABand, int AResolution, TkwJPXQuantizationStepSize& AResult) const;
};

struct TkwJPXProgressionChange {
  int FResolutionStart = 0;
  int FComponentStart = 0;
  int FLayerEnd = 0;
  int FResolutionEnd = 0;
  int FComponentEnd = 0;
  TkwJPXProgressionOrder FOrder = TkwJPXProgressionOrder::poLayerResolutionComponentPosition;
};

// The coding parameters that hold for one tile (or, in the main header, the defaults).
struct TkwJPXCodingParameters {
  TkwJPXDefaultCodingStyle FStyle;
  std::vector<TkwJPXCodingStyleComponent> FComponents;
  std::vector<TkwJPXQuantization> FQuantization;
  std::vector<TkwJPXProgressionChange> FProgressionChanges;
  // Components whose style (COC) or quantization (QCC) was given at this
  // header's level: a COD or QCD of the same level leaves them alone.
  std::vector<uint8_t> FOwnComponentStyle;
  std::vector<uint8_t> FOwnQuantization;
};

}  // namespace kw
