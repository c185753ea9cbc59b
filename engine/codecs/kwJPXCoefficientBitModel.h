#pragma once
// The block decoder of one code-block (EBCOT tier 1): significance
// propagation, magnitude refinement and cleanup passes over stripes of four
// rows, with the arithmetic decoder or, in bypass segments, raw bits.
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJPXArithmeticDecoder.h"
#include "engine/codecs/kwJPXCodingParameters.h"

namespace kw {

// A code-block's coded data: all codeword segments concatenated.
struct TkwJPXCodeBlockInput {
  int FWidth = 0;
  int FHeight = 0;
  int FOrientation = 0;      // 0 LL, 1 HL, 2 LH, 3 HH
  uint8_t FStyle = 0;        // code-block style flags
  int FMagnitudeBits = 0;    // Mb of the sub-band
  int FZeroBitPlanes = 0;
  int FPassCount = 0;
  const uint8_t* FData = nullptr;
  // Passes and bytes of each codeword segment, in order.
  const std::pair<int, uint32_t>* FSegments = nullptr;
  int FSegmentCount = 0;
};

class TkwJPXCoefficientBitModel {
public:
  // Decodes AInput into AOutput (FWidth × FHeight values, row stride
  // AStride): signed magnitudes with one fractional bit, the half step of the
  // last decoded bit-plane added, so value / 2 is the quantizer index.
  void Decode(const TkwJPXCodeBlockInput& AInput, int32_t* AOutput, size_t AStride);

private:
  void ResetContexts();
  void SignificancePass(int AOne, bool ARaw);
  void RefinementPass(int AHalf, bool ARaw);
  void CleanupPass(int AOne);
  template <typename TVisit>
  inline void ForEachInStripes(TVisit AVisit);
  inline void BecomeSignificant(uint32_t* AFlag, int32_t* AData, int AOne, int ANegative);
  inline int DecodeSign(uint32_t AFlags);

  TkwArithmeticDecoder FDecoder;
  TkwRawBitDecoder FRaw;
  uint8_t FContexts[19];
  const uint8_t* FZeroContexts = nullptr;
  int FWidth = 0, FHeight = 0, FFlagStride = 0;
  bool FCausal = false;
  std::vector<uint32_t> FFlags;
  std::vector<int32_t> FData;
};

}  // namespace kw
