#pragma once
// Operations over whole font programs that the font dictionaries and the
// registration of fonts with the platform call: the code-to-glyph mapping
// of a simple TrueType font, the repairs a TrueType file gets before it is
// registered, and the OpenType file built around a bare CFF program.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"

namespace kw {

// The values of the font (descriptor and dictionary) an OpenType wrapper needs.
struct TkwOpenTypeFileParameters {
  std::string UniqueName;
  bool HasDescriptor = false;
  std::array<double, 4> FontBBox{};  // descriptor box: left, bottom, right, top
  double Ascent = 0, Descent = 0, ItalicAngle = 0, CapHeight = 0, XHeight = 0;
  double AvgWidth = 0, MaxGlyphWidth = 0;
  uint32_t Flags = 0;     // descriptor flags: 1 fixed pitch, 0x40 italic
  int FontWeight = 400;
  int WidthClass = 4;     // the stretch's position 0-8 (Normal is 4)
  bool ForceBold = false;
};

// Glyphs and Unicode values of the 256 codes of a simple font.
struct TkwSimpleFontMapping {
  TkwGlyphIndexArray Glyphs{};
  std::array<uint16_t, 256> Unicode{};
  bool HasUsableCMap = false;
};

// The Unicode value of a glyph name; false when it has none.
using TkwGlyphNameToUnicode = std::function<bool(const std::string&, uint16_t&)>;

class TkwFontFileHelper {
public:
  static bool IsTrueType(const TkwBytes& AData);
  static bool IsOpenType(const TkwBytes& AData);
  // The code-to-glyph mapping of a simple font over a TrueType program.
  static TkwSimpleFontMapping GetSimpleMapping(TkwFontFile& AFontFile, const TkwGlyphNameArray& AEncoding,
                                               bool ASymbolic, const TkwGlyphNameToUnicode& AUnicodeOf);
  // Raises the Windows ascent and descent to the hhea values and, with a
  // descriptor box, to the box scaled to the units per em.
  static void ValidateOS2Table(TkwFontFile& AFontFile, const std::array<double, 4>* ADescriptorBox);
  // The repairs before registration: a default cmap that maps no
  // character (the face is drawn by glyph index), the unique name, and the
  // metrics tables. Returns the file's bytes.
  static TkwBytes PrepareForRegistration(TkwFontFile& AFontFile, const std::string& AUniqueName, bool ASymbolic,
                                         const std::array<double, 4>* ADescriptorBox);
  // An OpenType file ("OTTO") around a CFF program; throws the engine's
  // format error when the program cannot be parsed.
  static TkwBytes CreateOpenTypeFile(const TkwBytes& ACFFData, const TkwOpenTypeFileParameters& AParameters);
};

}  // namespace kw
