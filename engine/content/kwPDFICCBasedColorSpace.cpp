#include "engine/content/kwPDFICCBasedColorSpace.h"

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFDeviceColorSpace.h"
#include "engine/content/kwPDFFunction.h"

namespace kw {

using U = TkwPDFUtils;

void TkwPDFICCBasedColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) {
  if (AArray->Count() != 2) throw EkwPDFAbortException();
  auto* stream = kwAsStream(kwfn::Resolve(ARepository, AArray->GetElement(1)));
  if (!stream || !stream->Dictionary()) throw EkwPDFAbortException();
  TkwPDFDictionary* D = stream->Dictionary();
  auto* n = kwAsInteger(kwfn::Resolve(ARepository, D->GetValue("N")));
  if (!n || !U::IsIntegerValid(n->Value()) || n->Value() < 1 || n->Value() > kMaxComponents) throw EkwPDFAbortException();
  FComponentCount = n->Value();
  FRanges.assign(static_cast<size_t>(FComponentCount), TkwPDFRange{0, 1});
  if (TkwPDFBase* range = kwfn::Resolve(ARepository, D->GetValue("Range")); kwAsArray(range)) {
    std::vector<double> numbers = kwfn::ReadNumbers(ARepository, range);
    if (numbers.size() != 2 * FRanges.size()) throw EkwPDFAbortException();
    for (const auto& v : numbers)
      if (!U::IsDoubleValid(v)) throw EkwPDFAbortException();
    FRanges = kwfn::ReadRanges(ARepository, range, true);
  }
  if (TkwPDFBase* alternate = D->GetValue("Alternate"))
    FAlternateColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(ARepository, alternate, nullptr, ADepth + 1);
  if (!FAlternateColorSpace) {
    if (FComponentCount == 1)
      FAlternateColorSpace = new TkwPDFGrayDeviceColorSpace();
    else if (FComponentCount == 4)
      FAlternateColorSpace = new TkwPDFCMYKDeviceColorSpace();
    else
      FAlternateColorSpace = new TkwPDFRGBDeviceColorSpace();
  }
  FStream = stream;
  FSourceArray = AArray;
}

TkwBytes TkwPDFICCBasedColorSpace::Data() const { return FStream ? FStream->UncompressData() : TkwBytes(); }

std::vector<double> TkwPDFICCBasedColorSpace::Transform(const std::vector<double>& AComponents) const {
  return FAlternateColorSpace->AlternateTransform(TkwPDFColor(AComponents)).Components();
}

void TkwPDFICCBasedColorSpace::TransformScanline(const uint8_t* S, size_t AWidth, uint8_t* D,
                                                 const TkwPDFRanges* ADecode) const {
  // Images convert through the alternate when it reads the same samples.
  if (FAlternateColorSpace->ComponentCount() == FComponentCount) {
    FAlternateColorSpace->TransformScanline(S, AWidth, D, ADecode);
    return;
  }
  TkwPDFCustomColorSpace::TransformScanline(S, AWidth, D, ADecode);
}

}  // namespace kw
