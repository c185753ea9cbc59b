#pragma once
// An sfnt font file (TrueType outlines, or an OpenType wrapper around a CFF
// program) parsed into its tables, with repair, writing and subsetting.
#include <cstdint>
#include <map>
#include <string>

#include "engine/base/kwPDFGeometry.h"
#include "engine/fonts/kwFontFileCMapTable.h"
#include "engine/fonts/kwFontFileTable.h"

namespace kw {

// Metrics of a font file in em units; FEmBBox in thousandths of an em.
struct TkwFontFileFontMetrics {
  bool HasMetrics = false;
  double Ascent = 0, Descent = 0, LineSpacing = 0;
  double FEmBBox[4] = {0, 0, 0, 0};  // left, bottom, right, top
};

class TkwFontFileSubset : public TkwPDFReferencedObject {
public:
  TkwFontFileSubset(int ADataType, TkwBytes AData) : FDataType(ADataType), FData(std::move(AData)) {}
  // 1: TrueType glyf data; 2: OpenType with CFF outlines.
  int DataType() const { return FDataType; }
  const TkwBytes& Data() const { return FData; }

private:
  int FDataType;
  TkwBytes FData;
};

class TkwFontFile : public TkwPDFReferencedObject {
public:
  // Parses AData; empty data give an empty file of the given kind. Throws
  // the engine's format error when AData is not an sfnt file at all.
  explicit TkwFontFile(const TkwBytes& AData, bool AIsOpenType = false);

  // The whole file: marked tables rebuilt, tags sorted, checksums computed.
  TkwBytes GetData();
  // Only the glyphs whose indices are keys of AMapping (and the components
  // of composite glyphs) keep their outlines; indices stay.
  TkwPDFRef<TkwFontFileSubset> CreateSubset(const std::map<uint16_t, uint16_t>& AMapping);
  // Advance in thousandths of an em; 0 without metrics or beyond the glyph count.
  double GetCharacterWidth(int AGlyphIndex);
  TkwFontFileFontMetrics GetFontMetrics() const;
  // The "CFF " table of an OpenType file ("OTTO"), empty otherwise.
  static TkwBytes GetCFFData(const TkwBytes& AData);
  static bool IsEqual(const TkwFontFile* AFontFile1, const TkwFontFile* AFontFile2);
  bool IsTrueTypeFont() const { return GlyphTable() != nullptr; }
  int GlyphCount() const;

  void AddTable(TkwFontFileBinaryTable* ATable);
  void RemoveTable(const std::string& ATag) { FTableDictionary.erase(ATag); }
  TkwFontFileBinaryTable* Table(const std::string& ATag) const;

  TkwFontFileHeadTable* HeadTable() const { return Typed<TkwFontFileHeadTable>(); }
  TkwFontFileHheaTable* HheaTable() const { return Typed<TkwFontFileHheaTable>(); }
  TkwFontFileHmtxTable* HmtxTable() const { return Typed<TkwFontFileHmtxTable>(); }
  TkwFontFileMaxpTable* MaxpTable() const { return Typed<TkwFontFileMaxpTable>(); }
  TkwFontFileOS2Table* OS2Table() const { return Typed<TkwFontFileOS2Table>(); }
  TkwFontFilePostTable* PostTable() const { return Typed<TkwFontFilePostTable>(); }
  TkwFontFileNameTable* NameTable() const { return Typed<TkwFontFileNameTable>(); }
  TkwFontFileCMapTable* CMapTable() const { return Typed<TkwFontFileCMapTable>(); }
  TkwFontFileKernTable* KernTable() const { return Typed<TkwFontFileKernTable>(); }
  TkwFontFileLocaTable* LocaTable() const { return Typed<TkwFontFileLocaTable>(); }
  TkwFontFileGlyphTable* GlyphTable() const { return Typed<TkwFontFileGlyphTable>(); }
  TkwFontFileCFFTable* CFFTable() const { return Typed<TkwFontFileCFFTable>(); }

  // The boxes of the glyphs of the glyf table (for the head repair).
  std::vector<std::array<int16_t, 4>> GlyphBoxes() const;

  uint32_t FVersion = 0x00010000;
  int64_t FInitalFontSize = 0;
  double FTTFToFontFileFactor = 1;
  std::map<std::string, TkwPDFRef<TkwFontFileBinaryTable>> FTableDictionary;

  // Writes the given tables as an sfnt file with version AVersion.
  static TkwBytes WriteTables(uint32_t AVersion, std::vector<TkwFontFileBinaryTable*> ATables);
  static uint32_t CalculateCheckSum(const TkwBytes& AData);

private:
  template <class T>
  T* Typed() const {
    auto it = FTableDictionary.find(T::Tag());
    return it == FTableDictionary.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  }
};

}  // namespace kw
