#include "engine/codecs/kwJPXRowDecoder.h"

#include <algorithm>
#include <cstring>

#include "engine/codecs/kwJPXColorTransformation.h"
#include "engine/codecs/kwJPXTileDecoder.h"
#include "platform/kwTaskPool.h"

namespace kw {
namespace {

int64_t CeilShift(int64_t AValue, int AShift) { return (AValue + (int64_t(1) << AShift) - 1) >> AShift; }

// The decoded image may not exceed this many bytes.
constexpr int64_t kMaxImageBytes = int64_t(1) << 31;

}  // namespace

TkwJPXRowDecoder::TkwJPXRowDecoder(std::shared_ptr<const TkwJPXImage> AImage, TkwJPXDecodeOptions AOptions)
    : FImage(std::move(AImage)), FOptions(std::move(AOptions)) {
  const TkwJPXSize& s = FImage->Size();
  if (FOptions.FReduce < 0 || FOptions.FReduce > FImage->MinDecompositionLevels()) kwJPXFail();
  const int available = TkwJPXColorTransformation::AvailableChannels(*FImage, FOptions.FApplyPalette);
  if (FOptions.FChannels.empty())
    for (int c = 0; c < available; ++c) FOptions.FChannels.push_back(c);
  for (int c : FOptions.FChannels)
    if (c < 0 || c >= available) kwJPXFail();
  FX0 = CeilShift(s.FGridHorizontalOffset, FOptions.FReduce);
  FX1 = CeilShift(s.FGridWidth, FOptions.FReduce);
  FY0 = CeilShift(s.FGridVerticalOffset, FOptions.FReduce);
  FY1 = CeilShift(s.FGridHeight, FOptions.FReduce);
  if ((FX1 - FX0) * (FY1 - FY0) * int64_t(FOptions.FChannels.size()) > kMaxImageBytes) kwJPXFail();
  FNextRow = FY0;
}

int TkwJPXRowDecoder::ReduceFor(const TkwJPXImage& AImage, int AMinWidth, int AMinHeight) {
  const TkwJPXSize& s = AImage.Size();
  int reduce = 0;
  while (reduce < AImage.MinDecompositionLevels()) {
    const int next = reduce + 1;
    const int64_t w = CeilShift(s.FGridWidth, next) - CeilShift(s.FGridHorizontalOffset, next);
    const int64_t h = CeilShift(s.FGridHeight, next) - CeilShift(s.FGridVerticalOffset, next);
    if (w < std::max(AMinWidth, 1) || h < std::max(AMinHeight, 1)) break;
    reduce = next;
  }
  return reduce;
}

void TkwJPXRowDecoder::DecodeTileRow(int ARow) {
  const TkwJPXSize& s = FImage->Size();
  const int reduce = FOptions.FReduce;
  FTileRow = ARow;
  FStripY0 = std::max(FY0, CeilShift(s.FTileVerticalOffset + ARow * s.FTileHeight, reduce));
  FStripY1 = std::min(FY1, CeilShift(s.FTileVerticalOffset + (ARow + 1) * s.FTileHeight, reduce));
  const size_t stride = size_t(Width()) * FOptions.FChannels.size();
  FStrip.assign(stride * size_t(std::max<int64_t>(FStripY1 - FStripY0, 0)), 0);
  const int columns = FImage->NumXTiles();
  std::vector<uint8_t> truncated(size_t(columns), 0);
  auto decodeTile = [&](int64_t AColumn) {
    const int index = ARow * columns + int(AColumn);
    TkwJPXDecodedTile tile = TkwJPXTileDecoder::Decode(*FImage, index, reduce, FOptions.FParallel);
    TkwJPXColorTransformation::InverseComponentTransform(FImage->TileParameters(index), tile);
    TkwJPXColorTransformation::Write(*FImage, tile, reduce, FOptions.FChannels, FOptions.FApplyPalette, FStrip.data(), stride, FStripY0,
                                     FX0);
    truncated[size_t(AColumn)] = tile.FTruncated;
  };
  if (FOptions.FParallel)
    platform::TaskPool::ParallelFor(0, columns, decodeTile);
  else
    for (int c = 0; c < columns; ++c) decodeTile(c);
  for (uint8_t t : truncated) FTruncated = FTruncated || t;
}

bool TkwJPXRowDecoder::ReadRow(uint8_t* ARow) {
  if (FNextRow >= FY1) return false;
  if (FNextRow >= FStripY1) {
    const TkwJPXSize& s = FImage->Size();
    // The tile row that holds the next row: its first row at this resolution
    // is the first one at or after the tile's top.
    int row = FTileRow + 1;
    while (row + 1 < FImage->NumYTiles() &&
           CeilShift(s.FTileVerticalOffset + (row + 1) * s.FTileHeight, FOptions.FReduce) <= FNextRow)
      ++row;
    if (row >= FImage->NumYTiles()) return false;
    FStrip.clear();
    FStrip.shrink_to_fit();
    DecodeTileRow(row);
    if (FStripY1 <= FStripY0) return ReadRow(ARow);
  }
  const size_t stride = size_t(Width()) * FOptions.FChannels.size();
  std::memcpy(ARow, FStrip.data() + size_t(FNextRow - FStripY0) * stride, stride);
  ++FNextRow;
  return true;
}

std::vector<uint8_t> TkwJPXRowDecoder::DecodeAll(std::shared_ptr<const TkwJPXImage> AImage,
                                                 const TkwJPXDecodeOptions& AOptions, int& AWidth, int& AHeight,
                                                 int& AChannels) {
  TkwJPXRowDecoder decoder(std::move(AImage), AOptions);
  AWidth = decoder.Width();
  AHeight = decoder.Height();
  AChannels = decoder.Channels();
  const size_t stride = size_t(AWidth) * size_t(AChannels);
  std::vector<uint8_t> result(stride * size_t(AHeight));
  for (int y = 0; y < AHeight; ++y)
    if (!decoder.ReadRow(result.data() + size_t(y) * stride)) kwJPXFail();
  return result;
}

}  // namespace kw
