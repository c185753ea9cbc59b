#include "engine/fonts/kwPDFFontDataStorage.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/kwPDFType3Font.h"
#include "engine/fonts/kwPDFUnicodeConverter.h"
#include "platform/graphics/kwGraphicsError.h"

namespace kw {

namespace {

// At most this many warnings are kept per document.
constexpr size_t kMaxWarnings = 100;

platform::Font PlatformFontFor(const TkwPDFFontRegistrationData& AData) {
  if (AData.IsType3Font) return {};
  // A registered program is drawn as it is; a substitute with the weight
  // and slant it stands in for.
  if (AData.Registrator) return platform::Font::Create(AData.Name);
  return platform::Font::Create(AData.Name, AData.Weight, AData.Italic);
}

// The substitute's glyph for each code of a simple font: by the code's
// glyph name (a symbol font's names reach its glyphs where characters
// cannot), else by the character the facade gives the code.
std::vector<uint16_t> SubstituteGlyphs(const TkwPDFCustomFont& AFont, const TkwPDFFontRegistrationData& AData) {
  const auto* simple = dynamic_cast<const TkwPDFSimpleFont*>(&AFont);
  if (!simple || AData.PlatformFont.IsNull() || !AData.Facade) return {};
  std::vector<std::string> names(256);
  const TkwPDFSimpleFontEncoding* encoding = simple->SimpleEncoding();
  bool useNames = encoding && !(AFont.GetSubTypeName() == "TrueType" && encoding->IsEmpty());
  std::u16string characters(256, u'\0');
  for (int c = 0; c < 256; ++c) {
    characters[c] = char16_t(c);
    if (useNames) names[c] = simple->GetGlyphName(c);
  }
  AData.Facade->UpdateCodePoints(characters, false);
  std::vector<char32_t> chars(characters.begin(), characters.end());
  std::vector<uint16_t> glyphs = AData.PlatformFont.GlyphIndices(names, chars);
  // A variant the substitute lacks ("H.sc", "uni0041.alt") is drawn with the
  // glyph it is a variant of.
  if (glyphs.size() != 256) return glyphs;
  std::vector<std::string> variants(256), baseNames(256);
  std::vector<char32_t> baseChars(256, 0);
  bool any = false;
  for (int c = 0; c < 256; ++c) {
    size_t dot = names[c].find('.');
    if (dot == 0 || dot == std::string::npos) continue;
    variants[c] = names[c];
    baseNames[c] = names[c].substr(0, dot);
    char16_t code = 0;
    if (TkwPDFUnicodeConverter::TryGetGlyphCode(baseNames[c], code)) baseChars[c] = code;
    any = true;
  }
  if (!any) return glyphs;
  std::vector<uint16_t> own = AData.PlatformFont.GlyphIndices(variants, {});
  std::vector<uint16_t> bases = AData.PlatformFont.GlyphIndices(baseNames, baseChars);
  for (size_t c = 0; c < 256 && c < own.size() && c < bases.size(); ++c)
    if (!variants[c].empty() && own[c] == 0 && bases[c] != 0) glyphs[c] = bases[c];
  return glyphs;
}

// For each code of a simple font drawn by a substitute, the horizontal scale
// that narrows the substitute's glyph to the width the font gives the code,
// so that a wide substitute does not run its glyphs into each other. Glyphs
// are only narrowed (a wider width leaves the glyph as it is, spaced out),
// and never below a quarter of their width; empty when no code needs one.
std::vector<double> SubstituteScales(const TkwPDFCustomFont& AFont, const TkwPDFFontRegistrationData& AData) {
  const auto* simple = dynamic_cast<const TkwPDFSimpleFont*>(&AFont);
  if (!simple || AData.SubstituteGlyphs.size() != 256) return {};
  std::vector<double> advances = AData.PlatformFont.GlyphAdvances(AData.SubstituteGlyphs);
  if (advances.size() != 256) return {};
  std::vector<double> scales(256, 1);
  bool any = false;
  for (int c = 0; c < 256; ++c) {
    double width = simple->GetCharacterWidth(c) * simple->WidthFactor();
    double advance = advances[size_t(c)];
    if (!(width > 0) || !(advance > 0) || !std::isfinite(width)) continue;
    double scale = width / advance;
    if (scale < 0.97) {
      scales[size_t(c)] = std::max(scale, 0.25);
      any = true;
    }
  }
  if (!any) scales.clear();
  return scales;
}

}  // namespace

TkwPDFFontDataStorage::TkwPDFFontDataStorage(std::shared_ptr<TkwPDFGDIFontSubstitutionHelper> AHelper)
    : FFontSubstitutionHelper(std::move(AHelper)) {}

TkwPDFFontDataStorage::~TkwPDFFontDataStorage() { Clear(); }

TkwPDFFontDataStorage& TkwPDFFontDataStorage::ForRepository(TkwPDFDocumentRepository& ARepository) {
  return static_cast<TkwPDFFontDataStorage&>(*ARepository.GetService(
      "FontDataStorage", [] { return std::unique_ptr<TkwPDFDocumentService>(new TkwPDFFontDataStorage()); }));
}

TkwPDFFontDataStorage& TkwPDFFontDataStorage::ForFont(const TkwPDFCustomFont& AFont) {
  if (TkwPDFDocumentRepository* repository = AFont.GetRepository()) return ForRepository(*repository);
  static TkwPDFFontDataStorage* detached = new TkwPDFFontDataStorage();  // lives as long as the process
  return *detached;
}

TkwPDFFontRegistrationData TkwPDFFontDataStorage::CreateData(TkwPDFCustomFont& AFont) {
  bool isType3 = dynamic_cast<TkwPDFType3Font*>(&AFont) != nullptr;
  TkwPDFFontRegistrationData data;
  if (isType3) {
    data = TkwPDFFontRegistrationData::Create(AFont.Name(), AFont.Weight(), AFont.Italic(), AFont.PitchAndFamily(),
                                              false, nullptr, true);
    data.IsComposite = false;
    return data;
  }
  const TkwPDFGDIFontSubstitutionHelper& helper = *FFontSubstitutionHelper;
  TkwPDFFontProgramFacadeRef facade;
  std::string problem;
  try {
    facade = kwCreateFontProgramFacade(AFont);
  } catch (const EkwPDFError& e) {
    problem = e.what();
  } catch (const platform::GraphicsError& e) {
    problem = e.what();
  }
  if (!facade) facade = new TkwPDFNonEmbeddedFontProgramFacade(AFont);
  bool embedded = facade->Kind() != TkwPDFFontProgramKind::NonEmbedded;
  std::shared_ptr<TkwPDFFontCustomRegistrator> registrator;
  try {
    registrator = kwCreateFontRegistrator(helper, AFont, facade.get());
  } catch (const EkwPDFError& e) {
    problem = e.what();
  } catch (const platform::GraphicsError& e) {
    problem = e.what();
  }
  if (registrator) {
    data = kwRegisterFont(registrator, AFont);
  } else {
    TkwPDFFontRegistratorParameters p = helper.GetSubstituteFontParameters(AFont);
    data = TkwPDFFontRegistrationData::Create(p.FName, p.FWeight, p.FIsItalic, AFont.PitchAndFamily(), false, nullptr,
                                              false);
  }
  if (!data.Registrator && (embedded || !problem.empty())) {
    ++FFallbackCount;
    const std::string warning = "The embedded program of the font " + AFont.BaseFont() + " cannot be used (" +
                                (problem.empty() ? std::string("refused by the font engine") : problem) +
                                "); it is drawn with " + data.Name + ".";
    if (FWarnings.size() < kMaxWarnings) FWarnings.push_back(warning);
    // The document's list too, where every repair of the file is told.
    if (TkwPDFDocumentRepository* repository = AFont.GetRepository())
      repository->Warnings().Add(warning, TkwPDFUtils::IsIntegerValid(AFont.Number()) ? AFont.Number()
                                                                                      : kwNoObjectNumber);
  }
  data.Facade = std::move(facade);
  data.IsComposite = AFont.GetSubTypeName() == "Type0";
  data.PlatformFont = PlatformFontFor(data);
  if (!data.Registrator) {
    data.SubstituteGlyphs = SubstituteGlyphs(AFont, data);
    data.SubstituteScales = SubstituteScales(AFont, data);
  }
  return data;
}

TkwPDFFontRegistrationData TkwPDFFontDataStorage::Add(TkwPDFCustomFont* AFont) {
  if (!AFont) return {};
  std::lock_guard lock(FLock);
  if (AFont == FLastRegisteredFont) return FLastRegisteredFontData;
  auto known = FDictionary.find(AFont);
  if (known != FDictionary.end()) {
    FLastRegisteredFont = AFont;
    FLastRegisteredFontData = known->second;
    return known->second;
  }
  TkwPDFFontRegistrationData data = CreateData(*AFont);
  if (FQueue.size() > kMaxQueuedFonts) {
    std::deque<TkwPDFCustomFont*> queued = std::move(FQueue);
    for (TkwPDFCustomFont* font : queued) DeleteLocked(font, true);
  }
  FReferences[{AFont->UniqueName(), AFont->Number()}] = AFont;
  FDictionary[AFont] = data;
  FQueue.push_back(AFont);
  AFont->AddListener(this);
  FLastRegisteredFont = AFont;
  FLastRegisteredFontData = data;
  return data;
}

bool TkwPDFFontDataStorage::TryGetValue(int32_t ANumber, TkwPDFCustomFont*& AFont) const {
  std::lock_guard lock(FLock);
  for (const auto& [key, font] : FReferences)
    if (key.second == ANumber) {
      AFont = font;
      return true;
    }
  AFont = nullptr;
  return false;
}

void TkwPDFFontDataStorage::DeleteLocked(TkwPDFCustomFont* AFont, bool ADetach) {
  auto it = FDictionary.find(AFont);
  if (it == FDictionary.end()) return;
  // Ends the registration; copies of the data still draw (the platform
  // font keeps its program).
  if (it->second.Registrator) it->second.Registrator->Unregister();
  FDictionary.erase(it);
  std::erase_if(FReferences, [&](const auto& AEntry) { return AEntry.second == AFont; });
  std::erase(FQueue, AFont);
  if (FLastRegisteredFont == AFont) {
    FLastRegisteredFont = nullptr;
    FLastRegisteredFontData = {};
  }
  if (ADetach) AFont->RemoveListener(this);
}

void TkwPDFFontDataStorage::Delete(TkwPDFCustomFont* AFont) {
  std::lock_guard lock(FLock);
  DeleteLocked(AFont, true);
}

void TkwPDFFontDataStorage::Clear() {
  std::lock_guard lock(FLock);
  std::vector<TkwPDFCustomFont*> fonts;
  for (const auto& [font, data] : FDictionary) fonts.push_back(font);
  for (TkwPDFCustomFont* font : fonts) DeleteLocked(font, true);
  FQueue.clear();
}

void TkwPDFFontDataStorage::SharedObjectDestroyed(TkwPDFObject* AObject) {
  std::lock_guard lock(FLock);
  // The font is going away: its listener list is already detached.
  DeleteLocked(static_cast<TkwPDFCustomFont*>(AObject), false);
}

size_t TkwPDFFontDataStorage::Count() const {
  std::lock_guard lock(FLock);
  return FDictionary.size();
}

size_t TkwPDFFontDataStorage::FallbackCount() const {
  std::lock_guard lock(FLock);
  return FFallbackCount;
}

std::vector<std::string> TkwPDFFontDataStorage::Warnings() const {
  std::lock_guard lock(FLock);
  return FWarnings;
}

}  // namespace kw
