#include "engine/render/kwPDFTextFontFace.h"

namespace kw {

TkwPDFTextFontFace kwResolveFontFace(TkwPDFCustomFont& AFont) { return {kwGetFontRegistrationData(AFont)}; }

bool kwGetTextCodes(const TkwPDFTextFontFace& AFace, const std::vector<TkwPDFShownCharacter>& ACharacters,
                    std::vector<uint16_t>& ACodes) {
  std::vector<TkwPDFShownGlyph> glyphs(ACharacters.size());
  for (size_t i = 0; i < ACharacters.size(); ++i) {
    const TkwPDFShownCharacter& c = ACharacters[i];
    glyphs[i].Code.assign(c.Bytes.begin(), c.Bytes.end());
    glyphs[i].CharCode = int32_t(c.Code);
    glyphs[i].GlyphIndex = c.GlyphIndex;
    glyphs[i].Width = c.Width;
    glyphs[i].Text = c.Text;
  }
  return kwGetGlyphCodes(AFace.Data, glyphs, ACodes);
}

}  // namespace kw
