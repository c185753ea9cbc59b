#pragma once
// A font to draw text with: a face registered in the private font registry
// (looked up by face name first), or an installed family with a weight and
// slant. Bold and italic that the face lacks are synthesised when drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw::platform {

class Font {
public:
  struct Impl;

  Font();  // a null font
  // AWeight: 100..900 (400 regular, 700 bold). A registered face of that name
  // is used as it is (bold above 600 is synthesised when the program is not
  // bold); otherwise fontconfig picks the installed face. Null only when no
  // font at all can be found.
  static Font Create(std::string_view AFaceName, int AWeight = 400, bool AItalic = false);

  bool IsNull() const { return !FImpl; }
  std::string FaceName() const;    // as asked for
  std::string FamilyName() const;  // the family inside the program used
  bool IsRegistered() const;       // from the private registry
  bool SyntheticBold() const;
  bool SyntheticItalic() const;
  int GlyphCount() const;
  // Glyph indices of the face: for each i the glyph named ANames[i], else
  // the glyph of the character AChars[i] (Unicode), else 0. Empty when the
  // face cannot be read.
  std::vector<uint16_t> GlyphIndices(const std::vector<std::string>& ANames, const std::vector<char32_t>& AChars) const;

  // The advance widths of glyphs of the face, in ems (0 for a glyph the face
  // lacks). Empty when the face cannot be read.
  std::vector<double> GlyphAdvances(const std::vector<uint16_t>& AGlyphs) const;
  const Impl& GetImpl() const { return *FImpl; }

private:
  std::shared_ptr<const Impl> FImpl;
};

}  // namespace kw::platform
