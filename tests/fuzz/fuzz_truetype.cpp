// TrueType and OpenType files: the table directory and every table read
// (head, hhea, hmtx, maxp, OS/2, post, name, cmap, kern, loca, glyf, CFF),
// widths, metrics, glyph boxes, code mapping, and a subset written again.
#include <array>
#include <map>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwFontFileCMapTable.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 256 * 1024)) return 0;
  kwfuzz::Tolerate([&] {
    TkwFontFile file(TkwBytes(AData, AData + ASize));
    const int glyphs = file.GlyphCount();
    for (int i = 0; i < std::min(glyphs, 256); ++i) file.GetCharacterWidth(i);
    file.GetCharacterWidth(-1);
    file.GetCharacterWidth(glyphs);
    file.GetFontMetrics();
    file.GlyphBoxes();
    std::map<uint16_t, uint16_t> mapping;
    if (TkwFontFileCMapTable* cmap = file.CMapTable()) {
      for (uint32_t code : {0u, 32u, 65u, 0x20ACu, 0xF041u, 0x1F600u}) {
        uint32_t glyph = cmap->MapCode(code);
        if (glyph < 0x10000) mapping[uint16_t(code)] = uint16_t(glyph);
      }
    }
    if (TkwFontFileCMapTable* cmap = file.CMapTable()) {
      std::array<uint16_t, 256> encoding{};
      cmap->PopulateEncoding(encoding);
      cmap->Validate(false, true);
    }
    if (file.IsTrueTypeFont()) file.CreateSubset(mapping);
    file.GetData();
    TkwFontFile::GetCFFData(TkwBytes(AData, AData + ASize));
  });
  return 0;
}
