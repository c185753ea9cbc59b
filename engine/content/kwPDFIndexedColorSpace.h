#pragma once
// Indexed: a palette of up to 256 colours of a base space.
#include "engine/content/kwPDFColorSpace.h"

namespace kw {

class TkwPDFIndexedColorSpace : public TkwPDFCustomColorSpace {
public:
  TkwPDFIndexedColorSpace() : TkwPDFCustomColorSpace(1) {}
  std::string GetTypeName() const override { return "Indexed"; }
  std::string GetShortTypeName() const override { return "I"; }
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 4; }
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  TkwPDFBaseRef WriteToObject(bool AInline) const override;
  // One component: the palette entry at the rounded index (clamped into
  // the table) in the base space's output; other counts unchanged.
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;
  // [0, 2^bits − 1].
  TkwPDFRanges CreateDefaultDecodeArray(int ABitsPerComponent) const override;
  void TransformScanline(const uint8_t* ASource, size_t AWidth, uint8_t* ARGB,
                         const TkwPDFRanges* ADecode = nullptr) const override;

  TkwPDFCustomColorSpace* BaseColorSpace() const { return FAlternateColorSpace.get(); }
  int MaxIndex() const { return FMaxIndex; }
  const TkwBytes& LookupTable() const { return FLookupTable; }

private:
  TkwBytes FLookupTable;
  int FMaxIndex = 0;
  // RGB bytes of every palette entry, made when the space is read.
  TkwBytes FPalette;
};

}  // namespace kw
