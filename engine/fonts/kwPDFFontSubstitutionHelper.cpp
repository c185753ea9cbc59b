/*
 * Picks an installed family, weight and slant for a font that cannot be registered. Names become
 * table keys in two steps: GetFamily cuts style words, and NormalizeFamily then drops separators
 * and lower-cases the result. TkwFontFamilyInfos maps those keys over the installed families,
 * recording each family's style variants plus aliases whose targets are installed. The helper
 * builds that table once, on first need, from its source. GetSubstituteFontParameters looks the
 * font's name up, prefers a variant matching the font's style words, derives weight and slant, and
 * falls back by descriptor flags or CJK ordering when the chosen name is not installed.
 */
#include "engine/fonts/kwPDFFontSubstitutionHelper.h"

#include <algorithm>
#include <cctype>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFType0Font.h"
#include "platform/fonts/kwInstalledFonts.h"

namespace kw {

namespace {

// Style words, in the order they are looked for.
const char* const kStylePattern[] = {"semibold", "semilight", "demi", "light", "black", "bold", "italic",
                                     "oblique",  "md",        "sb",   "bd",    "it",    "scn",  "mt"};
// Tried in this order against the font's normalised style to pick an installed variant. "demibold"
// can match because NormalizeStyle turns "DemiBold" into "demi" + "bold".
const char* const kAdditionalStylePattern[] = {"semibold", "semilight", "demibold", "demi", "light", "black",
                                               "md",       "bd",        "italic",   "sb",   "scn"};
// Matched as substrings of the normalised style, so "semibold" also counts as bold.
const char* const kBoldWords[] = {"demibold", "demi", "black", "bold", "bd"};
const char* const kItalicWords[] = {"italic", "oblique", "it"};

std::string Lower(std::string AText) {
  // Each char goes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(AText.begin(), AText.end(), AText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return AText;
}

bool MatchesAt(const std::string& ALowerText, size_t APosition, std::string_view AWord) {
  // Compares at most AWord.size() characters, so a word running past the end of the text does not
  // match; callers keep APosition within the text.
  return ALowerText.compare(APosition, AWord.size(), AWord) == 0;
}

bool IsSeparator(char c) { return c == ' ' || c == '-' || c == ','; }

std::string WithoutSeparators(const std::string& AText) {
  std::string out;
  for (char c : AText)
    if (!IsSeparator(c)) out.push_back(c);
  return out;
}

// Substring test: true when any listed word occurs anywhere in AText.
template <size_t N>
bool ContainsAny(const std::string& AText, const char* const (&AWords)[N]) {
  return std::any_of(std::begin(AWords), std::end(AWords),
                     [&](const char* w) { return AText.find(w) != std::string::npos; });
}

// Aliases for names that are not installed under their own name: the
// metric-compatible base-35 families for the standard fonts and their
// common relatives, then a few others. Added only when the target is installed.
const std::pair<const char*, const char*> kAliases[] = {
    {"Courier", "Nimbus Mono PS"},         {"CourierNew", "Nimbus Mono PS"},
    {"CourierNewPS", "Nimbus Mono PS"},    {"CourierNewPSMT", "Nimbus Mono PS"},
    {"Times-Roman", "Nimbus Roman"},       {"Times", "Nimbus Roman"},
    {"TimesNewRoman", "Nimbus Roman"},     {"TimesNewRomanPS", "Nimbus Roman"},
    {"TimesNewRomanPSMT", "Nimbus Roman"}, {"Helvetica", "Nimbus Sans"},
    {"Arial", "Nimbus Sans"},              {"ArialMT", "Nimbus Sans"},
    {"Helvetica-Narrow", "Nimbus Sans Narrow"}, {"ArialNarrow", "Nimbus Sans Narrow"},
    {"Symbol", "Standard Symbols PS"},     {"SymbolMT", "Standard Symbols PS"},
    {"ZapfDingbats", "D050000L"},          {"Dingbats", "D050000L"},
    {"Palatino", "P052"},                  {"Palatino-Roman", "P052"},
    {"PalatinoLinotype", "P052"},          {"BookAntiqua", "P052"},
    {"NewCenturySchlbk", "C059"},          {"CenturySchoolbook", "C059"},
    {"Bookman", "URW Bookman"},            {"BookmanOldStyle", "URW Bookman"},
    {"AvantGarde", "URW Gothic"},          {"ITCAvantGarde", "URW Gothic"},
    {"ZapfChancery", "Z003"},              {"TallPaul", "Gabriola"},
    {"CenturyGothic", "Century Gothic"},   {"GothicText", "MS Gothic"},
    {"Flama", "Tahoma"},                   {"FlamaBook", "Tahoma"},
    {"Calibri", "Carlito"},                {"Cambria", "Caladea"},
};

// Words in CJK font names that say sans serif (gothic, hei) or serif (mincho, song, ming).
const char* const kCJKSansWords[] = {"gothic", "hei", "gulim", "dotum", "kaku", "maru"};
const char* const kCJKSerifWords[] = {"mincho", "ming", "song", "batang", "kai", "fangsong"};

// Families a font goes to by its descriptor when nothing of its name is installed.
const char* const kSansFallback = "Nimbus Sans";
const char* const kSerifFallback = "Nimbus Roman";
const char* const kMonoFallback = "Nimbus Mono PS";

// The CJK family for a character collection, or empty.
std::string CJKFamily(const std::string& AOrdering, bool ASerif) {
  // For example, "Japan1" with ASerif gives "Noto Serif CJK JP"; any ordering not listed gives
  // empty, and the caller then uses a Latin fallback.
  std::string region = AOrdering == "GB1" ? "SC" : AOrdering == "CNS1" ? "TC" : AOrdering == "Japan1" ? "JP"
                       : AOrdering == "Korea1"                          ? "KR"
                                                                        : "";
  if (region.empty()) return {};
  return std::string(ASerif ? "Noto Serif CJK " : "Noto Sans CJK ") + region;
}

}  // namespace

// ---- names ----

std::string TkwFontFamilyInfos::GetFamily(const std::string& AName) {
  // Scans left to right, and at each position skips the first kStylePattern word matching there
  // case-insensitively, otherwise copies the original character. For "Arial,BoldItalic", "bold"
  // and then "italic" are cut, leaving "Arial,"; the trailing comma is trimmed. Words are cut even
  // inside other words, so "Smith" becomes "Smh".
  std::string lower = Lower(AName);
  std::string out;
  for (size_t i = 0; i < AName.size();) {
    bool removed = false;
    for (const char* word : kStylePattern) {
      std::string_view w(word);
      if (MatchesAt(lower, i, w)) {
        i += w.size();
        removed = true;
        break;
      }
    }
    if (!removed) out.push_back(AName[i++]);
  }
  while (!out.empty() && IsSeparator(out.back())) out.pop_back();
  // Separators at the end are trimmed first; commas elsewhere are then removed, while inner spaces
  // and hyphens stay.
  std::erase(out, ',');
  return out;
}

std::string TkwFontFamilyInfos::NormalizeFamily(const std::string& AName) {
  // "Times New Roman" gives "timesnewroman", the same key as the alias "TimesNewRoman", so spaced
  // and unspaced spellings meet.
  return Lower(WithoutSeparators(GetFamily(AName)));
}

// Each pattern word found anywhere is appended once and erased from the text, so a shorter word
// cannot match again inside it. "SemiBold" yields "semibold" only, not "semiboldbold". The result
// follows kStylePattern order, not the name's order.
std::string TkwFontFamilyInfos::NormalizeStyle(const std::string& AName) {
  std::string text = Lower(AName);
  std::string style;
  for (const char* word : kStylePattern) {
    size_t at = text.find(word);
    if (at == std::string::npos) continue;
    style += word;
    text.erase(at, std::string_view(word).size());
  }
  return WithoutSeparators(style);
}

// ---- the family table ----

TkwFontFamilyInfos::TkwFontFamilyInfos(std::vector<std::string> AFamilies) : FFamilies(std::move(AFamilies)) {
  Build();
}

TkwFontFamilyInfos::TkwFontFamilyInfos() : TkwFontFamilyInfos(platform::InstalledFonts::Families()) {}

// The first installed family under a key becomes the info's system name. Every family carrying
// style words is recorded as a variant under its normalised style, and emplace keeps the first
// family for a repeated style.
void TkwFontFamilyInfos::Build() {
  for (const std::string& name : FFamilies) {
    std::string key = NormalizeFamily(name);
    if (key.empty()) continue;
    auto& info = FInfos[key];
    if (!info) info = std::make_unique<TkwFontFamilyInfo>(name);
    std::string style = NormalizeStyle(name);
    if (!style.empty()) info->AdditionalStyles().emplace(style, name);
  }
  for (const auto& [alias, target] : kAliases) {
    std::string key = NormalizeFamily(alias);
    // An alias never replaces a key an installed family already produced, and it is added only
    // when its target is installed, compared case-insensitively.
    if (!FInfos.count(key) && IsInstalled(target)) FInfos[key] = std::make_unique<TkwFontFamilyInfo>(target);
  }
}

const TkwFontFamilyInfo* TkwFontFamilyInfos::Find(const std::string& ANormalizedFamily) const {
  auto it = FInfos.find(ANormalizedFamily);
  return it == FInfos.end() ? nullptr : it->second.get();
}

bool TkwFontFamilyInfos::IsInstalled(const std::string& AFamily) const {
  std::string lower = Lower(AFamily);
  // Case-insensitive exact match, found by a linear scan of the installed list.
  return std::any_of(FFamilies.begin(), FFamilies.end(), [&](const std::string& f) { return Lower(f) == lower; });
}

// ---- the helper ----

TkwPDFGDIFontSubstitutionHelper::TkwPDFGDIFontSubstitutionHelper(std::shared_ptr<const TkwFontFamilyInfos> AInfos)
    : FFontFamilyInfos(std::move(AInfos)) {}

TkwPDFGDIFontSubstitutionHelper::TkwPDFGDIFontSubstitutionHelper(TkwFontFamilyInfosSource ASource)
    : FSource(std::move(ASource)) {}

std::shared_ptr<TkwPDFGDIFontSubstitutionHelper> TkwPDFGDIFontSubstitutionHelper::Default() {
  // Built once on first call (function-local static). Its source postpones listing the installed
  // fonts until FontFamilyInfos is first called.
  static std::shared_ptr<TkwPDFGDIFontSubstitutionHelper> helper = std::make_shared<TkwPDFGDIFontSubstitutionHelper>(
      TkwFontFamilyInfosSource([] { return std::make_shared<const TkwFontFamilyInfos>(); }));
  return helper;
}

const TkwFontFamilyInfos& TkwPDFGDIFontSubstitutionHelper::FontFamilyInfos() const {
  // std::call_once makes the lazy build run once even across threads. Clearing FSource afterwards
  // releases what it captured. With neither table nor source, an empty table results, so Find
  // returns null and IsInstalled is false.
  std::call_once(FOnce, [this] {
    if (!FFontFamilyInfos && FSource) FFontFamilyInfos = FSource();
    if (!FFontFamilyInfos) FFontFamilyInfos = std::make_shared<const TkwFontFamilyInfos>(std::vector<std::string>{});
    FSource = nullptr;
  });
  return *FFontFamilyInfos;
}

TkwPDFFontRegistratorParameters TkwPDFGDIFontSubstitutionHelper::GetSubstituteFontParameters(
    const TkwPDFCustomFont& AFont, const TkwFontFamilyFilter& AFontFamilyFilter) const {
  const TkwPDFCustomFontDescriptor* descriptor = AFont.FontDescriptor();
  std::string key = TkwFontFamilyInfos::NormalizeFamily(AFont.Name());
  std::string style;
  // Style comes from the first of Name, BaseFont and the descriptor's FontName with a non-empty
  // normalised style; the descriptor's name is skipped when there is no descriptor.
  for (const std::string* name : {&AFont.Name(), &AFont.BaseFont(), descriptor ? &descriptor->FontName() : nullptr})
    if (name && !(style = TkwFontFamilyInfos::NormalizeStyle(*name)).empty()) break;

  TkwPDFFontRegistratorParameters out;
  bool resolvedByFamily = false;
  const TkwFontFamilyInfo* info = FontFamilyInfos().Find(key);
  // The filter can veto a found family, and the name then falls back to the font's family part as
  // written.
  if (info && (!AFontFamilyFilter || AFontFamilyFilter(key))) {
    out.FName = info->SystemFontName();
    for (const char* word : kAdditionalStylePattern) {
      if (style.find(word) == std::string::npos) continue;
      auto hit = info->AdditionalStyles().find(word);
      if (hit != info->AdditionalStyles().end()) {
        out.FName = hit->second;
        // Only a matched variant sets this, which stops bold and italic being applied again to a
        // face that already carries them.
        resolvedByFamily = true;
        break;
      }
    }
  } else {
    out.FName = TkwFontFamilyInfos::GetFamily(AFont.Name());
  }

  bool hasDescriptor = descriptor && descriptor->HasData();
  // For example, "Arial,Bold" with "Arial" installed but no bold variant yields "Arial" at weight
  // 700. ForceBold applies only when some style word was found; otherwise the weight is the
  // descriptor's, or 400 without one.
  if ((!resolvedByFamily && ContainsAny(style, kBoldWords)) || (!style.empty() && AFont.ForceBold()))
    out.FWeight = 700;
  else
    out.FWeight = hasDescriptor ? int32_t(descriptor->FontWeight()) : 400;
  out.FIsItalic = !resolvedByFamily && ContainsAny(style, kItalicWords);

  // Nothing of the name is installed: a family of the same kind.
  if (!FontFamilyInfos().IsInstalled(out.FName)) {
    uint32_t flags = hasDescriptor ? descriptor->Flags() : 0;
    bool serif = flags & TkwPDFCustomFontDescriptor::kSerif;
    std::string fallback;
    // For a Type 0 font with system info, CJK name words override the serif flag, and the ordering
    // selects a CJK family.
    if (const auto* type0 = dynamic_cast<const TkwPDFType0Font*>(&AFont); type0 && type0->SystemInfo()) {
      // CJK names say their style better than the flags do.
      std::string lower = Lower(AFont.Name());
      if (ContainsAny(lower, kCJKSansWords))
        serif = false;
      else if (ContainsAny(lower, kCJKSerifWords))
        serif = true;
      fallback = CJKFamily(type0->SystemInfo()->Ordering(), serif);
    }
    // A fixed-pitch flag wins over serif. Without a descriptor, flags are 0, so the sans fallback
    // is used.
    if (fallback.empty() || !FontFamilyInfos().IsInstalled(fallback))
      fallback = (flags & TkwPDFCustomFontDescriptor::kFixedPitch) ? kMonoFallback : serif ? kSerifFallback
                                                                                          : kSansFallback;
    // If even the fallback is not installed, FName keeps the earlier name.
    if (FontFamilyInfos().IsInstalled(fallback)) out.FName = fallback;
    if (hasDescriptor && (descriptor->ItalicAngle() != 0 || (flags & TkwPDFCustomFontDescriptor::kItalic)))
      out.FIsItalic = !resolvedByFamily;
  }
  return out;
}

}  // namespace kw
