#include "engine/content/kwPDFIndexedColorSpace.h"

#include <algorithm>
#include <cmath>

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFFunction.h"

namespace kw {

using U = TkwPDFUtils;

void TkwPDFIndexedColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) {
  if (AArray->Count() < 4) throw EkwPDFAbortException();
  FAlternateColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(ARepository, AArray->GetElement(1), nullptr,
                                                                   ADepth + 1);
  if (!FAlternateColorSpace) throw EkwPDFAbortException();
  auto* hival = kwAsInteger(kwfn::Resolve(ARepository, AArray->GetElement(2)));
  if (!hival) throw EkwPDFAbortException();
  FMaxIndex = std::clamp(hival->Value(), 0, 255);
  TkwPDFBase* lookup = kwfn::Resolve(ARepository, AArray->GetElement(3));
  if (auto* stream = kwAsStream(lookup))
    FLookupTable = stream->UncompressData();
  else if (auto* string = kwAsString(lookup))
    FLookupTable = string->Bytes();
  else if (auto* bytes = dynamic_cast<TkwPDFCustomBytes*>(lookup))
    FLookupTable = bytes->Data();
  const size_t n = static_cast<size_t>(FAlternateColorSpace->ComponentCount());
  // A short table is padded with zeros (black entries), a long one cut.
  FLookupTable.resize(static_cast<size_t>(FMaxIndex + 1) * n, 0);

  FPalette.resize(static_cast<size_t>(FMaxIndex + 1) * 3);
  std::vector<double> components(n);
  for (int i = 0; i <= FMaxIndex; ++i) {
    for (size_t j = 0; j < n; ++j) components[j] = FLookupTable[static_cast<size_t>(i) * n + j] / 255.0;
    TkwPDFARGBColor rgb = FAlternateColorSpace->ToARGB(components);
    FPalette[i * 3] = kwUnitToByte(rgb.FRed);
    FPalette[i * 3 + 1] = kwUnitToByte(rgb.FGreen);
    FPalette[i * 3 + 2] = kwUnitToByte(rgb.FBlue);
  }
  FSourceArray = AArray;
}

TkwPDFBaseRef TkwPDFIndexedColorSpace::WriteToObject(bool AInline) const {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  array->AddName(AInline ? GetShortTypeName() : GetTypeName());
  array->Add(FAlternateColorSpace->WriteToObject(AInline).get());
  array->AddInteger(FMaxIndex);
  array->Add(new TkwPDFSpecialBytes(FLookupTable));
  return array;
}

std::vector<double> TkwPDFIndexedColorSpace::Transform(const std::vector<double>& AComponents) const {
  if (AComponents.size() != 1) return AComponents;
  double c = AComponents[0];
  int index = std::isfinite(c) ? static_cast<int>(std::clamp(std::nearbyint(c), 0.0, double(FMaxIndex))) : 0;
  const size_t n = static_cast<size_t>(FAlternateColorSpace->ComponentCount());
  std::vector<double> base(n);
  for (size_t j = 0; j < n; ++j) base[j] = FLookupTable[static_cast<size_t>(index) * n + j] / 255.0;
  return FAlternateColorSpace->Transform(base);
}

TkwPDFRanges TkwPDFIndexedColorSpace::CreateDefaultDecodeArray(int ABitsPerComponent) const {
  int bits = std::clamp(ABitsPerComponent, 1, 16);
  return {{0, std::ldexp(1.0, bits) - 1}};
}

void TkwPDFIndexedColorSpace::TransformScanline(const uint8_t* S, size_t AWidth, uint8_t* D,
                                                const TkwPDFRanges* ADecode) const {
  const TkwPDFRange* decode = ADecode && ADecode->size() == 1 ? &(*ADecode)[0] : nullptr;
  for (size_t i = 0; i < AWidth; ++i, D += 3) {
    int index = S[i];
    if (decode) index = static_cast<int>(std::nearbyint(decode->FMin + S[i] * (decode->FMax - decode->FMin) / 255.0));
    index = std::clamp(index, 0, FMaxIndex);
    D[0] = FPalette[index * 3];
    D[1] = FPalette[index * 3 + 1];
    D[2] = FPalette[index * 3 + 2];
  }
}

}  // namespace kw
