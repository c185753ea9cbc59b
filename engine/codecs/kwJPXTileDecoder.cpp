#include "engine/codecs/kwJPXTileDecoder.h"

#include <algorithm>

#include "engine/codecs/kwJPXCoefficientBitModel.h"
#include "engine/codecs/kwJPXWavelet.h"
#include "platform/kwTaskPool.h"

namespace kw {
namespace {

struct TBlockJob {
  const TkwJPXSubBand* Band;
  const TkwJPXCodeBlock* Block;
  uint8_t Style;
  TkwJPXTileComponentData* Target;
};

void DecodeBlock(const TBlockJob& AJob, TkwJPXCoefficientBitModel& AModel, std::vector<int32_t>& ABuffer) {
  const TkwJPXCodeBlock& cb = *AJob.Block;
  const TkwJPXSubBand& band = *AJob.Band;
  TkwJPXCodeBlockInput input;
  input.FWidth = int(cb.Width());
  input.FHeight = int(cb.Height());
  input.FOrientation = band.FOrientation;
  input.FStyle = AJob.Style;
  input.FMagnitudeBits = band.FMagnitudeBits;
  input.FZeroBitPlanes = cb.FZeroBitPlanes;
  input.FPassCount = cb.FCodingPassCount;
  input.FData = cb.FEncodedData.data();
  input.FSegments = cb.FSegments.data();
  input.FSegmentCount = int(cb.FSegments.size());
  ABuffer.resize(size_t(input.FWidth) * size_t(input.FHeight));
  AModel.Decode(input, ABuffer.data(), size_t(input.FWidth));

  TkwJPXTileComponentData& target = *AJob.Target;
  const size_t stride = size_t(target.Width());
  const size_t x = size_t(cb.X0 - band.X0 + band.FOffsetX), y = size_t(cb.Y0 - band.Y0 + band.FOffsetY);
  const int32_t* source = ABuffer.data();
  if (target.FReversible) {
    for (int j = 0; j < input.FHeight; ++j, source += input.FWidth) {
      int32_t* row = target.FIntegers.data() + (y + size_t(j)) * stride + x;
      for (int i = 0; i < input.FWidth; ++i) row[i] = source[i] / 2;
    }
  } else {
    const float step = band.FStepSize * 0.5f;
    for (int j = 0; j < input.FHeight; ++j, source += input.FWidth) {
      float* row = target.FFloats.data() + (y + size_t(j)) * stride + x;
      for (int i = 0; i < input.FWidth; ++i) row[i] = float(source[i]) * step;
    }
  }
}

}  // namespace

TkwJPXDecodedTile TkwJPXTileDecoder::Decode(const TkwJPXImage& AImage, int AIndex, int AReduce, bool AParallel) {
  TkwJPXTile tile(AImage, AIndex, AReduce);
  TkwJPXDecodedTile result;
  result.FTruncated = tile.IsTruncated();
  auto& components = tile.Components();
  result.FComponents.resize(components.size());

  int64_t samples = 0;
  std::vector<TBlockJob> jobs;
  for (size_t c = 0; c < components.size(); ++c) {
    const TkwJPXTileComponent& tc = components[c];
    const int top = tc.FCodingStyle.FDecompositionLevelCount - AReduce;
    const TkwJPXResolutionLevel& full = tc.FResolutionLevels[size_t(top)];
    TkwJPXTileComponentData& data = result.FComponents[c];
    static_cast<TkwJPXArea&>(data) = full;
    data.FReversible = tc.FCodingStyle.FUseWaveletTransformation;
    samples += data.Width() * data.Height();
    if (samples > kMaxTileSamples) kwJPXFail();
    for (int r = 0; r <= top; ++r) {
      const TkwJPXResolutionLevel& res = tc.FResolutionLevels[size_t(r)];
      for (int b = 0; b < res.FBandCount; ++b)
        for (const TkwJPXCodeBlock& cb : res.FBands[b].FCodeBlocks)
          if (cb.FCodingPassCount > 0)
            jobs.push_back({&res.FBands[b], &cb, tc.FCodingStyle.FCodeBlockCodingStyle, &data});
    }
  }
  for (TkwJPXTileComponentData& data : result.FComponents) {
    const size_t count = size_t(data.Width()) * size_t(data.Height());
    if (data.FReversible)
      data.FIntegers.assign(count, 0);
    else
      data.FFloats.assign(count, 0.0f);
  }

  // Code-blocks are independent: each writes its own part of its component.
  const int64_t chunk = 16;
  const int64_t chunks = AParallel ? (int64_t(jobs.size()) + chunk - 1) / chunk : (jobs.empty() ? 0 : 1);
  const int64_t perChunk = AParallel ? chunk : int64_t(jobs.size());
  platform::TaskPool::ParallelFor(0, chunks, [&](int64_t AChunk) {
    TkwJPXCoefficientBitModel model;
    std::vector<int32_t> buffer;
    const int64_t end = std::min<int64_t>(int64_t(jobs.size()), (AChunk + 1) * perChunk);
    for (int64_t i = AChunk * perChunk; i < end; ++i) DecodeBlock(jobs[size_t(i)], model, buffer);
  });

  for (size_t c = 0; c < components.size(); ++c) {
    const TkwJPXTileComponent& tc = components[c];
    const int top = tc.FCodingStyle.FDecompositionLevelCount - AReduce;
    std::vector<TkwJPXArea> levels(tc.FResolutionLevels.begin(), tc.FResolutionLevels.begin() + top + 1);
    TkwJPXTileComponentData& data = result.FComponents[c];
    if (data.FReversible)
      TkwJPXDiscreteWaveletTransformation::InverseReversible(data.FIntegers.data(), size_t(data.Width()), levels,
                                                            AParallel);
    else
      TkwJPXDiscreteWaveletTransformation::InverseIrreversible(data.FFloats.data(), size_t(data.Width()), levels,
                                                              AParallel);
  }
  static_cast<TkwJPXArea&>(result) = tile;
  return result;
}

}  // namespace kw
