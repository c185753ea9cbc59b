#include "engine/content/kwPDFPatternColorSpace.h"

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFDeviceColorSpace.h"

namespace kw {

TkwPDFPatternColorSpace::TkwPDFPatternColorSpace() { FAlternateColorSpace = new TkwPDFRGBDeviceColorSpace(); }

void TkwPDFPatternColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) {
  if (AArray->Count() >= 2) {
    TkwPDFColorSpaceRef underlying =
        TkwPDFColorSpaceFactory::CreateColorSpace(ARepository, AArray->GetElement(1), nullptr, ADepth + 1);
    if (!underlying || dynamic_cast<TkwPDFPatternColorSpace*>(underlying.get())) throw EkwPDFAbortException();
    FAlternateColorSpace = underlying;
  }
  FSourceArray = AArray;
}

}  // namespace kw
