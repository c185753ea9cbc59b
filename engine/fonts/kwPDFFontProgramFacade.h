#pragma once
// Font program facades: the embedded program of a font, repaired or
// converted into a file the platform accepts, with the mapping that turns
// the font's codes into glyph indices of that file (or into Unicode
// characters for a substitute).
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "engine/base/kwPDFGeometry.h"
#include "engine/fonts/kwPDFCodePointMapping.h"
#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"

namespace kw {

class TkwPDFCustomFont;
class TkwPDFSimpleFontEncoding;

enum class TkwPDFFontCharset { fcBasic };
enum class TkwPDFFontProgramKind { TrueType, CFF, Type1, NonEmbedded };

class TkwPDFFontProgramFacade : public TkwPDFReferencedObject {
public:
  static constexpr double kUnknownMetric = -2147483647;

  virtual TkwPDFFontProgramKind Kind() const = 0;
  double Bottom() const { return FBottom; }
  double Top() const { return FTop; }
  const TkwPDFRectangle& FontBBox() const { return FFontBBox; }
  TkwPDFFontCharset Charset() const { return FCharset; }
  TkwPDFCodePointMapping* Mapping() const { return FMapping.get(); }
  // Rewrites the codes (simple fonts) or CIDs (composite fonts) of a string;
  // true when they became glyph indices, false without a mapping.
  bool UpdateCodePoints(std::u16string& ACodePoints, bool AUseEmbeddedFontEncoding) const {
    return FMapping && FMapping->UpdateCodePoints(ACodePoints, AUseEmbeddedFontEncoding);
  }
  // Per code 0-255 the character of its glyph name, 32 when the name has
  // none; the code itself without an encoding.
  static std::vector<int16_t> GetUnicodeMapping(const TkwPDFSimpleFontEncoding* AEncoding);

protected:
  double FBottom = kUnknownMetric, FTop = kUnknownMetric;
  TkwPDFFontCharset FCharset = TkwPDFFontCharset::fcBasic;
  TkwPDFRectangle FFontBBox;
  TkwPDFCodePointMappingRef FMapping;
};

using TkwPDFFontProgramFacadeRef = TkwPDFRef<TkwPDFFontProgramFacade>;

// An embedded TrueType or OpenType (TrueType outlines) program, repaired:
// a cmap that maps no character, the font's unique name, sound metrics.
class TkwPDFTrueTypeFontProgramFacade : public TkwPDFFontProgramFacade {
public:
  // Throws the engine's format error when the bytes are not a font file.
  TkwPDFTrueTypeFontProgramFacade(const TkwPDFCustomFont& AFont, const TkwBytes& AData);
  TkwPDFFontProgramKind Kind() const override { return TkwPDFFontProgramKind::TrueType; }
  const TkwBytes& FontFileData() const { return FFontFileData; }

private:
  TkwBytes FFontFileData;
};

// A bare CFF program (name-keyed or CID-keyed), rewritten when it parses.
class TkwPDFCFFFontProgramFacade : public TkwPDFFontProgramFacade {
public:
  TkwPDFCFFFontProgramFacade(const TkwPDFCustomFont& AFont, const TkwBytes& AData);
  TkwPDFFontProgramKind Kind() const override { return TkwPDFFontProgramKind::CFF; }
  const TkwBytes& FontFileData() const { return FFontFileData; }
  const TkwBytes& OriginalFontData() const { return FOriginalFontData; }
  bool IsParsed() const { return FParsed; }
  // String id (CID) to glyph index.
  const std::map<uint16_t, uint16_t>& CharsetMapping() const { return FCharsetMap; }
  size_t GlyphCount() const { return FCharsetMap.size() + 1; }

private:
  TkwBytes FFontFileData, FOriginalFontData;
  std::map<uint16_t, uint16_t> FCharsetMap;
  bool FParsed = false;
};

// A Type 1 program with its clear-text part written again.
class TkwPDFType1FontProgramFacade : public TkwPDFFontProgramFacade {
public:
  explicit TkwPDFType1FontProgramFacade(const TkwPDFCustomFont& AFont);
  TkwPDFFontProgramKind Kind() const override { return TkwPDFFontProgramKind::Type1; }
  const TkwType1FontFileData& FontFile() const { return FFontFile; }
  bool IsParsed() const { return FParsed; }

private:
  TkwType1FontFileData FFontFile;
  bool FParsed = false;
};

// A font without a usable program: codes become characters of a substitute.
class TkwPDFNonEmbeddedFontProgramFacade : public TkwPDFFontProgramFacade {
public:
  explicit TkwPDFNonEmbeddedFontProgramFacade(const TkwPDFCustomFont& AFont);
  TkwPDFFontProgramKind Kind() const override { return TkwPDFFontProgramKind::NonEmbedded; }
};

// The facade a font's kind and embedded program call for; nullptr for
// Type 3 fonts. Raises what building the facade raises.
TkwPDFFontProgramFacadeRef kwCreateFontProgramFacade(const TkwPDFCustomFont& AFont);

}  // namespace kw
