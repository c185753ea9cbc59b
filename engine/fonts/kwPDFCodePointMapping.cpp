/*
 * Rewrites the code units of a shown string in place through lookup tables. Simple fonts use
 * either a glyph-index table or a Unicode table, while composite fonts chain a CID-to-glyph vector
 * with an optional map. The boolean result tells the caller whether the units are now glyph
 * indices.
 */
#include "engine/fonts/kwPDFCodePointMapping.h"

namespace kw {

TkwPDFSimpleFontCodePointMapping::TkwPDFSimpleFontCodePointMapping(std::vector<int16_t> AGlyphIndicesMapping,
                                                                   std::vector<int16_t> AUnicodeMapping)
    : FGlyphIndicesMapping(std::move(AGlyphIndicesMapping)), FUnicodeMapping(std::move(AUnicodeMapping)) {}

bool TkwPDFSimpleFontCodePointMapping::UpdateCodePoints(std::u16string& ACodePoints,
                                                        bool AUseEmbeddedFontEncoding) const {
  auto apply = [&](const std::vector<int16_t>& ATable) {
    // Only units below the table size are rewritten; with a 256-entry table a unit such as 300
    // stays as it was.
    for (char16_t& c : ACodePoints)
      if (c < ATable.size()) c = char16_t(uint16_t(ATable[c]));
  };
  // The glyph table wins only when the caller asks for the embedded encoding. With neither table
  // present the string is left unchanged and false is returned.
  if (!FGlyphIndicesMapping.empty() && AUseEmbeddedFontEncoding) {
    apply(FGlyphIndicesMapping);
    return true;
  }
  if (!FUnicodeMapping.empty()) apply(FUnicodeMapping);
  return false;
}

TkwPDFCompositeFontCodePointMapping::TkwPDFCompositeFontCodePointMapping(
    std::vector<uint16_t> ACidToGidMap, std::unique_ptr<std::map<uint16_t, uint16_t>> AMapping)
    : FCidToGidMap(std::move(ACidToGidMap)), FMapping(std::move(AMapping)) {}

bool TkwPDFCompositeFontCodePointMapping::UpdateCodePoints(std::u16string& ACodePoints, bool) const {
  // The two stages run in order, so the second map is keyed by the values the first stage
  // produced, and a CID past the vector's end reaches it as 0.
  if (!FCidToGidMap.empty())
    for (char16_t& c : ACodePoints) c = c < FCidToGidMap.size() ? char16_t(FCidToGidMap[c]) : u'\0';
  if (FMapping)
    for (char16_t& c : ACodePoints) {
      auto it = FMapping->find(uint16_t(c));
      c = it == FMapping->end() ? u'\0' : char16_t(it->second);
    }
  // Always true: the output of a composite font counts as glyph indices whatever the flag says.
  return true;
}

}  // namespace kw
