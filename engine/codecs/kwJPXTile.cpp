#include "engine/codecs/kwJPXTile.h"

#include <algorithm>

#include "engine/codecs/kwJPXBitReader.h"
#include "engine/codecs/kwJPXPacketProgression.h"

namespace kw {
namespace {

// Precincts and code-blocks of one tile; more means a damaged header.
constexpr size_t kMaxStructures = size_t(1) << 22;

int64_t CeilShift(int64_t AValue, int AShift) { return (AValue + (int64_t(1) << AShift) - 1) >> AShift; }
int64_t CeilDiv(int64_t A, int64_t B) { return (A + B - 1) / B; }

int FloorLog2(uint32_t AValue) {
  int result = 0;
  while (AValue >>= 1) ++result;
  return result;
}

// Passes a codeword segment that starts at pass AStart may hold.
int SegmentCapacity(uint8_t AStyle, int AStart) {
  if (AStyle & kwJPXTerminateEachPass) return 1;
  if (AStyle & kwJPXSelectiveBypass) {
    if (AStart < 10) return 10 - AStart;
    return AStart % 3 == 1 ? 2 : 1;  // raw significance + refinement, or one arithmetic-coded cleanup
  }
  return 1 << 20;
}

}  // namespace

TkwJPXTile::TkwJPXTile(const TkwJPXImage& AImage, int AIndex, int AReduce)
    : FImage(AImage), FParameters(AImage.TileParameters(AIndex)), FReduce(AReduce) {
  const TkwJPXSize& s = AImage.Size();
  const int p = AIndex % AImage.NumXTiles(), q = AIndex / AImage.NumXTiles();
  X0 = std::max(s.FTileHorizontalOffset + p * s.FTileWidth, s.FGridHorizontalOffset);
  Y0 = std::max(s.FTileVerticalOffset + q * s.FTileHeight, s.FGridVerticalOffset);
  X1 = std::min(s.FTileHorizontalOffset + (p + 1) * s.FTileWidth, s.FGridWidth);
  Y1 = std::min(s.FTileVerticalOffset + (q + 1) * s.FTileHeight, s.FGridHeight);
  FComponents.resize(s.FComponents.size());
  for (size_t c = 0; c < FComponents.size(); ++c) BuildComponent(int(c));

  const TkwJPXTileData& data = AImage.Tile(AIndex);
  size_t total = 0;
  for (const auto& part : data.FParts) total += part.second;
  FData.reserve(total);
  for (const auto& part : data.FParts) {
    const uint8_t* start = AImage.Data() + part.first;
    FData.insert(FData.end(), start, start + part.second);
  }
  FHeaders = data.FPackedHeaders.empty() ? &FData : &data.FPackedHeaders;
  ReadPackets();
}

void TkwJPXTile::BuildComponent(int AComponent) {
  TkwJPXTileComponent& tc = FComponents[size_t(AComponent)];
  tc.FComponent = FImage.Size().FComponents[size_t(AComponent)];
  tc.FCodingStyle = FParameters.FComponents[size_t(AComponent)];
  tc.FQuantization = FParameters.FQuantization[size_t(AComponent)];
  tc.X0 = CeilDiv(X0, tc.FComponent.FHorizontalSeparation);
  tc.Y0 = CeilDiv(Y0, tc.FComponent.FVerticalSeparation);
  tc.X1 = CeilDiv(X1, tc.FComponent.FHorizontalSeparation);
  tc.Y1 = CeilDiv(Y1, tc.FComponent.FVerticalSeparation);
  if (FReduce > tc.FCodingStyle.FDecompositionLevelCount) kwJPXFail();
  tc.FResolutionLevels.resize(size_t(tc.FCodingStyle.FDecompositionLevelCount + 1));
  for (int r = 0; r <= tc.FCodingStyle.FDecompositionLevelCount; ++r) BuildResolution(tc, r);
}

void TkwJPXTile::BuildResolution(TkwJPXTileComponent& AComponent, int ALevel) {
  const TkwJPXCodingStyleComponent& style = AComponent.FCodingStyle;
  const int nl = style.FDecompositionLevelCount;
  TkwJPXResolutionLevel& res = AComponent.FResolutionLevels[size_t(ALevel)];
  res.X0 = CeilShift(AComponent.X0, nl - ALevel);
  res.Y0 = CeilShift(AComponent.Y0, nl - ALevel);
  res.X1 = CeilShift(AComponent.X1, nl - ALevel);
  res.Y1 = CeilShift(AComponent.Y1, nl - ALevel);
  const int ppx = style.FPrecinctSizes[size_t(ALevel)].FWidthExponent;
  const int ppy = style.FPrecinctSizes[size_t(ALevel)].FHeightExponent;
  res.FPrecinctWidthExponent = ppx;
  res.FPrecinctHeightExponent = ppy;
  if (!res.IsEmpty()) {
    res.FPrecinctsWide = int(CeilShift(res.X1, ppx) - (res.X0 >> ppx));
    res.FPrecinctsHigh = int(CeilShift(res.Y1, ppy) - (res.Y0 >> ppy));
  }
  const size_t precincts = size_t(res.FPrecinctsWide) * size_t(res.FPrecinctsHigh);
  FStructureCount += precincts;
  if (FStructureCount > kMaxStructures) kwJPXFail();
  res.FPrecincts.resize(precincts);

  // Sub-bands: LL at level 0, HL, LH, HH above it.
  const int nb = ALevel == 0 ? nl : nl - ALevel + 1;
  const int bandPpx = ALevel == 0 ? ppx : ppx - 1, bandPpy = ALevel == 0 ? ppy : ppy - 1;
  const int xcb = std::min(style.FCodeBlockWidthExponent, bandPpx);
  const int ycb = std::min(style.FCodeBlockHeightExponent, bandPpy);
  res.FBandCount = ALevel == 0 ? 1 : 3;
  const TkwJPXResolutionLevel* lower = ALevel > 0 ? &AComponent.FResolutionLevels[size_t(ALevel - 1)] : nullptr;
  for (int b = 0; b < res.FBandCount; ++b) {
    TkwJPXSubBand& band = res.FBands[b];
    band.FOrientation = ALevel == 0 ? 0 : b + 1;
    const int xob = band.FOrientation & 1, yob = band.FOrientation >> 1;
    const int64_t offsetX = nb > 0 ? (int64_t(xob) << (nb - 1)) : 0;
    const int64_t offsetY = nb > 0 ? (int64_t(yob) << (nb - 1)) : 0;
    band.X0 = CeilShift(AComponent.X0 - offsetX, nb);
    band.Y0 = CeilShift(AComponent.Y0 - offsetY, nb);
    band.X1 = CeilShift(AComponent.X1 - offsetX, nb);
    band.Y1 = CeilShift(AComponent.Y1 - offsetY, nb);
    band.FOffsetX = (xob && lower) ? lower->Width() : 0;
    band.FOffsetY = (yob && lower) ? lower->Height() : 0;
    band.FCodeBlockWidthExponent = xcb;
    band.FCodeBlockHeightExponent = ycb;

    // Quantization: Mb and the step size of this sub-band.
    const int bandIndex = ALevel == 0 ? 0 : 3 * (ALevel - 1) + b + 1;
    TkwJPXQuantizationStepSize step;
    if (!AComponent.FQuantization.StepSize(bandIndex, ALevel, step)) kwJPXFail();
    band.FMagnitudeBits = AComponent.FQuantization.FGuardBitCount + step.FEpsilon - 1;
    const int gain = band.FOrientation == 0 ? 0 : band.FOrientation == 3 ? 2 : 1;
    const int exponent = AComponent.FComponent.FBitsPerComponent + gain - step.FEpsilon;
    band.FStepSize = float((1.0 + step.FMu / 2048.0) * (exponent >= 0 ? double(int64_t(1) << std::min(exponent, 62))
                                                                       : 1.0 / double(int64_t(1) << std::min(-exponent, 62))));

    if (band.IsEmpty()) continue;
    band.FGridX0 = band.X0 >> xcb;
    band.FGridY0 = band.Y0 >> ycb;
    const int64_t wide = CeilShift(band.X1, xcb) - band.FGridX0;
    const int64_t high = CeilShift(band.Y1, ycb) - band.FGridY0;
    FStructureCount += size_t(wide * high);
    if (FStructureCount > kMaxStructures) kwJPXFail();
    band.FBlocksWide = int(wide);
    band.FBlocksHigh = int(high);
    band.FCodeBlocks.resize(size_t(wide * high));
    for (int64_t j = 0; j < high; ++j)
      for (int64_t i = 0; i < wide; ++i) {
        TkwJPXCodeBlock& cb = band.FCodeBlocks[size_t(j * wide + i)];
        cb.X0 = std::max(band.X0, (band.FGridX0 + i) << xcb);
        cb.Y0 = std::max(band.Y0, (band.FGridY0 + j) << ycb);
        cb.X1 = std::min(band.X1, (band.FGridX0 + i + 1) << xcb);
        cb.Y1 = std::min(band.Y1, (band.FGridY0 + j + 1) << ycb);
      }
  }

  // Each precinct's share of the code-blocks of each sub-band.
  for (int py = 0; py < res.FPrecinctsHigh; ++py)
    for (int px = 0; px < res.FPrecinctsWide; ++px) {
      TkwJPXPrecinct& precinct = res.FPrecincts[size_t(py) * size_t(res.FPrecinctsWide) + size_t(px)];
      for (int b = 0; b < res.FBandCount; ++b) {
        const TkwJPXSubBand& band = res.FBands[b];
        TkwJPXPrecinctBand& pb = precinct.FBands[b];
        if (band.IsEmpty()) continue;
        // The precinct on the sub-band's grid.
        const int64_t x0 = ((res.X0 >> ppx) + px) << bandPpx, y0 = ((res.Y0 >> ppy) + py) << bandPpy;
        const int64_t x1 = x0 + (int64_t(1) << bandPpx), y1 = y0 + (int64_t(1) << bandPpy);
        const int64_t cx0 = std::max(x0, band.X0) >> xcb, cy0 = std::max(y0, band.Y0) >> ycb;
        const int64_t cx1 = CeilShift(std::min(x1, band.X1), xcb), cy1 = CeilShift(std::min(y1, band.Y1), ycb);
        if (cx1 <= cx0 || cy1 <= cy0) continue;
        pb.FBlockX0 = int(cx0 - band.FGridX0);
        pb.FBlockY0 = int(cy0 - band.FGridY0);
        pb.FBlockX1 = int(cx1 - band.FGridX0);
        pb.FBlockY1 = int(cy1 - band.FGridY0);
        pb.FInclusionTree.Reset(pb.FBlockX1 - pb.FBlockX0, pb.FBlockY1 - pb.FBlockY0);
        pb.FZeroBitPlaneTree.Reset(pb.FBlockX1 - pb.FBlockX0, pb.FBlockY1 - pb.FBlockY0);
      }
    }
}

void TkwJPXTile::ReadPackets() {
  try {
    TkwJPXPacketProgression::Run(*this, [this](int AComponent, int AResolution, int APrecinct, int ALayer) {
      return ReadPacket(AComponent, AResolution, APrecinct, ALayer);
    });
  } catch (const EkwJPXException&) {
    // Damaged or truncated packet data: the code-blocks keep what was read.
    FTruncated = true;
  }
}

bool TkwJPXTile::ReadPacket(int AComponent, int AResolution, int APrecinct, int ALayer) {
  const std::vector<uint8_t>& headers = *FHeaders;
  const bool packed = FHeaders != &FData;
  size_t& headerPosition = packed ? FHeaderPosition : FPosition;
  if (FPosition >= FData.size() && (!packed || FHeaderPosition >= headers.size())) return false;
  // A start-of-packet marker segment (6 bytes) may precede the packet.
  if (FPosition + 6 <= FData.size() && FData[FPosition] == 0xFF && FData[FPosition + 1] == 0x91) FPosition += 6;
  if (!packed && FPosition >= FData.size()) return false;

  TkwJPXTileComponent& tc = FComponents[size_t(AComponent)];
  TkwJPXResolutionLevel& res = tc.FResolutionLevels[size_t(AResolution)];
  TkwJPXPrecinct& precinct = res.FPrecincts[size_t(APrecinct)];
  const uint8_t style = tc.FCodingStyle.FCodeBlockCodingStyle;

  struct TQueued {
    TkwJPXCodeBlock* Block;
    size_t Segment;
    uint32_t Length;
  };
  std::vector<TQueued> queue;
  TkwJPXBitReader bits(headers.data(), headers.size(), headerPosition);
  if (bits.ReadBit()) {
    for (int b = 0; b < res.FBandCount; ++b) {
      TkwJPXSubBand& band = res.FBands[b];
      TkwJPXPrecinctBand& pb = precinct.FBands[b];
      for (int cy = pb.FBlockY0; cy < pb.FBlockY1; ++cy)
        for (int cx = pb.FBlockX0; cx < pb.FBlockX1; ++cx) {
          TkwJPXCodeBlock& cb = band.FCodeBlocks[size_t(cy) * size_t(band.FBlocksWide) + size_t(cx)];
          const int lx = cx - pb.FBlockX0, ly = cy - pb.FBlockY0;
          if (!cb.FIncluded) {
            if (!pb.FInclusionTree.Decode(bits, lx, ly, ALayer + 1)) continue;
            int threshold = 1;
            while (!pb.FZeroBitPlaneTree.Decode(bits, lx, ly, threshold))
              if (++threshold > 74) kwJPXFail();
            cb.FZeroBitPlanes = pb.FZeroBitPlaneTree.Value(lx, ly);
            cb.FIncluded = true;
          } else if (!bits.ReadBit()) {
            continue;
          }
          // Number of new coding passes.
          int passes = 1;
          if (bits.ReadBit()) {
            passes = 2;
            if (bits.ReadBit()) {
              const uint32_t two = bits.ReadBits(2);
              passes = 3 + int(two);
              if (two == 3) {
                const uint32_t five = bits.ReadBits(5);
                passes = 6 + int(five);
                if (five == 31) passes = 37 + int(bits.ReadBits(7));
              }
            }
          }
          while (bits.ReadBit())
            if (++cb.FLBlock > 32) kwJPXFail();
          if (cb.FCodingPassCount + passes > 3 * 32) kwJPXFail();
          while (passes > 0) {
            if (cb.FSegments.empty() ||
                cb.FSegments.back().first >= SegmentCapacity(style, cb.FCodingPassCount - cb.FSegments.back().first))
              cb.FSegments.emplace_back(0, 0);
            auto& segment = cb.FSegments.back();
            const int start = cb.FCodingPassCount - segment.first;
            const int n = std::min(passes, SegmentCapacity(style, start) - segment.first);
            const uint32_t length = bits.ReadBits(cb.FLBlock + FloorLog2(uint32_t(n)));
            segment.first += n;
            cb.FCodingPassCount += n;
            passes -= n;
            queue.push_back({&cb, cb.FSegments.size() - 1, length});
          }
        }
    }
  }
  headerPosition = bits.Align();
  // An end-of-packet-header marker may follow the header.
  if (headerPosition + 2 <= headers.size() && headers[headerPosition] == 0xFF && headers[headerPosition + 1] == 0x92)
    headerPosition += 2;

  // The bodies, in header order; a body cut short keeps what is there.
  for (const TQueued& q : queue) {
    const size_t available = std::min<size_t>(q.Length, FData.size() - std::min(FPosition, FData.size()));
    TkwJPXCodeBlock& cb = *q.Block;
    cb.FEncodedData.insert(cb.FEncodedData.end(), FData.begin() + std::ptrdiff_t(FPosition),
                           FData.begin() + std::ptrdiff_t(FPosition + available));
    FPosition += available;
    cb.FSegments[q.Segment].second += uint32_t(available);
    if (available < q.Length) {
      FTruncated = true;
      return false;
    }
  }
  return true;
}

}  // namespace kw
