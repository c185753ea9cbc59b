#pragma once
// Small sfnt fonts built in code for the font-program tests, and access to
// the free fonts the system installs.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwFontDataReader.h"
#include "platform/fonts/kwFontRegistry.h"

namespace kwtest {

inline kw::TkwBytes ReadBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return kw::TkwBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The glyph count FreeType reports for the data, 0 when it refuses them.
inline int FreeTypeGlyphCount(const kw::TkwBytes& AData) {
  static int counter = 0;
  std::string name = "kwFontTest" + std::to_string(++counter);
  auto handle = kw::platform::FontRegistry::RegisterFromMemory(name, AData);
  if (!handle) return 0;
  int glyphs = kw::platform::FontRegistry::Lookup(name)->GlyphCount;
  kw::platform::FontRegistry::Unregister(handle);
  return glyphs;
}

// A closed contour through the points (all on the curve).
inline kw::TkwBytes SimpleGlyph(const std::vector<std::pair<int16_t, int16_t>>& APoints) {
  kw::TkwBytes g;
  int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
  for (auto [x, y] : APoints) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  kw::kwPutU16(g, 1);
  for (int16_t v : {x0, y0, x1, y1}) kw::kwPutU16(g, uint16_t(v));
  kw::kwPutU16(g, uint16_t(APoints.size() - 1));
  kw::kwPutU16(g, 0);
  for (size_t i = 0; i < APoints.size(); ++i) kw::kwPutU8(g, 1);
  int16_t last = 0;
  for (auto [x, y] : APoints) kw::kwPutU16(g, uint16_t(int16_t(x - last))), last = x;
  last = 0;
  for (auto [x, y] : APoints) kw::kwPutU16(g, uint16_t(int16_t(y - last))), last = y;
  return g;
}

// A composite of the glyphs, each moved right by its offset.
inline kw::TkwBytes CompositeGlyph(const std::vector<std::pair<uint16_t, int16_t>>& AParts) {
  kw::TkwBytes g;
  kw::kwPutU16(g, 0xFFFF);
  for (int16_t v : {0, 0, 1100, 700}) kw::kwPutU16(g, uint16_t(v));
  for (size_t i = 0; i < AParts.size(); ++i) {
    kw::kwPutU16(g, 0x0003 | (i + 1 < AParts.size() ? 0x20 : 0));
    kw::kwPutU16(g, AParts[i].first);
    kw::kwPutU16(g, uint16_t(AParts[i].second));
    kw::kwPutU16(g, 0);
  }
  return g;
}

// A TrueType font with the glyphs given (glyph 0 empty), code 'A' + i
// mapped to glyph i + 1, and nine tables.
inline kw::TkwBytes BuildTrueTypeFont(const std::vector<kw::TkwBytes>& AGlyphs) {
  using namespace kw;
  size_t n = AGlyphs.size() + 1;
  TkwBytes glyf, loca;
  kwPutU16(loca, 0);
  for (const auto& g : AGlyphs) {
    kwPutBytes(glyf, g);
    glyf.resize((glyf.size() + 3) & ~size_t(3), 0);
    kwPutU16(loca, uint16_t(glyf.size() / 2));
  }
  loca.insert(loca.begin(), loca.begin(), loca.begin() + 2);  // glyph 0 is empty
  auto head = kwMake<TkwFontFileHeadTable>();
  head->FUnitsPerEm = 1000;
  head->FXMax = 1100;
  head->FYMax = 700;
  head->MarkForWrite();
  auto hhea = kwMake<TkwFontFileHheaTable>();
  hhea->FAscender = 800;
  hhea->FDescender = -200;
  hhea->FLineGap = 100;
  hhea->FNumberOfHMetrics = uint16_t(n);
  hhea->MarkForWrite();
  TkwBytes maxp;
  kwPutU32(maxp, 0x00010000);
  kwPutU16(maxp, uint16_t(n));
  for (uint16_t v : {16, 2, 16, 2, 2, 0, 0, 0, 0, 0, 0, 4, 1}) kwPutU16(maxp, v);
  TkwBytes hmtx;
  for (size_t i = 0; i < n; ++i) kwPutU16(hmtx, 600), kwPutU16(hmtx, 0);
  auto cmap = kwMake<TkwFontFileCMapTable>();
  std::map<uint16_t, uint16_t> pairs;
  for (size_t i = 0; i < AGlyphs.size(); ++i) pairs.emplace(uint16_t('A' + i), uint16_t(i + 1));
  cmap->Add(TkwFontFileCMapSegmentMappingRecord::CreateFromPairs(1, pairs).get());
  auto post = kwMake<TkwFontFilePostTable>();
  post->MarkForWrite();
  auto os2 = kwMake<TkwFontFileOS2Table>();
  os2->FWinAscent = 900;
  os2->FWinDescent = 250;
  os2->FTypoAscender = 750;
  os2->FTypoDescender = -250;
  os2->FTypoLineGap = 50;
  os2->MarkForWrite();
  auto name = TkwFontFileNameTable::Create(cmap.get(), "KwTest");
  TkwFontFileBinaryTable glyfTable("glyf", glyf), locaTable("loca", loca), maxpTable("maxp", maxp),
      hmtxTable("hmtx", hmtx);
  return TkwFontFile::WriteTables(0x00010000, {head.get(), hhea.get(), &maxpTable, &hmtxTable, &locaTable, &glyfTable,
                                               cmap.get(), post.get(), os2.get()});
}


inline std::vector<kw::TkwBytes> StandardTestGlyphs() {
  return {SimpleGlyph({{0, 0}, {250, 700}, {500, 0}}),                  // 1 A
          SimpleGlyph({{0, 0}, {0, 500}, {500, 500}, {500, 0}}),        // 2 B
          CompositeGlyph({{1, 0}, {2, 600}}),                           // 3 C = A + B
          SimpleGlyph({{0, 0}, {100, 700}, {200, 0}}),                  // 4 D
          SimpleGlyph({{0, 0}, {300, 600}, {600, 0}})};                 // 5 E
}

}  // namespace kwtest
