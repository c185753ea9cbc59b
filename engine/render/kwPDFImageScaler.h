#pragma once
// The engine's image scaling: separable, first horizontally then
// vertically; in each direction super-sampling (area averaging) when the
// target is smaller and bilinear up-sampling when it is larger. Weights are
// fixed-point numbers with 22 fraction bits.
#include <deque>
#include <vector>

#include "engine/render/kwPDFImageRowSource.h"

namespace kw {

class TkwPDFImageScaler : public TkwPDFImageRowSource {
public:
  // Wraps ASource (any channel count) and delivers ATargetWidth x ATargetHeight.
  TkwPDFImageScaler(TkwPDFImageRowSourcePtr ASource, int ATargetWidth, int ATargetHeight);
  bool ReadRow(uint8_t* ARow) override;

  // One contribution of a source pixel to a target pixel.
  struct TTap {
    int Index;
    int32_t Weight;  // x 2^22
  };
  // The taps of each target pixel along one direction.
  static std::vector<std::vector<TTap>> ComputeTaps(int ASourceSize, int ATargetSize);

  // Wraps ASource in a scaler unless it already has that size.
  static TkwPDFImageRowSourcePtr Create(TkwPDFImageRowSourcePtr ASource, int ATargetWidth, int ATargetHeight);

private:
  // The horizontally scaled source row AIndex (read on demand, kept while needed).
  const uint8_t* SourceRow(int AIndex);
  // FRaw scaled horizontally into ARow, for AChannels (> 0) or FChannels (0) channels.
  template <int AChannels>
  void ScaleRow(uint8_t* ARow) const;

  TkwPDFImageRowSourcePtr FSource;
  std::vector<std::vector<TTap>> FVertical;
  // The horizontal taps in one array: those of target x are
  // FHorizontalTaps[FHorizontalStart[x] .. FHorizontalStart[x + 1]).
  std::vector<TTap> FHorizontalTaps;
  std::vector<size_t> FHorizontalStart;
  std::vector<uint8_t> FRaw;
  std::deque<std::vector<uint8_t>> FWindow;  // scaled rows FWindowStart, FWindowStart + 1, ...
  std::vector<std::vector<uint8_t>> FSpare;  // rows no longer needed, reused
  int FWindowStart = 0;
  int FSourceRowsRead = 0;
  int FRow = 0;
  std::vector<int64_t> FSums;
  std::vector<int32_t> FRowSums;  // the vertical pass's sums: 255 x 2^22 fits in 31 bits
};

}  // namespace kw
