/*
 * Maps a BaseFont name, or a font's fixed-pitch, serif, bold and italic traits, to the index of
 * one of the fourteen standard width tables, and looks glyph names up in such a table. GlyphWidth
 * binary-searches a table sorted by name. GlyphWidthOrEquivalent falls back first to the name
 * without its suffix, then to any entry for the same character. IsCourier picks the names that get
 * a fixed width.
 */
#include "engine/fonts/kwPDFSimpleFontDefaultWidths.h"

#include <algorithm>
#include <map>

#include "engine/fonts/kwPDFUnicodeConverter.h"

namespace kw {

std::span<const TkwGlyphWidthEntry> TkwPDFSimpleFontDefaultWidths::WidthsFor(const std::string& ABaseFont) {
  // Built once, on the first call; C++ guarantees a function-local static is initialised only
  // once, even under concurrent calls. Names match exactly, case and punctuation included, so
  // "Arial Bold" finds nothing.
  static const std::map<std::string, int> kNames = [] {
    std::map<std::string, int> m;
    auto add = [&m](int AIndex, std::initializer_list<const char*> ANames) {
      for (const char* n : ANames) m[n] = AIndex;
    };
    // Indexes as in kwStandardFontName.
    add(4, {"Helvetica", "Helvetica-Oblique", "Helvetica-Compressed", "Arial", "ArialMT"});
    add(5, {"Helvetica-Bold", "Helvetica,Bold", "Helvetica-BoldOblique", "Arial,Bold", "Arial-Bold", "Arial-BoldMT"});
    add(6, {"Helvetica,BoldItalic", "Helvetica-BoldItalic", "Arial,BoldItalic", "Arial-BoldItalic", "Arial-BoldItalicMT"});
    add(7, {"Helvetica,Italic", "Helvetica-Italic", "Arial,Italic", "Arial-Italic", "Arial-ItalicMT"});
    add(0, {"Courier", "CourierPSMT", "CourierNew", "CourierNewPSMT"});
    add(1, {"Courier,Bold", "Courier-Bold", "CourierPS-BoldMT", "CourierNew,Bold", "CourierNew-Bold",
            "CourierNewPS-BoldMT"});
    add(2, {"Courier,BoldItalic", "Courier-BoldItalic", "Courier-BoldOblique", "CourierPS-BoldItalicMT",
            "CourierNew,BoldItalic", "CourierNew-BoldItalic", "CourierNewPS-BoldItalicMT"});
    add(3, {"Courier,Italic", "Courier-Italic", "Courier-Oblique", "CourierPS-ItalicMT", "CourierNew,Italic",
            "CourierNew-Italic", "CourierNewPS-ItalicMT"});
    add(8, {"Times-Roman", "TimesNewRoman", "TimesNewRomanPS", "TimesNewRomanPSMT"});
    add(9, {"Times-Bold", "TimesNewRoman,Bold", "TimesNewRoman-Bold", "TimesNewRomanPS-Bold", "TimesNewRomanPS-BoldMT",
            "TimesNewRomanPSMT,Bold"});
    add(10, {"Times-BoldItalic", "TimesNewRoman,BoldItalic", "TimesNewRoman-BoldItalic", "TimesNewRomanPS-BoldItalic",
             "TimesNewRomanPS-BoldItalicMT", "TimesNewRomanPSMT,BoldItalic"});
    add(11, {"Times-Italic", "TimesNewRoman,Italic", "TimesNewRoman-Italic", "TimesNewRomanPS-Italic",
             "TimesNewRomanPS-ItalicMT", "TimesNewRomanPSMT,Italic"});
    add(12, {"Symbol", "Symbol,Bold", "Symbol,BoldItalic", "Symbol,Italic"});
    add(13, {"ZapfDingbats"});
    return m;
  }();
  auto it = kNames.find(ABaseFont);
  return it != kNames.end() ? kwStandardFontWidths(it->second) : std::span<const TkwGlyphWidthEntry>();
}

std::span<const TkwGlyphWidthEntry> TkwPDFSimpleFontDefaultWidths::SubstituteWidthsFor(bool AFixedPitch, bool ASerif,
                                                                                       bool ABold, bool AItalic) {
  // Indexes as in kwStandardFontName: regular, bold, bold italic, italic of
  // Courier (0), Helvetica (4) and Times (8).
  int family = AFixedPitch ? 0 : ASerif ? 8 : 4;
  // Example: serif, bold and not italic gives 8 + 1 = 9, the same index that WidthsFor gives
  // "Times-Bold".
  int style = ABold ? (AItalic ? 2 : 1) : (AItalic ? 3 : 0);
  return kwStandardFontWidths(family + style);
}

int32_t TkwPDFSimpleFontDefaultWidths::GlyphWidth(std::span<const TkwGlyphWidthEntry> ATable,
                                                  std::string_view AGlyphName) {
  // lower_bound needs ATable sorted in byte-wise name order. The entry it finds is then checked
  // for an exact match.
  auto it = std::lower_bound(ATable.begin(), ATable.end(), AGlyphName,
                             [](const TkwGlyphWidthEntry& E, std::string_view K) { return std::string_view(E.Name) < K; });
  return it != ATable.end() && std::string_view(it->Name) == AGlyphName ? it->Width : -1;
}

int32_t TkwPDFSimpleFontDefaultWidths::GlyphWidthOrEquivalent(std::span<const TkwGlyphWidthEntry> ATable,
                                                              std::string_view AGlyphName) {
  int32_t width = GlyphWidth(ATable, AGlyphName);
  // Empty names and .notdef return the -1 of the failed lookup, with no fallbacks.
  if (width >= 0 || AGlyphName.empty() || AGlyphName == ".notdef") return width;
  // A variant: the name before its suffix.
  std::string_view base = AGlyphName.substr(0, AGlyphName.find('.'));
  if (!base.empty() && base.size() < AGlyphName.size() && (width = GlyphWidth(ATable, base)) >= 0) return width;
  // The glyph of the same character.
  char16_t code = 0;
  if (base.empty() || !TkwPDFUnicodeConverter::TryGetGlyphCode(base, code) || code == 0) return -1;
  // A linear scan that converts every entry's name; the first entry whose character matches
  // supplies the width.
  for (const TkwGlyphWidthEntry& entry : ATable) {
    char16_t other = 0;
    if (TkwPDFUnicodeConverter::TryGetGlyphCode(entry.Name, other) && other == code) return entry.Width;
  }
  return -1;
}

bool TkwPDFSimpleFontDefaultWidths::IsCourier(const std::string& ABaseFont, bool ATrueType) {
  static const char* const kNew[] = {"CourierNew", "CourierNew,Bold", "CourierNew,Italic", "CourierNew,BoldItalic"};
  static const char* const kType1[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
  for (const char* n : kNew)
    if (ABaseFont == n) return true;
  // The Type1 names count only when the font is not TrueType: "Courier-Bold" as TrueType gives
  // false, while "CourierNew,Bold" gives true either way.
  if (!ATrueType)
    for (const char* n : kType1)
      if (ABaseFont == n) return true;
  return false;
}

}  // namespace kw
