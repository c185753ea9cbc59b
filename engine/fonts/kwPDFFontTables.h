#pragma once
// Constant tables generated at build time from resources/fonts: the Adobe
// Glyph List, the ITC Zapf Dingbats names, the five base encodings and the
// glyph widths of the fourteen standard fonts. Every list is sorted by name
// (byte order) so that look-ups can bisect.
#include <cstdint>
#include <span>

namespace kw {

struct TkwGlyphNameEntry {
  const char* Name;
  const char16_t* Text;  // UTF-16, one or more characters
};

struct TkwGlyphWidthEntry {
  const char* Name;
  int32_t Width;
};

enum class TkwBaseEncoding { StandardEncoding, WinAnsiEncoding, MacRomanEncoding, Symbol, ZapfDingbats };

inline constexpr int kwStandardFontCount = 14;

std::span<const TkwGlyphNameEntry> kwAdobeGlyphList();
std::span<const TkwGlyphNameEntry> kwZapfDingbatsGlyphList();
// 256 glyph names by code; nullptr where the encoding has none.
const char* const* kwBaseEncodingTable(TkwBaseEncoding AEncoding);
// Courier, Courier-Bold, Courier-BoldOblique, Courier-Oblique, Helvetica,
// Helvetica-Bold, Helvetica-BoldOblique, Helvetica-Oblique, Times-Roman,
// Times-Bold, Times-BoldItalic, Times-Italic, Symbol, ZapfDingbats.
const char* kwStandardFontName(int AIndex);
std::span<const TkwGlyphWidthEntry> kwStandardFontWidths(int AIndex);

}  // namespace kw
