#include "engine/fonts/kwPDFFontRegistrator.h"

#include "engine/fonts/kwFontFileHelper.h"
#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFType3Font.h"

namespace kw {

namespace {

TkwPDFFontRegistrationData SubstituteData(const TkwPDFCustomFont& AFont, const TkwPDFGDIFontSubstitutionHelper& AHelper,
                                          const TkwPDFGDIFontSubstitutionHelper::TkwFontFamilyFilter& AFilter = {}) {
  TkwPDFFontRegistratorParameters p = AHelper.GetSubstituteFontParameters(AFont, AFilter);
  return TkwPDFFontRegistrationData::Create(p.FName, p.FWeight, p.FIsItalic, AFont.PitchAndFamily(), false, nullptr,
                                            false);
}

TkwOpenTypeFileParameters OpenTypeParameters(const TkwPDFCustomFont& AFont) {
  TkwOpenTypeFileParameters p;
  const TkwPDFCustomFontDescriptor& d = *AFont.FontDescriptor();
  p.UniqueName = AFont.UniqueName();
  p.HasDescriptor = d.HasData();
  TkwPDFRectangle box = d.FontBBox();
  p.FontBBox = {box.FLeft, box.FBottom, box.FRight, box.FTop};
  p.Ascent = d.Ascent();
  p.Descent = d.Descent();
  p.ItalicAngle = d.ItalicAngle();
  p.CapHeight = d.CapHeight();
  p.XHeight = d.XHeight();
  p.AvgWidth = AFont.AvgGlyphWidth();
  p.MaxGlyphWidth = AFont.MaxGlyphWidth();
  p.Flags = d.Flags();
  p.FontWeight = int(d.FontWeight());
  p.WidthClass = int(d.FontStretch());
  p.ForceBold = AFont.ForceBold();
  return p;
}

}  // namespace

TkwPDFFontRegistrationData TkwPDFFontRegistrationData::Create(std::string AName, int32_t AWeight, bool AItalic,
                                                              uint8_t APitchAndFamily, bool AUseEmbeddedEncoding,
                                                              std::shared_ptr<TkwPDFFontCustomRegistrator> ARegistrator,
                                                              bool AIsType3Font) {
  TkwPDFFontRegistrationData d;
  d.Name = std::move(AName);
  d.Weight = AWeight;
  d.Italic = AItalic;
  d.PitchAndFamily = APitchAndFamily;
  d.UseEmbeddedEncoding = AUseEmbeddedEncoding;
  d.Registrator = std::move(ARegistrator);
  d.IsType3Font = AIsType3Font;
  return d;
}

TkwPDFFontRegistrationData TkwPDFFontCustomRegistrator::CreateSubstituteFontData() const {
  return SubstituteData(*FFont, *FFontSubstitutionHelper);
}

// ---- in memory ----

TkwPDFFontInMemoryRegistrator::TkwPDFFontInMemoryRegistrator(const TkwPDFCustomFont& AFont,
                                                             const TkwPDFGDIFontSubstitutionHelper& AHelper,
                                                             TkwBytes AFontFileData)
    : TkwPDFFontCustomRegistrator(AFont, AHelper), FFontFileData(std::move(AFontFileData)) {}

TkwPDFFontInMemoryRegistrator::~TkwPDFFontInMemoryRegistrator() { Unregister(); }

std::string TkwPDFFontInMemoryRegistrator::Register() {
  if (FFontHandle) return FFont->UniqueName();
  if (FFontFileData.empty()) return {};
  FFontHandle = platform::FontRegistry::RegisterFromMemory(FFont->UniqueName(), FFontFileData);
  return FFontHandle ? FFont->UniqueName() : std::string();
}

void TkwPDFFontInMemoryRegistrator::Unregister() {
  if (FFontHandle) platform::FontRegistry::Unregister(FFontHandle);
  FFontHandle = 0;
}

TkwPDFFontRegistrationData TkwPDFTrueTypeFontRegistrator::CreateSubstituteFontData() const {
  TkwPDFFontRegistrationData d =
      SubstituteData(*FFont, *FFontSubstitutionHelper, [](const std::string& AFamily) { return AFamily != "symbol"; });
  if (d.Name == "LucidaConsole" || d.Name == "Lucida Console") d.PitchAndFamily = uint8_t((d.PitchAndFamily & ~3) | 1);
  return d;
}

TkwPDFFontRegistrationData TkwPDFOpenTypeFontRegistrator::CreateSubstituteFontData() const {
  return SubstituteData(*FFont, *FFontSubstitutionHelper);
}

// ---- Type 1 ----

TkwPDFType1FontRegistrator::TkwPDFType1FontRegistrator(const TkwPDFCustomFont& AFont,
                                                       const TkwPDFGDIFontSubstitutionHelper& AHelper,
                                                       const TkwType1FontFileData& AFontFile)
    : TkwPDFFontInMemoryRegistrator(AFont, AHelper, AFontFile.IsNull() ? TkwBytes() : kwCreatePfbFile(AFontFile)),
      FFontName(AFont.UniqueName()) {}

TkwPDFFontRegistrationData TkwPDFType1FontRegistrator::CreateSubstituteFontData() const {
  return SubstituteData(*FFont, *FFontSubstitutionHelper);
}

// ---- choosing and registering ----

std::shared_ptr<TkwPDFFontCustomRegistrator> kwCreateFontRegistrator(const TkwPDFGDIFontSubstitutionHelper& AHelper,
                                                                     const TkwPDFCustomFont& AFont,
                                                                     const TkwPDFFontProgramFacade* AFacade) {
  if (!AFacade) return nullptr;
  switch (AFacade->Kind()) {
    case TkwPDFFontProgramKind::TrueType:
      return std::make_shared<TkwPDFTrueTypeFontRegistrator>(
          AFont, AHelper, static_cast<const TkwPDFTrueTypeFontProgramFacade*>(AFacade)->FontFileData());
    case TkwPDFFontProgramKind::Type1:
      return std::make_shared<TkwPDFType1FontRegistrator>(
          AFont, AHelper, static_cast<const TkwPDFType1FontProgramFacade*>(AFacade)->FontFile());
    default:
      break;
  }
  bool trueTypeKind = AFont.GetSubTypeName() == "TrueType" || AFont.FontDescriptor()->Kind() == TkwPDFFontDescriptorKind::CIDType2;
  if (AFacade->Kind() == TkwPDFFontProgramKind::CFF || !trueTypeKind) {
    TkwBytes data;
    if (const auto* cff = dynamic_cast<const TkwPDFCFFFontProgramFacade*>(AFacade); cff && cff->IsParsed())
      data = TkwFontFileHelper::CreateOpenTypeFile(cff->FontFileData(), OpenTypeParameters(AFont));
    return std::make_shared<TkwPDFOpenTypeFontRegistrator>(AFont, AHelper, std::move(data));
  }
  return std::make_shared<TkwPDFTrueTypeFontRegistrator>(AFont, AHelper, TkwBytes());
}

TkwPDFFontRegistrationData kwRegisterFont(const std::shared_ptr<TkwPDFFontCustomRegistrator>& ARegistrator,
                                          const TkwPDFCustomFont& AFont) {
  std::string name = ARegistrator->Register();
  if (!name.empty())
    return TkwPDFFontRegistrationData::Create(name, AFont.Weight(), false, 0, true, ARegistrator, false);
  return ARegistrator->CreateSubstituteFontData();
}

}  // namespace kw
