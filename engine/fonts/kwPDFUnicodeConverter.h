#pragma once
// Unicode text for glyph names: the Adobe Glyph List (with the ITC Zapf
// Dingbats names) and the "uniXXXX" / "uXXXX" forms.
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

class TkwPDFSimpleFontEncoding;

class TkwPDFUnicodeConverter {
public:
  // The character of a simple-font code through its glyph name; the code
  // itself when the name tells nothing.
  static char16_t GetGlyphCode(const TkwPDFSimpleFontEncoding& AEncoding, int32_t ACode);
  // The glyph-list value or the uniXXXX / uXXXX value of a name; false (and
  // 0) when neither applies.
  static bool TryGetGlyphCode(std::string_view AGlyphName, char16_t& AGlyphCode);
  // The full text of a glyph name (glyph-list entries may be several
  // characters, and "uni" names may carry several groups of four digits);
  // empty when unknown.
  static std::u16string GlyphNameToText(std::string_view AGlyphName);
};

}  // namespace kw
