#pragma once
// What a rendering device needs to draw the strings of a font: the font's
// registration data (with the platform font to draw with) and the values
// its shown codes become.
#include <cstdint>
#include <vector>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFFontDataStorage.h"
#include "engine/fonts/kwPDFFontRegistrator.h"

namespace kw {

// The font's registration data from its document's font data storage:
// registered once per document, safe from several threads, the last font
// asked for answered without a look-up. Never throws for a bad program (a
// substitute is given instead).
TkwPDFFontRegistrationData kwGetFontRegistrationData(TkwPDFCustomFont& AFont);

// The values to draw for the glyphs of a shown string (from
// TkwPDFCustomFont::DecodeString), one per glyph, in ACodes. True: glyph
// indices of AData.PlatformFont; false: UTF-16 characters (a substitute).
bool kwGetGlyphCodes(const TkwPDFFontRegistrationData& AData, const std::vector<TkwPDFShownGlyph>& AGlyphs,
                     std::vector<uint16_t>& ACodes);
// The same for the interpreter's shown characters (no copy into glyphs).
bool kwGetGlyphCodes(const TkwPDFFontRegistrationData& AData, const std::vector<TkwPDFShownCharacter>& ACharacters,
                     std::vector<uint16_t>& ACodes);

}  // namespace kw
