#pragma once
// Pattern: colours that carry a pattern; uncoloured patterns take their
// components in the underlying space.
#include "engine/content/kwPDFColorSpace.h"

namespace kw {

class TkwPDFPatternColorSpace : public TkwPDFCustomColorSpace {
public:
  TkwPDFPatternColorSpace();
  std::string GetTypeName() const override { return "Pattern"; }
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 1 || ACount == 2; }
  int GetComponentCount() const override { return FAlternateColorSpace->ComponentCount(); }
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  std::vector<double> Transform(const std::vector<double>& AComponents) const override {
    return FAlternateColorSpace->Transform(AComponents);
  }
  TkwPDFCustomColorSpace* UnderlyingColorSpace() const { return FAlternateColorSpace.get(); }
};

}  // namespace kw
