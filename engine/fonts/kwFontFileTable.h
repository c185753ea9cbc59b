#pragma once
// The tables of an sfnt font file (TrueType or OpenType). Each table keeps
// its bytes; the typed tables read their fields from them and, once marked
// for writing, serialise the fields back before the file is written.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

class TkwFontFile;

// A table the file does not interpret: its bytes are copied through.
class TkwFontFileBinaryTable : public TkwPDFReferencedObject {
public:
  TkwFontFileBinaryTable(std::string AName, TkwBytes AData) : FName(std::move(AName)), FData(std::move(AData)) {}
  const std::string& Name() const { return FName; }
  // The bytes as they will be written (rebuilt from the fields when marked).
  const TkwBytes& Data() {
    PrepareForWrite();
    return FData;
  }
  const TkwBytes& RawData() const { return FData; }
  void SetData(TkwBytes AData) { FData = std::move(AData); }
  bool NeedWrite() const { return FNeedWrite; }
  void MarkForWrite() { FNeedWrite = true; }
  // When marked, the fields are serialised into the table's bytes.
  void PrepareForWrite() {
    if (!FNeedWrite) return;
    TkwBytes out;
    DoApplyChanges(out);
    FData = std::move(out);
    FNeedWrite = false;
  }

protected:
  virtual void DoApplyChanges(TkwBytes& AOut) { AOut = FData; }
  std::string FName;
  TkwBytes FData;
  bool FNeedWrite = false;
};

class TkwFontFileHeadTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileHeadTable(TkwBytes AData = {});
  static const char* Tag() { return "head"; }
  double FVersion = 1.0;
  double FFontRevision = 0;
  uint32_t FCheckSumAdjustment = 0;
  uint32_t FMagicNumber = 0x5F0F3CF5;
  uint16_t FFlags = 0;
  uint16_t FUnitsPerEm = 0;
  int64_t FCreated = 0;
  int64_t FModified = 0;
  int16_t FXMin = 0, FYMin = 0, FXMax = 0, FYMax = 0;
  uint16_t FMacStyle = 0;
  uint16_t FLowestRecPPEM = 0;
  int16_t FFontDirectionHint = 2;
  int16_t FIndexToLocFormat = 0;
  int16_t FGlyphDataFormat = 0;
  // Widens the box to contain every glyph box given; marks the table when it changed.
  void Validate(const std::vector<std::array<int16_t, 4>>& AGlyphBoxes);

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
};

class TkwFontFileHheaTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileHheaTable(TkwBytes AData = {});
  static const char* Tag() { return "hhea"; }
  double FVersion = 1.0;
  int16_t FAscender = 0, FDescender = 0, FLineGap = 0;
  uint16_t FAdvanceWidthMax = 0;
  int16_t FMinLeftSideBearing = 0, FMinRightSideBearing = 0, FXMaxExtent = 0;
  int16_t FCaretSlopeRise = 1, FCaretSlopeRun = 0, FCaretOffset = 0;
  int16_t FMetricDataFormat = 0;
  uint16_t FNumberOfHMetrics = 0;
  // Ascender and descender both 0 become 1 and -1.
  void Validate();

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
};

class TkwFontFileHmtxTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileHmtxTable(TkwBytes AData = {}) : TkwFontFileBinaryTable("hmtx", std::move(AData)) {}
  static const char* Tag() { return "hmtx"; }
  // A shorter table than the glyph and metric counts need is padded with zeros.
  void Validate(TkwFontFile& AFontFile);
  // One advance per glyph, read on first use.
  const std::vector<int16_t>& AdvanceWidths(int AGlyphCount, int ANumberOfHMetrics);
  size_t FExpectedDataSize = 0;

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
  std::vector<int16_t> FAdvanceWidths;
  bool FAdvanceWidthsRead = false;
};

class TkwFontFileMaxpTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileMaxpTable(TkwBytes AData = {});
  // A version 0.5 table with the glyph count.
  static TkwPDFRef<TkwFontFileMaxpTable> Create(uint16_t AGlyphCount);
  static const char* Tag() { return "maxp"; }
  uint16_t GlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(uint16_t AValue) {
    FGlyphCount = AValue;
    MarkForWrite();
  }

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
  uint16_t FGlyphCount = 0;
};

class TkwFontFileOS2Table : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileOS2Table(TkwBytes AData = {});
  static const char* Tag() { return "OS/2"; }
  uint16_t FVersion = 4;
  int16_t FAvgCharWidth = 0;
  uint16_t FWeightClass = 400, FWidthClass = 5, FType = 0;
  int16_t FSubscriptXSize = 0, FSubscriptYSize = 0, FSubscriptXOffset = 0, FSubscriptYOffset = 0;
  int16_t FSuperscriptXSize = 0, FSuperscriptYSize = 0, FSuperscriptXOffset = 0, FSuperscriptYOffset = 0;
  int16_t FStrikeoutSize = 0, FStrikeoutPosition = 0, FFamilyClass = 0;
  std::array<uint8_t, 10> FPanose{};
  std::array<uint32_t, 4> FUnicodeRange{};
  std::string FVendor = "    ";
  uint16_t FSelection = 0, FFirstCharIndex = 0, FLastCharIndex = 0;
  int16_t FTypoAscender = 0, FTypoDescender = 0, FTypoLineGap = 0;
  uint16_t FWinAscent = 0, FWinDescent = 0;
  std::array<uint32_t, 2> FCodePageRange{};
  int16_t FXHeight = 0, FCapHeight = 0;
  uint16_t FDefaultChar = 0, FBreakChar = 0, FMaxContext = 0;

  uint16_t WinAscent() const { return FWinAscent; }
  uint16_t WinDescent() const { return FWinDescent; }
  void SetWinAscent(uint16_t AValue) {
    FWinAscent = AValue;
    MarkForWrite();
  }
  void SetWinDescent(uint16_t AValue) {
    FWinDescent = AValue;
    MarkForWrite();
  }
  bool IsSymbolic() const { return FCodePageRange[0] == 0x80000000u; }
  bool UseTypoMetrics() const { return (FSelection & 0x80) != 0; }

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
};

struct TkwFontFileNameRecord {
  uint16_t PlatformId = 0, EncodingId = 0, LanguageId = 0, NameId = 0;
  TkwBytes Text;  // as stored: UTF-16BE for platforms 0 and 3
};

class TkwFontFileCMapTable;

class TkwFontFileNameTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileNameTable(TkwBytes AData = {});
  static const char* Tag() { return "name"; }
  // A table holding the records AddName makes for the name.
  static TkwPDFRef<TkwFontFileNameTable> Create(TkwFontFileCMapTable* ACMap, const std::string& AFontName);
  std::vector<TkwFontFileNameRecord> FNamingTable;
  // The text of the first record with these values ("" when none).
  std::u16string FindName(uint16_t APlatformId, uint16_t AEncodingId, uint16_t ALanguageId, uint16_t ANameId) const;
  std::u16string FamilyName() const;
  std::u16string MacFamilyName() const;
  std::u16string PostScriptName() const;
  // Replaces every record by the six naming records of AFontName, once per
  // subtable of ACMap (platform 3, encoding 1 when there is no cmap).
  void AddName(TkwFontFileCMapTable* ACMap, const std::string& AFontName);

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
  std::u16string FirstOf(uint16_t APlatformId, uint16_t ANameId) const;
};

class TkwFontFilePostTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFilePostTable(TkwBytes AData = {});
  static const char* Tag() { return "post"; }
  double FVersion = 3.0;
  double FItalicAngle = 0;
  int16_t FUnderlinePosition = 0, FUnderlineThickness = 0;
  uint32_t FIsFixedPitch = 0;
  uint32_t FMinMemType42 = 0, FMaxMemType42 = 0, FMinMemType1 = 0, FMaxMemType1 = 0;
  // Glyph names by glyph index (version 1 and 2 tables).
  std::vector<std::string> FGlyphNames;
  // The glyph index of a name, -1 when not listed.
  int FindGlyph(const std::string& AName) const;

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
};

class TkwFontFileKernTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileKernTable(TkwBytes AData = {});
  static const char* Tag() { return "kern"; }
  int16_t GetKerning(uint16_t AGlyphIndex1, uint16_t AGlyphIndex2) const;
  std::map<uint32_t, int16_t> FKerning;
};

class TkwFontFileLocaTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileLocaTable(TkwBytes AData = {}) : TkwFontFileBinaryTable("loca", std::move(AData)) {}
  static const char* Tag() { return "loca"; }
  // Reads up to AGlyphCount + 1 offsets in the short or long form.
  void ReadOffsets(bool ALongFormat, int AGlyphCount);
  void SetOffsets(std::vector<uint32_t> AOffsets, bool ALongFormat);
  std::vector<uint32_t> FGlyphOffsets;
  bool FLongFormat = false;

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
};

struct TkwFontFileGlyphDescription {
  TkwBytes Data;
  int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::vector<uint16_t> Components;  // for a composite glyph
};

class TkwFontFileGlyphTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileGlyphTable(TkwBytes AData = {}) : TkwFontFileBinaryTable("glyf", std::move(AData)) {}
  static const char* Tag() { return "glyf"; }
  // Reads the glyphs at the loca offsets; returns whether the table had to
  // be repaired (then FGlyphOffsets holds the offsets of the new layout).
  bool ReadGlyphs(const std::vector<uint32_t>& AOffsets);
  // A glyph's description is well formed within its bytes.
  static bool ParseGlyph(const TkwBytes& AData, TkwFontFileGlyphDescription& AGlyph);
  // Offsets of a layout holding the glyphs of ASelection (all when null), in index order.
  std::vector<uint32_t> LayoutOffsets(const std::vector<bool>* ASelection) const;
  TkwBytes LayoutData(const std::vector<bool>* ASelection) const;
  std::map<int, TkwFontFileGlyphDescription> FGlyphs;
  std::vector<uint32_t> FGlyphOffsets;
  int FGlyphCount = 0;

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
};

class TkwFontFileCFFTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileCFFTable(TkwBytes AData = {}) : TkwFontFileBinaryTable("CFF ", AData), FOriginalTableData(std::move(AData)) {}
  static const char* Tag() { return "CFF "; }
  TkwBytes FOriginalTableData;
  TkwBytes FSubsetData;
};

}  // namespace kw
