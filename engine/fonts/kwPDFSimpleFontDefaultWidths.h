#pragma once
// The glyph widths of the fourteen standard fonts, selected by font name.
#include <span>
#include <string>
#include <string_view>

#include "engine/fonts/kwPDFFontTables.h"

namespace kw {

class TkwPDFSimpleFontDefaultWidths {
public:
  // The width table for a BaseFont (matched exactly), or an empty span.
  static std::span<const TkwGlyphWidthEntry> WidthsFor(const std::string& ABaseFont);
  // The table of the standard font that stands in for a font of that kind
  // (fixed pitch: Courier; serif: Times; otherwise Helvetica), whose metrics
  // the installed substitutes share.
  static std::span<const TkwGlyphWidthEntry> SubstituteWidthsFor(bool AFixedPitch, bool ASerif, bool ABold,
                                                                 bool AItalic);
  static bool IsStandardFont(const std::string& ABaseFont) { return !WidthsFor(ABaseFont).empty(); }
  // The width of a glyph in a table; -1 when the table has no such glyph.
  static int32_t GlyphWidth(std::span<const TkwGlyphWidthEntry> ATable, std::string_view AGlyphName);
  // The same, and for a name the table lacks, the width of the glyph it is
  // a variant of ("H.sc") or stands for by Unicode ("uni0048", "afii10017"
  // has none); -1 when nothing matches.
  static int32_t GlyphWidthOrEquivalent(std::span<const TkwGlyphWidthEntry> ATable, std::string_view AGlyphName);
  // The Courier names whose fonts get 600 for every code without Widths.
  static bool IsCourier(const std::string& ABaseFont, bool ATrueType);
};

}  // namespace kw
