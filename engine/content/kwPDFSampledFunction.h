#pragma once
// Type 0 functions: a table of samples over a grid, interpolated
// multilinearly, and the converters that unpack (and pack) the samples.
#include <cstdint>
#include <memory>

#include "engine/content/kwPDFFunction.h"

namespace kw {

// Unpacks big-endian samples of a fixed bit width from bytes, and packs them back.
class TkwPDFSampledDataCustomConverter {
public:
  TkwPDFSampledDataCustomConverter(int ABitsPerSample, size_t ASampleCount)
      : FBitsPerSample(ABitsPerSample), FSampleCount(ASampleCount) {}
  virtual ~TkwPDFSampledDataCustomConverter() = default;
  // The converter for 1, 2, 4, 8, 16, 24 or 32 bits; nullptr for any other width.
  static std::unique_ptr<TkwPDFSampledDataCustomConverter> Create(int ABitsPerSample, size_t ASampleCount);
  // FSampleCount samples; the caller has checked that AData holds them.
  virtual std::vector<uint32_t> Convert(const TkwBytes& AData) const = 0;
  virtual TkwBytes Convert(const std::vector<uint32_t>& ASamples) const = 0;
  int BitsPerSample() const { return FBitsPerSample; }

protected:
  int FBitsPerSample;
  size_t FSampleCount;
};

class TkwPDFSampledDataSingleByteConverter : public TkwPDFSampledDataCustomConverter {
public:
  using TkwPDFSampledDataCustomConverter::TkwPDFSampledDataCustomConverter;
  std::vector<uint32_t> Convert(const TkwBytes& AData) const override;
  TkwBytes Convert(const std::vector<uint32_t>& ASamples) const override;
};

// 1, 2 and 4 bits from a continuous bit stream, most significant bits first.
class TkwPDFSampledDataLowBitsCountConverter : public TkwPDFSampledDataCustomConverter {
public:
  using TkwPDFSampledDataCustomConverter::TkwPDFSampledDataCustomConverter;
  std::vector<uint32_t> Convert(const TkwBytes& AData) const override;
  // Packing is not supported: raises EkwPDFException.
  TkwBytes Convert(const std::vector<uint32_t>& ASamples) const override;
};

// 16, 24 and 32 bits, most significant byte first.
class TkwPDFSampledDataHighBitsCountConverter : public TkwPDFSampledDataCustomConverter {
public:
  using TkwPDFSampledDataCustomConverter::TkwPDFSampledDataCustomConverter;
  std::vector<uint32_t> Convert(const TkwBytes& AData) const override;
  TkwBytes Convert(const std::vector<uint32_t>& ASamples) const override;
};

class TkwPDFSampledFunction : public TkwPDFCustomFunction {
public:
  // Tables larger than this many samples are refused.
  static constexpr uint64_t kMaxSampleCount = uint64_t(1) << 26;
  // Grids of more inputs than this are refused.
  static constexpr size_t kMaxInputs = 32;

  int Number() const override { return 0; }
  bool IsSame(const TkwPDFCustomFunction* AFunction) const override;
  TkwPDFBaseRef CreateObject() const override;
  int BitsPerSample() const { return FBitsPerSample; }
  const std::vector<int32_t>& Sizes() const { return FSizes; }
  // Empty when the data were too short for the table.
  const std::vector<uint32_t>& Samples() const { return FSamples; }

protected:
  void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const override;
  void ReadOwnKeys(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary, const TkwBytes& AData,
                   int ADepth) override;

private:
  int FBitsPerSample = 8;
  TkwPDFRanges FDecode;
  TkwPDFRanges FEncode;
  int32_t FOrder = kwInvalidValue;
  std::vector<uint32_t> FSamples;
  std::vector<int32_t> FSizes;
  // Sample-index stride of each input (product of the sizes before it).
  std::vector<uint64_t> FStrides;
};

}  // namespace kw
