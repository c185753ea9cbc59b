#pragma once
// What the interpreter needs of a font to lay out shown strings.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

// One character of a shown string.
struct TkwPDFShownCharacter {
  uint32_t Code = 0;     // the character code
  std::string Bytes;     // the bytes that encoded it
  double Width = 0;      // glyph-space width (thousandths of text space for most fonts)
  int32_t GlyphIndex = 0;  // the glyph it selects (the code for simple fonts)
  std::u16string Text;     // the Unicode text it stands for (may be empty)
};

// A shown string laid out: its characters with their widths and advances in
// text space, and the adjustments of TJ between them.
struct TkwPDFStringData {
  std::vector<TkwPDFShownCharacter> Characters;
  std::vector<double> Widths;       // Width × width factor × font size
  std::vector<double> Advances;     // horizontal advance of each character
  std::vector<double> Adjustments;  // n + 1 values for n characters
  double Shift = 0;                 // the text-space shift before the first character
};

class IkwPDFTextFont {
public:
  virtual ~IkwPDFTextFont() = default;
  // Splits the bytes into characters by the font's encoding.
  virtual void SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& ACharacters) const = 0;
  // Glyph-space width to text space (0.001 for all but Type 3 fonts).
  virtual double WidthFactor() const { return 0.001; }
};

}  // namespace kw
