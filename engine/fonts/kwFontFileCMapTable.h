#pragma once
// The cmap table of an sfnt file and its subtables (formats 0, 2, 4, 6, 8,
// 10, 12, 13 and 14): code-to-glyph look-ups, repair to one Windows
// segment-mapping subtable, and the subtables the engine builds itself.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/fonts/kwFontFileTable.h"

namespace kw {

class TkwFontFileCMapCustomFormatRecord : public TkwPDFReferencedObject {
public:
  TkwFontFileCMapCustomFormatRecord(uint16_t APlatformId, uint16_t AEncodingId)
      : FPlatformId(APlatformId), FEncodingId(AEncodingId) {}
  virtual uint16_t Format() const = 0;
  // The glyph of a character code, 0 when unmapped.
  virtual uint32_t MapCode(uint32_t ACode) const = 0;
  // The subtable's bytes as written into the table.
  virtual TkwBytes Write() const = 0;
  size_t GetSize() const { return Write().size(); }
  // The subtable read from AData at AOffset; null when the format is
  // unknown or the subtable does not fit in the data.
  static TkwPDFRef<TkwFontFileCMapCustomFormatRecord> Read(uint16_t APlatformId, uint16_t AEncodingId,
                                                           const TkwBytes& AData, size_t AOffset);
  uint16_t FPlatformId;
  uint16_t FEncodingId;
};

using TkwFontFileCMapRecordRef = TkwPDFRef<TkwFontFileCMapCustomFormatRecord>;

class TkwFontFileCMapShortFormatRecord : public TkwFontFileCMapCustomFormatRecord {
public:
  using TkwFontFileCMapCustomFormatRecord::TkwFontFileCMapCustomFormatRecord;
  uint16_t FLanguage = 0;
};

class TkwFontFileCMapLongRecord : public TkwFontFileCMapCustomFormatRecord {
public:
  using TkwFontFileCMapCustomFormatRecord::TkwFontFileCMapCustomFormatRecord;
  uint32_t FLanguage = 0;
};

// Format 0: one byte glyph index per byte code.
class TkwFontFileCMapByteEncodingRecord : public TkwFontFileCMapShortFormatRecord {
public:
  using TkwFontFileCMapShortFormatRecord::TkwFontFileCMapShortFormatRecord;
  uint16_t Format() const override { return 0; }
  uint32_t MapCode(uint32_t ACode) const override { return ACode < 256 ? FGlyphIndexArray[ACode] : 0; }
  TkwBytes Write() const override;
  std::array<uint8_t, 256> FGlyphIndexArray{};
};

// Formats 2, 8, 10, 12, 13 and 14 are looked up in their bytes as read and
// written back unchanged.
class TkwFontFileCMapRawRecord : public TkwFontFileCMapCustomFormatRecord {
public:
  TkwFontFileCMapRawRecord(uint16_t APlatformId, uint16_t AEncodingId, TkwBytes AData)
      : TkwFontFileCMapCustomFormatRecord(APlatformId, AEncodingId), FData(std::move(AData)) {}
  TkwBytes Write() const override { return FData; }

protected:
  TkwBytes FData;
};

class TkwFontFileCMapHighByteMappingThroughRecord : public TkwFontFileCMapRawRecord {
public:
  using TkwFontFileCMapRawRecord::TkwFontFileCMapRawRecord;
  uint16_t Format() const override { return 2; }
  uint32_t MapCode(uint32_t ACode) const override;
};

// Sequential groups (formats 8 and 12) and constant groups (format 13).
struct TkwFontFileCMapGroup {
  uint32_t StartCode, EndCode, GlyphId;
};

class TkwFontFileCMapGroupRecord : public TkwFontFileCMapRawRecord {
public:
  TkwFontFileCMapGroupRecord(uint16_t APlatformId, uint16_t AEncodingId, TkwBytes AData, size_t AGroupsOffset);
  uint32_t MapCode(uint32_t ACode) const override;
  std::vector<TkwFontFileCMapGroup> FGroups;

protected:
  virtual bool IsConstant() const { return false; }
};

class TkwFontFileCMapMixedCoverageRecord : public TkwFontFileCMapGroupRecord {
public:
  TkwFontFileCMapMixedCoverageRecord(uint16_t APlatformId, uint16_t AEncodingId, TkwBytes AData)
      : TkwFontFileCMapGroupRecord(APlatformId, AEncodingId, std::move(AData), 8192 + 16) {}
  uint16_t Format() const override { return 8; }
};

class TkwFontFileCMapSegmentedCoverageRecord : public TkwFontFileCMapGroupRecord {
public:
  TkwFontFileCMapSegmentedCoverageRecord(uint16_t APlatformId, uint16_t AEncodingId, TkwBytes AData)
      : TkwFontFileCMapGroupRecord(APlatformId, AEncodingId, std::move(AData), 16) {}
  uint16_t Format() const override { return 12; }
};

class TkwFontFileCMapManyToOneRangeMappingRecord : public TkwFontFileCMapGroupRecord {
public:
  TkwFontFileCMapManyToOneRangeMappingRecord(uint16_t APlatformId, uint16_t AEncodingId, TkwBytes AData)
      : TkwFontFileCMapGroupRecord(APlatformId, AEncodingId, std::move(AData), 16) {}
  uint16_t Format() const override { return 13; }

protected:
  bool IsConstant() const override { return true; }
};

class TkwFontFileCMapTrimmedArrayRecord : public TkwFontFileCMapRawRecord {
public:
  using TkwFontFileCMapRawRecord::TkwFontFileCMapRawRecord;
  uint16_t Format() const override { return 10; }
  uint32_t MapCode(uint32_t ACode) const override;
};

// Format 14: glyph variants of (character, variation selector) pairs. It
// maps no plain character.
class TkwFontFileCMapUnicodeVariationSequenciesRecord : public TkwFontFileCMapRawRecord {
public:
  using TkwFontFileCMapRawRecord::TkwFontFileCMapRawRecord;
  uint16_t Format() const override { return 14; }
  uint32_t MapCode(uint32_t) const override { return 0; }
  // The variant glyph; -1 when the sequence takes the default glyph (the
  // character's glyph in the other subtables), 0 when it is not listed.
  int64_t MapVariation(uint32_t ACode, uint32_t AVariationSelector) const;
};

// Format 6: a run of consecutive codes.
class TkwFontFileCMapTrimmedMappingRecord : public TkwFontFileCMapShortFormatRecord {
public:
  using TkwFontFileCMapShortFormatRecord::TkwFontFileCMapShortFormatRecord;
  uint16_t Format() const override { return 6; }
  uint32_t MapCode(uint32_t ACode) const override {
    return ACode >= FFirstCode && ACode - FFirstCode < FGlyphIdArray.size() ? FGlyphIdArray[ACode - FFirstCode] : 0;
  }
  TkwBytes Write() const override;
  uint16_t FFirstCode = 0;
  std::vector<uint16_t> FGlyphIdArray;
};

// Format 4: segments of codes.
class TkwFontFileCMapSegmentMappingRecord : public TkwFontFileCMapShortFormatRecord {
public:
  struct TSegment {
    uint16_t StartCode = 0, EndCode = 0;
    int16_t IdDelta = 0;
    int32_t GlyphBase = -1;  // index into FGlyphIdArray for StartCode; -1: glyph = code + delta
  };
  using TkwFontFileCMapShortFormatRecord::TkwFontFileCMapShortFormatRecord;
  uint16_t Format() const override { return 4; }
  uint32_t MapCode(uint32_t ACode) const override;
  TkwBytes Write() const override;
  uint16_t SegCount() const { return uint16_t(FSegments.size()); }
  // Sorts the segments before the final one by end code; true when they were not in order.
  bool CheckSegments();
  std::vector<std::pair<uint16_t, uint16_t>> GetGlyphRanges() const;
  // Glyph name to code, through the glyph names by index (post names).
  std::map<std::string, uint16_t> CreateGlyphMapping(const std::vector<std::string>& AGlyphNames) const;

  // The default subtable: maps code 0 to glyph 0 and nothing else.
  static TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> CreateDefault(uint16_t AEncodingId);
  // Unicode subtable (3,1) from a CFF charset's string id to glyph map.
  static TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> CreateFromCharset(const std::map<uint16_t, uint16_t>& ACharset);
  static TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> CreateFromByteEncoding(
      const TkwFontFileCMapByteEncodingRecord& ARecord, uint16_t AEncodingId);
  static TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> CreateFromTrimmedMapping(
      const TkwFontFileCMapTrimmedMappingRecord& ARecord, uint16_t AEncodingId);
  static TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> CreateFromSegmentMapping(
      const TkwFontFileCMapSegmentMappingRecord& ARecord, uint16_t AEncodingId);
  // One segment per (code, glyph) pair (codes ascending), plus the final segment.
  static TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> CreateFromPairs(
      uint16_t AEncodingId, const std::map<uint16_t, uint16_t>& APairs);

  std::vector<TSegment> FSegments;
  std::vector<uint16_t> FGlyphIdArray;
};

class TkwFontFileCMapTable : public TkwFontFileBinaryTable {
public:
  explicit TkwFontFileCMapTable(TkwBytes AData = {});
  static const char* Tag() { return "cmap"; }
  // The first non-zero glyph over the subtables in file order, cached.
  uint32_t MapCode(uint32_t ACharacter);
  // Keeps one Windows segment-mapping subtable (or makes one) and returns it.
  TkwFontFileCMapSegmentMappingRecord* Validate(bool ASkipEncodingValidation, bool AIsSymbolic);
  // Glyphs of the byte codes 0-255 from the format 0 and 6 subtables.
  void PopulateEncoding(std::array<uint16_t, 256>& AEncoding) const;
  // The first subtable of the platform and encoding, null when none.
  TkwFontFileCMapCustomFormatRecord* Find(uint16_t APlatformId, uint16_t AEncodingId) const;
  void Clear();
  void Add(TkwFontFileCMapCustomFormatRecord* ARecord);

  uint16_t FVersion = 0;
  std::vector<TkwFontFileCMapRecordRef> FCMapTables;

protected:
  void DoApplyChanges(TkwBytes& AOut) override;
  std::unordered_map<uint32_t, uint32_t> FMappedGlyphCache;
  std::mutex FCacheLock;
};

// The Unicode value of a MacRoman byte (0 for the control codes below 32).
uint16_t kwMacRomanToUnicode(uint8_t ACode);
// The Unicode value of a standard string id of the ISOAdobe charset (1-228), 0 otherwise.
uint16_t kwISOAdobeToUnicode(uint16_t AStringId);

}  // namespace kw
