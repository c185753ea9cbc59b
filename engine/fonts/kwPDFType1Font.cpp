#include "engine/fonts/kwPDFType1Font.h"

namespace kw {

void TkwPDFType1Font::ReadDescriptor(TkwPDFDictionary* ADictionary) {
  if (GetDescriptorDictionary(ADictionary)) {
    TkwPDFCustomFont::ReadDescriptor(ADictionary);
    return;
  }
  // A standard font without a descriptor gets the standard one.
  TkwPDFDictionaryRef synthesised = TkwPDFStandardFontDescriptor::CreateDictionary(FBaseFont);
  if (!synthesised) return;
  FFontDescriptor = new TkwPDFCustomFontDescriptor(this, DescriptorKind());
  FFontDescriptor->ReadDescriptor(synthesised.get(), FBaseFont);
  FUseDefaultFontDescriptor = true;
}

}  // namespace kw
