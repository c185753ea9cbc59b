#pragma once
// Which drawable font shows the glyphs of a font of a page.
#include "platform/fonts/kwFont.h"

namespace kw {

class TkwPDFCustomFont;

// A drawable font, and whether the shown characters' glyph indices (else
// their Unicode text) select its glyphs.
struct TkwPDFTextFontFace {
  platform::Font Font;
  bool UseGlyphIndices = false;
};

// The face that draws AFont: an installed font of the same family, or the
// closest standard substitute by the font's name and flags (serif, fixed
// pitch, bold, italic), drawn from the characters' Unicode text.
TkwPDFTextFontFace kwResolveFontFace(const TkwPDFCustomFont& AFont);

}  // namespace kw
