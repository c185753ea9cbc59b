/*
 * Maps Unicode text to font glyph indexes for text the engine lays out itself. The constructor
 * ranks the cmap subtables once, GlyphIndexLocked asks them in that order and caches every answer,
 * and MapString turns UTF-16 into code points and appends each glyph with its advance and kerning
 * offset to a run from CreateGlyphRun. FLock guards the cache and the font file, so the locked
 * helper must only run with it held.
 */
#include "engine/fonts/kwPDFGlyphMapper.h"

#include <algorithm>

namespace kw {

TkwPDFFullTrustGlyphMapper::TkwPDFFullTrustGlyphMapper(TkwFontFile* AFontFile) : FFontFile(AFontFile) {
  if (!FFontFile) return;
  TkwFontFileHeadTable* head = FFontFile->HeadTable();
  // Factor turns font units into thousandths: 2048 units per em gives 1000/2048 = 0.48828125.
  // Without an hhea table or a positive unitsPerEm, the member default stays.
  if (FFontFile->HheaTable() && head && head->FUnitsPerEm > 0) FFactor = 1000.0 / head->FUnitsPerEm;
  TkwFontFileCMapTable* cmap = FFontFile->CMapTable();
  if (!cmap) return;
  const bool symbolic = FFontFile->OS2Table() && FFontFile->OS2Table()->IsSymbolic();
  for (const TkwFontFileCMapRecordRef& table : cmap->FCMapTables)
    if (table) FCMapTables.push_back(table.get());
  // stable_sort keeps the file's order among equal priorities. The font file's cmap table keeps
  // owning the records.
  std::stable_sort(FCMapTables.begin(), FCMapTables.end(), [&](auto* A, auto* B) {
    return CMapTablePriority(*A, symbolic) < CMapTablePriority(*B, symbolic);
  });
}

int TkwPDFFullTrustGlyphMapper::CMapTablePriority(const TkwFontFileCMapCustomFormatRecord& ATable, bool AIsSymbolic) {
  // Example: a Windows (3,1) format 4 subtable scores 0 in a non-symbolic font, and a (3,0) one
  // scores 10 there but 0 in a symbolic font. A subtable of any format other than 4 adds 1.
  int priority = ATable.FPlatformId == 3 ? 0 : ATable.FPlatformId == 2 ? 100 : 200;
  if (ATable.FEncodingId == 0)
    priority += AIsSymbolic ? 0 : 10;
  else if (ATable.FEncodingId == 1)
    priority += AIsSymbolic ? 10 : 0;
  else
    priority += 20;
  if (ATable.Format() != 4) priority += 1;
  return priority;
}

TkwPDFGlyphRunRef TkwPDFFullTrustGlyphMapper::CreateGlyphRun() const {
  return TkwPDFGlyphRunRef(new TkwPDFCompositeFontGlyphRun());
}

TkwPDFGlyphRunRef TkwPDFEmbeddedGlyphMapper::CreateGlyphRun() const {
  return TkwPDFGlyphRunRef(new TkwPDFCompositeFontGlyphRun2());
}

int32_t TkwPDFFullTrustGlyphMapper::GetGlyphIndex(uint32_t ACharacter) {
  std::lock_guard lock(FLock);
  return GlyphIndexLocked(ACharacter);
}

int32_t TkwPDFFullTrustGlyphMapper::GlyphIndexLocked(uint32_t ACharacter) {
  auto cached = FMappedGlyphsCache.find(ACharacter);
  // Misses are cached as 0 as well, so a character absent from every subtable is searched for only
  // once.
  if (cached != FMappedGlyphsCache.end()) return cached->second;
  int32_t glyph = 0;
  for (TkwFontFileCMapCustomFormatRecord* table : FCMapTables) {
    uint32_t found = table->MapCode(ACharacter);
    // A Windows symbol subtable lists its byte codes in the private area at
    // U+F000; the character's byte value is found there.
    if (found == 0 && table->FPlatformId == 3 && table->FEncodingId == 0 && ACharacter < 0x100)
      found = table->MapCode(0xF000 + ACharacter);
    if (found != 0 && found <= 0xFFFF) {
      glyph = int32_t(found);
      break;
    }
  }
  FMappedGlyphsCache.emplace(ACharacter, glyph);
  return glyph;
}

TkwPDFGlyphMappingResult TkwPDFFullTrustGlyphMapper::MapString(const std::u16string& AStr,
                                                              TkwPDFGlyphMappingFlags AFlags) {
  // Characters first: a surrogate pair is one character.
  struct TCharacter {
    uint32_t Code;
    std::u16string Text;
  };
  std::vector<TCharacter> characters;
  characters.reserve(AStr.size());
  for (size_t i = 0; i < AStr.size(); ++i) {
    char16_t unit = AStr[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < AStr.size() && AStr[i + 1] >= 0xDC00 && AStr[i + 1] < 0xE000) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate
      // stays a character of its own.
      uint32_t code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(AStr[i + 1]) - 0xDC00);
      characters.push_back({code, AStr.substr(i, 2)});
      ++i;
    } else {
      characters.push_back({unit, std::u16string(1, unit)});
    }
  }
  if (AFlags & uint32_t(TkwPDFGlyphMappingFlag::mfDirectionRightToLeft))
    std::reverse(characters.begin(), characters.end());

  TkwPDFGlyphMappingResult result;
  result.FGlyphRun = CreateGlyphRun();
  // The run is made before locking. The loop calls GlyphIndexLocked, not GetGlyphIndex, because
  // FLock is a plain std::mutex and locking it again here would deadlock.
  std::lock_guard lock(FLock);
  TkwFontFileKernTable* kern = FFontFile ? FFontFile->KernTable() : nullptr;
  const bool useKerning = (AFlags & uint32_t(TkwPDFGlyphMappingFlag::mfUseKerning)) && kern;
  int32_t previous = -1;
  for (const TCharacter& c : characters) {
    int32_t glyph = GlyphIndexLocked(c.Code);
    double offset = 0;
    // A kern value of -50 units at Factor 0.5 gives offset 25, so the glyph's Advance() shrinks by
    // 25.
    if (useKerning && previous >= 0) offset = -kern->GetKerning(uint16_t(previous), uint16_t(glyph)) * FFactor;
    double width = FFontFile ? FFontFile->GetCharacterWidth(glyph) : 0;
    result.FGlyphRun->Append(TkwPDFGlyph(glyph, width, offset));
    // emplace keeps the first text seen for each glyph, so all unmapped characters share glyph 0
    // and its first text.
    result.FMapping.emplace(glyph, c.Text);
    previous = glyph;
  }
  return result;
}

}  // namespace kw
