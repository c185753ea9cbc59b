#pragma once
// Glyph mappers: Unicode text to the glyphs of a TrueType/OpenType program,
// with advances and kerning, for text the engine writes itself (form field
// values, appearance text).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwPDFGlyphRun.h"

namespace kw {

enum class TkwPDFGlyphMappingFlag : uint32_t {
  mfNone = 0,
  mfUseKerning = 1,
  mfDirectionRightToLeft = 2,
};
using TkwPDFGlyphMappingFlags = uint32_t;
constexpr TkwPDFGlyphMappingFlags operator|(TkwPDFGlyphMappingFlag A, TkwPDFGlyphMappingFlag B) {
  return uint32_t(A) | uint32_t(B);
}

// A mapped string: its glyphs and, per glyph index, the text it stands for
// (the first text seen for that glyph).
struct TkwPDFGlyphMappingResult {
  TkwPDFGlyphRunRef FGlyphRun;
  std::map<int32_t, std::u16string> FMapping;
};

class TkwPDFGlyphMapper {
public:
  virtual ~TkwPDFGlyphMapper() = default;
  // An empty run of the kind this mapper makes.
  virtual TkwPDFGlyphRunRef CreateGlyphRun() const = 0;
  // The glyph of a character (a Unicode code point), 0 when the font has none.
  virtual int32_t GetGlyphIndex(uint32_t ACharacter) = 0;
  virtual TkwPDFGlyphMappingResult MapString(const std::u16string& AStr, TkwPDFGlyphMappingFlags AFlags) = 0;
};

// Maps through the cmap subtables, advance widths and kern table of a parsed
// font file. Safe to share between threads.
class TkwPDFFullTrustGlyphMapper : public TkwPDFGlyphMapper {
public:
  // AFontFile is not owned and must outlive the mapper.
  explicit TkwPDFFullTrustGlyphMapper(TkwFontFile* AFontFile);

  TkwPDFGlyphRunRef CreateGlyphRun() const override;
  int32_t GetGlyphIndex(uint32_t ACharacter) override;
  // Each character (a UTF-16 unit, or a surrogate pair) becomes one glyph.
  // With mfUseKerning glyph i gets the offset -kern(glyph i-1, glyph i) x
  // Factor(); with mfDirectionRightToLeft the glyphs come in reverse
  // (visual) order and are kerned in that order.
  TkwPDFGlyphMappingResult MapString(const std::u16string& AStr, TkwPDFGlyphMappingFlags AFlags) override;

  // Font units to thousandths of text space.
  double Factor() const { return FFactor; }
  // The cmap subtables in the order they are asked.
  const std::vector<TkwFontFileCMapCustomFormatRecord*>& CMapTables() const { return FCMapTables; }
  // The order of a subtable: lower is asked first.
  static int CMapTablePriority(const TkwFontFileCMapCustomFormatRecord& ATable, bool AIsSymbolic);

protected:
  int32_t GlyphIndexLocked(uint32_t ACharacter);

  TkwFontFile* FFontFile;
  double FFactor = 0.48828125;
  std::vector<TkwFontFileCMapCustomFormatRecord*> FCMapTables;
  std::unordered_map<uint32_t, int32_t> FMappedGlyphsCache;
  std::mutex FLock;  // the cache, and the font file's lazily read tables
};

// The mapper of fonts written with two-byte glyph-index codes.
class TkwPDFEmbeddedGlyphMapper : public TkwPDFFullTrustGlyphMapper {
public:
  using TkwPDFFullTrustGlyphMapper::TkwPDFFullTrustGlyphMapper;
  TkwPDFGlyphRunRef CreateGlyphRun() const override;
};

}  // namespace kw
