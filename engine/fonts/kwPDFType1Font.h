#pragma once
// Type 1 font dictionaries (with the standard fonts' synthesised
// descriptors), multiple master fonts and fonts of unknown subtype.
#include "engine/fonts/kwPDFCustomFont.h"

namespace kw {

class TkwPDFType1Font : public TkwPDFSimpleFont {
public:
  using TkwPDFSimpleFont::TkwPDFSimpleFont;
  std::string GetSubTypeName() const override { return "Type1"; }
  // The descriptor was synthesised for a standard font.
  bool UseDefaultFontDescriptor() const { return FUseDefaultFontDescriptor; }

protected:
  TkwPDFFontDescriptorKind DescriptorKind() const override { return TkwPDFFontDescriptorKind::Type1; }
  void ReadDescriptor(TkwPDFDictionary* ADictionary) override;
  bool ShouldWriteFontDescriptor() const override {
    return !FUseDefaultFontDescriptor && TkwPDFSimpleFont::ShouldWriteFontDescriptor();
  }
  bool FUseDefaultFontDescriptor = false;
};

class TkwPDFMMType1Font : public TkwPDFType1Font {
public:
  using TkwPDFType1Font::TkwPDFType1Font;
  std::string GetSubTypeName() const override { return "MMType1"; }
};

// Any other subtype, read as a Type 1 font.
class TkwPDFUnknownFont : public TkwPDFType1Font {
public:
  TkwPDFUnknownFont(TkwPDFObject* AParent, std::string ASubtype) : TkwPDFType1Font(AParent), FSubtype(std::move(ASubtype)) {}
  std::string GetSubTypeName() const override { return FSubtype; }

private:
  std::string FSubtype;
};

}  // namespace kw
