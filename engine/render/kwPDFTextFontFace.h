#pragma once
// Which drawable font shows the glyphs of a font of a page, and the values
// its shown characters become: the font's registration (its embedded program
// registered once per document, or an installed substitute).
#include <cstdint>
#include <vector>

#include "engine/content/kwPDFTextFont.h"
#include "engine/fonts/kwPDFFontDrawing.h"

namespace kw {

struct TkwPDFTextFontFace {
  TkwPDFFontRegistrationData Data;
  const platform::Font& Font() const { return Data.PlatformFont; }
};

// The face that draws AFont (thread-safe; registered once per document).
TkwPDFTextFontFace kwResolveFontFace(TkwPDFCustomFont& AFont);

// One value per shown character in ACodes: glyph indices of the face's font
// (true) or UTF-16 characters of a substitute (false).
bool kwGetTextCodes(const TkwPDFTextFontFace& AFace, const std::vector<TkwPDFShownCharacter>& ACharacters,
                    std::vector<uint16_t>& ACodes);

}  // namespace kw
