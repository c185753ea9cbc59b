#pragma once
// How the codes of a shown string become what the platform draws: glyph
// indices of the registered program, or Unicode characters for a substitute.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

class TkwPDFCodePointMapping : public TkwPDFReferencedObject {
public:
  // Rewrites ACodePoints in place; true when the result is glyph indices.
  virtual bool UpdateCodePoints(std::u16string& ACodePoints, bool AUseEmbeddedFontEncoding) const = 0;
};

using TkwPDFCodePointMappingRef = TkwPDFRef<TkwPDFCodePointMapping>;

// Simple fonts: 256 glyph indices and/or 256 Unicode values (either may be empty).
class TkwPDFSimpleFontCodePointMapping : public TkwPDFCodePointMapping {
public:
  TkwPDFSimpleFontCodePointMapping(std::vector<int16_t> AGlyphIndicesMapping, std::vector<int16_t> AUnicodeMapping);
  // With a glyph table and AUseEmbeddedFontEncoding every value 0..255
  // becomes its glyph (true); otherwise, with a Unicode table, its
  // character (false). Values outside the tables stay.
  bool UpdateCodePoints(std::u16string& ACodePoints, bool AUseEmbeddedFontEncoding) const override;
  const std::vector<int16_t>& GlyphIndicesMapping() const { return FGlyphIndicesMapping; }
  const std::vector<int16_t>& UnicodeMapping() const { return FUnicodeMapping; }

private:
  std::vector<int16_t> FGlyphIndicesMapping;
  std::vector<int16_t> FUnicodeMapping;
};

// Composite fonts: CIDs through the CIDToGIDMap (CIDs beyond it become 0),
// then through the program's CID-to-glyph map (unmapped values become 0).
class TkwPDFCompositeFontCodePointMapping : public TkwPDFCodePointMapping {
public:
  explicit TkwPDFCompositeFontCodePointMapping(std::vector<uint16_t> ACidToGidMap,
                                               std::unique_ptr<std::map<uint16_t, uint16_t>> AMapping = nullptr);
  bool UpdateCodePoints(std::u16string& ACodePoints, bool AUseEmbeddedFontEncoding) const override;

private:
  std::vector<uint16_t> FCidToGidMap;
  std::unique_ptr<std::map<uint16_t, uint16_t>> FMapping;
};

}  // namespace kw
