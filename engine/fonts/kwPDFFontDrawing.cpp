#include "engine/fonts/kwPDFFontDrawing.h"

namespace kw {

namespace {

// A single UTF-16 unit standing for a glyph's text; a space (which draws
// nothing) when the text is empty or outside the basic plane.
char16_t CharacterOf(const std::u16string& AText) {
  if (AText.empty() || (AText[0] >= 0xD800 && AText[0] <= 0xDFFF)) return u' ';
  return AText[0];
}

}  // namespace

TkwPDFFontRegistrationData kwGetFontRegistrationData(TkwPDFCustomFont& AFont) {
  return TkwPDFFontDataStorage::ForFont(AFont).Add(&AFont);
}

namespace {

// The codes of a shown string whatever form its glyphs take (decoded glyphs
// or the interpreter's shown characters): ACode gives a glyph's code, AText its text.
template <class TGlyph, class TCode, class TText>
bool GlyphCodes(const TkwPDFFontRegistrationData& AData, const std::vector<TGlyph>& AGlyphs,
                std::vector<uint16_t>& ACodes, TCode ACode, TText AText) {
  ACodes.resize(AGlyphs.size());
  if (AData.IsComposite && !AData.UseEmbeddedEncoding) {
    // CIDs say nothing about a substitute's glyphs: draw the text they stand for.
    for (size_t i = 0; i < AGlyphs.size(); ++i) ACodes[i] = CharacterOf(AText(AGlyphs[i]));
    return false;
  }
  if (!AData.IsComposite && !AData.UseEmbeddedEncoding && AData.SubstituteGlyphs.size() == 256) {
    for (size_t i = 0; i < AGlyphs.size(); ++i)
      ACodes[i] = AData.SubstituteGlyphs[size_t(ACode(AGlyphs[i]) & 0xFF)];
    return true;
  }
  std::u16string values(AGlyphs.size(), u'\0');
  for (size_t i = 0; i < AGlyphs.size(); ++i)
    values[i] = char16_t(AData.IsComposite ? uint16_t(ACode(AGlyphs[i])) : uint16_t(ACode(AGlyphs[i]) & 0xFF));
  bool glyphIndices = AData.Facade && AData.Facade->UpdateCodePoints(values, AData.UseEmbeddedEncoding);
  for (size_t i = 0; i < AGlyphs.size(); ++i) {
    ACodes[i] = uint16_t(values[i]);
    // A glyph name without a character: the text the font's ToUnicode gives.
    if (!glyphIndices && !AData.UseEmbeddedEncoding && ACodes[i] == u' ' && !AText(AGlyphs[i]).empty())
      ACodes[i] = CharacterOf(AText(AGlyphs[i]));
  }
  return glyphIndices;
}

}  // namespace

bool kwGetGlyphCodes(const TkwPDFFontRegistrationData& AData, const std::vector<TkwPDFShownGlyph>& AGlyphs,
                     std::vector<uint16_t>& ACodes) {
  return GlyphCodes(
      AData, AGlyphs, ACodes, [](const TkwPDFShownGlyph& G) { return uint32_t(G.CharCode); },
      [](const TkwPDFShownGlyph& G) -> const std::u16string& { return G.Text; });
}

bool kwGetGlyphCodes(const TkwPDFFontRegistrationData& AData, const std::vector<TkwPDFShownCharacter>& ACharacters,
                     std::vector<uint16_t>& ACodes) {
  return GlyphCodes(
      AData, ACharacters, ACodes, [](const TkwPDFShownCharacter& C) { return C.Code; },
      [](const TkwPDFShownCharacter& C) -> const std::u16string& { return C.Text; });
}

}  // namespace kw
