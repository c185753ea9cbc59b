#pragma once
// ICCBased: the profile is kept for writing but not interpreted; colours
// convert through the alternate space.
#include "engine/content/kwPDFColorSpace.h"

namespace kw {

class TkwPDFICCBasedColorSpace : public TkwPDFCustomColorSpace {
public:
  // Profiles claiming more components than this are refused.
  static constexpr int kMaxComponents = 32;

  std::string GetTypeName() const override { return "ICCBased"; }
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 2; }
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;
  TkwPDFRanges CreateDefaultDecodeArray(int /*ABitsPerComponent*/) const override { return FRanges; }
  void TransformScanline(const uint8_t* ASource, size_t AWidth, uint8_t* ARGB,
                         const TkwPDFRanges* ADecode = nullptr) const override;
  // The decoded profile bytes.
  TkwBytes Data() const;
  const TkwPDFRanges& Ranges() const { return FRanges; }

private:
  TkwPDFRef<TkwPDFStream> FStream;
  TkwPDFRanges FRanges;
};

}  // namespace kw
