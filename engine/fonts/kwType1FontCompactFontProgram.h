#pragma once
// Compact Font Format programs (name-keyed and CID-keyed): INDEXes, DICTs,
// charsets, encodings, FDArray/FDSelect, a bounded Type 2 charstring reader,
// the code-to-glyph mappings and the writer.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

// The glyph names of a simple font's encoding: 256 names, "" or ".notdef" for none.
using TkwGlyphNameArray = std::array<std::string, 256>;
// Glyph index per byte code; 0 for none.
using TkwGlyphIndexArray = std::array<uint16_t, 256>;

// The entries of a CFF INDEX.
std::vector<TkwBytes> kwReadCFFIndex(const TkwBytes& AData, size_t& AOffset);
TkwBytes kwWriteCFFIndex(const std::vector<TkwBytes>& AItems);

struct TkwCompactFontFormatDictEntry {
  int Operator = 0;  // one-byte operators as is; escaped ones as 1200 + second byte
  std::vector<double> Operands;
};

class TkwCompactFontFormatDict {
public:
  // Throws the engine's format error on a malformed DICT.
  static TkwCompactFontFormatDict Parse(const uint8_t* AData, size_t ASize);
  const TkwCompactFontFormatDictEntry* Find(int AOperator) const;
  double Get(int AOperator, size_t AIndex, double ADefault) const;
  bool Has(int AOperator) const { return Find(AOperator) != nullptr; }
  void Set(int AOperator, std::vector<double> AOperands);
  void Remove(int AOperator);
  // Offset operators (charset, Encoding, CharStrings, Private, Subrs,
  // FDArray, FDSelect) are written as 5-byte integers so that sizes do not
  // depend on the offsets.
  TkwBytes Write() const;
  std::vector<TkwCompactFontFormatDictEntry> FEntries;
};

class TkwCompactFontFormatStringIndex {
public:
  static const char* const FStandardStrings[391];
  std::vector<std::string> FStrings;
  std::string GetString(uint32_t AStringId) const;
  // The string id of a name, 0 when unknown.
  uint16_t TryGetSID(const std::string& AName) const;
};

// Glyph index to string id (or CID); glyph 0 is .notdef.
class TkwType1FontCustomCharset : public TkwPDFReferencedObject {
public:
  virtual int Format() const = 0;  // -1, -2, -3 for the predefined ISOAdobe, Expert, ExpertSubset
  std::vector<uint16_t> FGlyphToSID;
  // String id (or CID) to glyph index; the first glyph wins.
  std::map<uint16_t, uint16_t> GetSIDToGlyphMapping() const;
};
class TkwType1FontPredefinedCharset : public TkwType1FontCustomCharset {
public:
  TkwType1FontPredefinedCharset(int AId, size_t AGlyphCount);
  int Format() const override { return -1 - FId; }
  int FId;
};
class TkwType1FontArrayCharset : public TkwType1FontCustomCharset {
public:
  int Format() const override { return 0; }
};
struct TkwType1FontByteRange {
  uint16_t First;
  uint8_t Left;
};
struct TkwType1FontWordRange {
  uint16_t First;
  uint16_t Left;
};
class TkwType1FontByteRangeCharset : public TkwType1FontCustomCharset {
public:
  int Format() const override { return 1; }
  std::vector<TkwType1FontByteRange> FRanges;
};
class TkwType1FontWordRangeCharset : public TkwType1FontCustomCharset {
public:
  int Format() const override { return 2; }
  std::vector<TkwType1FontWordRange> FRanges;
};

// Code to glyph of a name-keyed program's built-in encoding.
class TkwType1FontEncoding : public TkwPDFReferencedObject {
public:
  virtual int Format() const = 0;  // -1 Standard, -2 Expert, 0 array, 1 ranges
  // Glyph index per byte code through the charset.
  virtual TkwGlyphIndexArray GetCodeToGIDMapping(const TkwType1FontCustomCharset& ACharset) const;
  std::array<uint16_t, 256> FCodeToGlyph{};
  std::map<uint8_t, uint16_t> FSupplements;  // code to string id
};
class TkwType1FontPredefinedEncoding : public TkwType1FontEncoding {
public:
  explicit TkwType1FontPredefinedEncoding(int AId) : FId(AId) {}
  int Format() const override { return -1 - FId; }
  TkwGlyphIndexArray GetCodeToGIDMapping(const TkwType1FontCustomCharset& ACharset) const override;
  // The standard string id of a code in the Standard (0) or Expert (1) encoding.
  static uint16_t StringId(int AId, uint8_t ACode);
  int FId;
};
class TkwType1FontArrayEncoding : public TkwType1FontEncoding {
public:
  int Format() const override { return 0; }
};
class TkwType1FontRangeEncoding : public TkwType1FontEncoding {
public:
  int Format() const override { return 1; }
};

struct TkwType1FontPrivateData {
  TkwCompactFontFormatDict FDict;
  std::vector<TkwBytes> FSubrs;
  double DefaultWidthX() const { return FDict.Get(20, 0, 0); }
  double NominalWidthX() const { return FDict.Get(21, 0, 0); }
};

struct TkwType1FontCIDGlyphGroupData {
  TkwCompactFontFormatDict FDict;
  TkwType1FontPrivateData FPrivateData;
};

// What a Type 2 charstring says of its glyph.
struct TkwType2GlyphInfo {
  double Width = 0;
  // A seac-like endchar: the accent's and the base's standard codes.
  int AccentCode = -1, BaseCode = -1;
};

class TkwType1FontCompactFontProgram : public TkwPDFReferencedObject {
public:
  // The program, name-keyed or CID-keyed; null when the data cannot be parsed.
  static TkwPDFRef<TkwType1FontCompactFontProgram> Parse(const TkwBytes& AData);
  // Data starting with major version 1 as they are; otherwise the CFF table
  // of an OpenType file, or empty.
  static TkwBytes GetValidCFFData(const TkwBytes& AData);

  virtual bool IsCIDFont() const { return false; }
  // Repairs that need a rewrite; true when something changed.
  virtual bool Validate() { return false; }
  // The complete program as a CFF file.
  TkwBytes Write() const;

  std::string FontName() const { return FFontName; }
  std::array<double, 4> FontBBox() const;
  std::array<double, 6> FontMatrix() const;
  // String id (CID for CID-keyed programs) to glyph index.
  std::map<uint16_t, uint16_t> GetCharsetMapping() const { return FCharset->GetSIDToGlyphMapping(); }
  // Glyph index per code of a simple font: through the built-in encoding
  // when AUseEmbeddedEncoding (then ADifferences override), else through
  // the glyph names of AEncoding.
  TkwGlyphIndexArray GetSimpleMapping(const TkwGlyphNameArray& AEncoding, bool AUseEmbeddedEncoding,
                                      const std::map<uint8_t, std::string>& ADifferences) const;
  uint16_t GlyphOfName(const std::string& AName) const;
  // The glyph names of the built-in encoding by code ("" where a code
  // selects no glyph); all empty for CID-keyed programs.
  std::array<std::string, 256> GetBuiltInGlyphNames() const;
  // Runs a glyph's charstring with bounded stack, nesting and instruction count.
  std::optional<TkwType2GlyphInfo> GetGlyphInfo(size_t AGlyphIndex) const;

  uint8_t FMajorVersion = 1, FMinorVersion = 0;
  std::string FFontName;
  TkwCompactFontFormatDict FTopDict;
  TkwCompactFontFormatStringIndex FStringIndex;
  std::vector<TkwBytes> FGlobalSubrs;
  std::vector<TkwBytes> FCharStrings;
  TkwPDFRef<TkwType1FontCustomCharset> FCharset;
  TkwPDFRef<TkwType1FontEncoding> FEncoding;
  TkwType1FontPrivateData FPrivateData;
  // The charset, encoding and FDSelect structures as read; written back unchanged.
  TkwBytes FCharsetData, FEncodingData, FFDSelectData;

protected:
  virtual const TkwType1FontPrivateData& PrivateDataOf(size_t AGlyphIndex) const;
  virtual void ReadCIDData(const TkwBytes&) {}
};

// How a composite font's CIDs become glyph indices: through the
// CIDToGIDMap when not empty, then through the program's CID-to-glyph map.
struct TkwCompositeGlyphMapping {
  std::vector<uint16_t> FCidToGidMap;
  std::map<uint16_t, uint16_t> FMapping;
  bool FHasMapping = false;
  uint16_t Map(uint16_t ACID) const;
};

class TkwType1FontCompactCIDFontProgram : public TkwType1FontCompactFontProgram {
public:
  bool IsCIDFont() const override { return true; }
  // Gives every font dict the top font matrix; true when one differed.
  bool Validate() override;
  TkwCompositeGlyphMapping GetCompositeMapping(const std::vector<uint16_t>& ACidToGidMap) const;

  int32_t FCIDCount = 8720;
  int32_t FUIDBase = -2147483647;
  std::vector<TkwType1FontCIDGlyphGroupData> FGlyphGroupData;
  std::vector<uint8_t> FGlyphGroupSelector;  // font dict per glyph
  int FGlyphGroupSelectorFormat = 0;         // 0 array, 3 ranges, as read

protected:
  const TkwType1FontPrivateData& PrivateDataOf(size_t AGlyphIndex) const override;
  void ReadCIDData(const TkwBytes& AData) override;
  friend class TkwType1FontCompactFontProgram;
};

}  // namespace kw
