#include "engine/render/kwPDFTextFontFace.h"

namespace kw {

TkwPDFTextFontFace kwResolveFontFace(TkwPDFCustomFont& AFont) { return {kwGetFontRegistrationData(AFont)}; }

bool kwGetTextCodes(const TkwPDFTextFontFace& AFace, const std::vector<TkwPDFShownCharacter>& ACharacters,
                    std::vector<uint16_t>& ACodes) {
  return kwGetGlyphCodes(AFace.Data, ACharacters, ACodes);
}

}  // namespace kw
