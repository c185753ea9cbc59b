#pragma once
// What the interpreter needs of a font to lay out shown strings.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

// One character of a shown string.
struct TkwPDFShownCharacter {
  uint32_t Code = 0;     // the character code
  std::string Bytes;     // the bytes that encoded it
  double Width = 0;      // glyph-space width (thousandths of text space for most fonts)
  int32_t GlyphIndex = 0;  // the glyph it selects (the code for simple fonts)
  std::u16string Text;     // the Unicode text it stands for (may be empty)
  // Vertical writing: the w1y advance and the position vector (vx, vy) from
  // the glyph's origin to the pen position, in glyph units.
  double VerticalAdvance = 0, OriginX = 0, OriginY = 0;
};

// A shown string laid out: its characters with their widths and advances in
// text space, and the adjustments of TJ between them.
struct TkwPDFStringData {
  std::vector<TkwPDFShownCharacter> Characters;
  std::vector<double> Widths;       // Width × width factor × font size
  std::vector<double> Advances;     // advance of each character (vertically for vertical writing)
  std::vector<double> Adjustments;  // n + 1 values for n characters
  double Shift = 0;                 // the text-space shift before the first character
  // Vertical writing: advances and the shift run along y (negative is
  // downwards), and each glyph's origin lies at Origins[i] from its pen position.
  bool Vertical = false;
  std::vector<TkwPointF> Origins;
};

class IkwPDFTextFont {
public:
  virtual ~IkwPDFTextFont() = default;
  // Splits the bytes into characters by the font's encoding.
  virtual void SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& ACharacters) const = 0;
  // Glyph-space width to text space (0.001 for all but Type 3 fonts).
  virtual double WidthFactor() const { return 0.001; }
  // Vertical writing (WMode 1): glyphs advance downwards.
  virtual bool IsVerticalWriting() const { return false; }
};

}  // namespace kw
