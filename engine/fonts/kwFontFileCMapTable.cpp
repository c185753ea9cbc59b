/*
 * Parses a font's cmap table into subtable records, maps character codes to glyphs through them,
 * repairs the table into a single Windows format 4 subtable, and writes it back. The table
 * constructor walks the encoding records and passes each subtable offset to Read, which dispatches
 * on the format word: formats 0, 4 and 6 are unpacked into fields, while the other known formats
 * keep their raw bytes and are looked up in place. The table's MapCode asks each subtable in list
 * order and caches every result under FCacheLock, and each method that changes the list empties
 * that cache. Validate either returns a matching platform 3 format 4 subtable or replaces the
 * whole list with one converted from another subtable; DoApplyChanges serializes the directory and
 * then the bodies.
 */
#include "engine/fonts/kwFontFileCMapTable.h"

#include <algorithm>

#include "engine/fonts/kwFontDataReader.h"

namespace kw {

namespace {

// Indexed by byte value minus 128; read only by kwMacRomanToUnicode for bytes 128-255.
const uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Unicode values of the ISOAdobe charset's glyph names, by string id.
const uint16_t kISOAdobeUnicode[229] = {
    0,      0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x2019, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038,
    0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052,
    0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x2018, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C,
    0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079,
    0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, 0x00A4,
    0x0027, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2013, 0x2020, 0x2021, 0x00B7, 0x00B6, 0x2022,
    0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0x00BF, 0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8,
    0x02D9, 0x00A8, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, 0x2014, 0x00C6, 0x00AA, 0x0141, 0x00D8, 0x0152,
    0x00BA, 0x00E6, 0x0131, 0x0142, 0x00F8, 0x0153, 0x00DF, 0x00B9, 0x00AC, 0x00B5, 0x2122, 0x00D0, 0x00BD,
    0x00B1, 0x00DE, 0x00BC, 0x00F7, 0x00A6, 0x00B0, 0x00FE, 0x00BE, 0x00B2, 0x00AE, 0x2212, 0x00F0, 0x00D7,
    0x00B3, 0x00A9, 0x00C1, 0x00C2, 0x00C4, 0x00C0, 0x00C5, 0x00C3, 0x00C7, 0x00C9, 0x00CA, 0x00CB, 0x00C8,
    0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D1, 0x00D3, 0x00D4, 0x00D6, 0x00D2, 0x00D5, 0x0160, 0x00DA, 0x00DB,
    0x00DC, 0x00D9, 0x00DD, 0x0178, 0x017D, 0x00E1, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E3, 0x00E7, 0x00E9,
    0x00EA, 0x00EB, 0x00E8, 0x00ED, 0x00EE, 0x00EF, 0x00EC, 0x00F1, 0x00F3, 0x00F4, 0x00F6, 0x00F2, 0x00F5,
    0x0161, 0x00FA, 0x00FB, 0x00FC, 0x00F9, 0x00FD, 0x00FF, 0x017E};

// The subtable's length field (16-bit for the short formats, 32-bit for the long ones).
size_t SubtableLength(const TkwFontDataReader& AReader, size_t AOffset, uint16_t AFormat) {
  // Format 8 and above, except 14, keep a 32-bit length at offset 4. Format 14 keeps its 32-bit
  // length right after the format word, at offset 2. The short formats keep a 16-bit length at
  // offset 2.
  if (AFormat >= 8 && AFormat != 14) return AReader.U32(AOffset + 4);
  if (AFormat == 14) return AReader.U32(AOffset + 2);
  return AReader.U16(AOffset + 2);
}

}  // namespace

// Bytes 32-127 map to themselves (65 gives 65), bytes 0-31 give 0, and 128-255 go through the
// table.
uint16_t kwMacRomanToUnicode(uint8_t ACode) { return ACode >= 128 ? kMacRomanHigh[ACode - 128] : ACode < 32 ? 0 : ACode; }
// Ids of 229 and above give 0, and so does id 0, because the table's first entry is 0.
uint16_t kwISOAdobeToUnicode(uint16_t AStringId) { return AStringId < 229 ? kISOAdobeUnicode[AStringId] : 0; }

// Reads the format, fixes the length, then parses through a reader limited to the subtable. A read
// outside the data throws EkwPDFException, which the table constructor catches.
TkwFontFileCMapRecordRef TkwFontFileCMapCustomFormatRecord::Read(uint16_t APlatformId, uint16_t AEncodingId,
                                                                 const TkwBytes& AData, size_t AOffset) {
  TkwFontDataReader r(AData);
  uint16_t format = r.U16(AOffset);
  size_t length = SubtableLength(r, AOffset, format);
  if (format == 4 || format == 0 || format == 6) {
    // Short-format lengths are often wrong in real files (a 16-bit field
    // that overflowed); the arrays are checked one by one instead.
    length = std::min(std::max<size_t>(length, 6), AData.size() - AOffset);
  }
  // For example, a format 4 length of 2 is raised to 6 so the language word stays readable. A
  // length of 65535 at offset 100 of a 5000-byte table is cut to 4900.
  r.Check(AOffset, length);
  // Every offset in the cases below counts from the subtable's start, and reads past the length
  // fail even when the table itself continues.
  TkwFontDataReader s(AData.data() + AOffset, length);
  switch (format) {
    case 0: {
      auto rec = kwMake<TkwFontFileCMapByteEncodingRecord>(APlatformId, AEncodingId);
      rec->FLanguage = s.U16(4);
      // The 256 byte-sized glyph ids start after the 6-byte header. A clamped length shorter than
      // 262 makes these reads throw.
      for (size_t i = 0; i < 256; ++i) rec->FGlyphIndexArray[i] = s.U8(6 + i);
      return rec;
    }
    case 2:
      // The 6-byte header, 256 two-byte subheader keys and at least the first 8-byte subheader,
      // which MapCode uses for single-byte codes.
      s.Check(0, 6 + 512 + 8);
      return kwMake<TkwFontFileCMapHighByteMappingThroughRecord>(APlatformId, AEncodingId, s.Bytes(0, length));
    case 4: {
      auto rec = kwMake<TkwFontFileCMapSegmentMappingRecord>(APlatformId, AEncodingId);
      rec->FLanguage = s.U16(4);
      // The field at offset 6 holds twice the segment count. With 3 segments: ends at 14, starts
      // at 22 (after a 2-byte pad word), deltas at 28, range offsets at 34 and the glyph array at
      // 40.
      size_t segCount = s.U16(6) / 2;
      size_t ends = 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
             ranges = deltas + 2 * segCount, glyphs = ranges + 2 * segCount;
      s.Check(0, glyphs);
      // The glyph array fills the rest of the subtable; a length of 48 with the array at 40 gives
      // 4 entries.
      size_t glyphCount = (length - glyphs) / 2;
      rec->FGlyphIdArray.reserve(glyphCount);
      for (size_t i = 0; i < glyphCount; ++i) rec->FGlyphIdArray.push_back(s.U16(glyphs + 2 * i));
      for (size_t i = 0; i < segCount; ++i) {
        TkwFontFileCMapSegmentMappingRecord::TSegment seg;
        seg.EndCode = s.U16(ends + 2 * i);
        seg.StartCode = s.U16(starts + 2 * i);
        seg.IdDelta = s.S16(deltas + 2 * i);
        uint16_t rangeOffset = s.U16(ranges + 2 * i);
        if (rangeOffset != 0) {
          // An offset from the range-offset word into the glyph array;
          // one that points elsewhere maps nothing.
          int64_t base = int64_t(rangeOffset / 2) - int64_t(segCount - i);
          // With 3 segments, segment 1 with rangeOffset 8 gives 4 words minus the 2 words from its
          // own field to the array, so base 2. A negative base becomes the largest int32 rather
          // than -1, so MapCode's bounds check yields 0 instead of falling into delta mapping.
          seg.GlyphBase = base >= 0 ? int32_t(base) : int32_t(0x7FFFFFFF);
        }
        // Reversed segments are dropped. The glyph array is read whole beforehand, so the bases of
        // the segments that are kept still index it correctly.
        if (seg.StartCode > seg.EndCode) continue;
        rec->FSegments.push_back(seg);
      }
      return rec;
    }
    case 6: {
      auto rec = kwMake<TkwFontFileCMapTrimmedMappingRecord>(APlatformId, AEncodingId);
      rec->FLanguage = s.U16(4);
      rec->FFirstCode = s.U16(6);
      size_t count = s.U16(8);
      // The whole run is checked before the loop, so a count that overruns fails the entire
      // subtable.
      s.Check(10, 2 * count);
      for (size_t i = 0; i < count; ++i) rec->FGlyphIdArray.push_back(s.U16(10 + 2 * i));
      return rec;
    }
    case 8:
      // The group record constructors parse and check the groups, and they can throw as well.
      return kwMake<TkwFontFileCMapMixedCoverageRecord>(APlatformId, AEncodingId, s.Bytes(0, length));
    case 10:
      // MapCode reads the first code at offset 12 and the code count at 16, so the 20-byte header
      // must be present.
      s.Check(0, 20);
      return kwMake<TkwFontFileCMapTrimmedArrayRecord>(APlatformId, AEncodingId, s.Bytes(0, length));
    case 12:
      return kwMake<TkwFontFileCMapSegmentedCoverageRecord>(APlatformId, AEncodingId, s.Bytes(0, length));
    case 13:
      return kwMake<TkwFontFileCMapManyToOneRangeMappingRecord>(APlatformId, AEncodingId, s.Bytes(0, length));
    case 14:
      // MapVariation reads its record count at offset 6, so the 10-byte header must be present.
      s.Check(0, 10);
      return kwMake<TkwFontFileCMapUnicodeVariationSequenciesRecord>(APlatformId, AEncodingId, s.Bytes(0, length));
    default:
      // Unknown formats yield null, which the table constructor skips.
      return nullptr;
  }
}

// ---- format 0 ----

TkwBytes TkwFontFileCMapByteEncodingRecord::Write() const {
  // The length 262 is the 6-byte header plus the 256 glyph bytes.
  TkwBytes out;
  kwPutU16(out, 0);
  kwPutU16(out, 262);
  kwPutU16(out, FLanguage);
  out.insert(out.end(), FGlyphIndexArray.begin(), FGlyphIndexArray.end());
  return out;
}

// ---- format 2 ----

uint32_t TkwFontFileCMapHighByteMappingThroughRecord::MapCode(uint32_t ACode) const {
  // Only 16-bit codes exist in this format. Any read outside the data is caught below and maps to
  // 0.
  if (ACode > 0xFFFF) return 0;
  try {
    TkwFontDataReader r(FData);
    uint32_t high = ACode >> 8, low = ACode & 0xFF;
    size_t key;
    if (high == 0) {
      // For a one-byte code, the key for that byte must select subheader 0. A non-zero key marks
      // the byte as the first byte of a two-byte code, so it is unmapped on its own.
      key = r.U16(6 + 2 * low) / 8;
      if (key != 0) return 0;
    } else {
      // For a two-byte code, the first byte's key must be non-zero; key 0 means that byte never
      // starts a two-byte code.
      key = r.U16(6 + 2 * high) / 8;
      if (key == 0) return 0;
    }
    // Keys are byte offsets divided by 8. Subheaders start after the 6-byte header and the 512
    // bytes of keys, so key 2 gives offset 534.
    size_t sub = 6 + 512 + 8 * key;
    uint16_t first = r.U16(sub), count = r.U16(sub + 2);
    int16_t delta = r.S16(sub + 4);
    uint16_t rangeOffset = r.U16(sub + 6);
    if (low < first || low >= uint32_t(first) + count) return 0;
    // The range offset counts from its own field at sub + 6. With first 0x40 and low byte 0x42,
    // the glyph is 4 bytes further on.
    uint16_t glyph = r.U16(sub + 6 + rangeOffset + 2 * (low - first));
    // Glyph 0 stays unmapped; any other glyph gets the delta added modulo 65536.
    return glyph == 0 ? 0 : uint16_t(glyph + delta);
  } catch (const EkwPDFException&) {
    return 0;
  }
}

// ---- formats 8, 12, 13 ----

TkwFontFileCMapGroupRecord::TkwFontFileCMapGroupRecord(uint16_t APlatformId, uint16_t AEncodingId, TkwBytes AData,
                                                       size_t AGroupsOffset)
    : TkwFontFileCMapRawRecord(APlatformId, AEncodingId, std::move(AData)) {
  TkwFontDataReader r(FData);
  // The 32-bit group count sits just before the groups: at offset 12 for formats 12 and 13, and at
  // 8204 for format 8.
  size_t count = r.U32(AGroupsOffset - 4);
  // Taking the minimum with the data size keeps the product small. The next line then rejects
  // counts whose groups cannot fit.
  r.Check(AGroupsOffset, std::min<size_t>(count, FData.size()) * 12);
  if (count * 12 > FData.size()) throw EkwPDFException("Font data out of range");
  FGroups.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    size_t p = AGroupsOffset + 12 * i;
    TkwFontFileCMapGroup g{r.U32(p), r.U32(p + 4), r.U32(p + 8)};
    // Groups whose start is past their end are dropped.
    if (g.StartCode <= g.EndCode) FGroups.push_back(g);
  }
  // Sorting by start code lets MapCode binary-search. Overlapping groups are kept as read.
  std::sort(FGroups.begin(), FGroups.end(),
            [](const auto& a, const auto& b) { return a.StartCode < b.StartCode; });
}

// With groups 10-20 and 30-40, code 35 steps back to 30-40 and gets GlyphId + 5, or GlyphId itself
// for format 13. Code 25 lands on 10-20 and gives 0, and code 5 finds no group and gives 0.
uint32_t TkwFontFileCMapGroupRecord::MapCode(uint32_t ACode) const {
  auto it = std::upper_bound(FGroups.begin(), FGroups.end(), ACode,
                             [](uint32_t c, const auto& g) { return c < g.StartCode; });
  if (it == FGroups.begin()) return 0;
  --it;
  if (ACode > it->EndCode) return 0;
  return IsConstant() ? it->GlyphId : it->GlyphId + (ACode - it->StartCode);
}

// ---- format 10 ----

uint32_t TkwFontFileCMapTrimmedArrayRecord::MapCode(uint32_t ACode) const {
  try {
    TkwFontDataReader r(FData);
    uint32_t first = r.U32(12), count = r.U32(16);
    // The subtraction runs only once ACode is at least first, so it cannot wrap. With first 0x1000
    // and count 3, code 0x1002 reads the glyph at offset 24.
    if (ACode < first || ACode - first >= count) return 0;
    return r.U16(20 + 2 * size_t(ACode - first));
  } catch (const EkwPDFException&) {
    return 0;
  }
}

// ---- format 14 ----

int64_t TkwFontFileCMapUnicodeVariationSequenciesRecord::MapVariation(uint32_t ACode, uint32_t AVariationSelector) const {
  // Records are 11 bytes each from offset 10: a 3-byte selector, then 4-byte offsets to the
  // default and non-default tables, both counted from the subtable start.
  try {
    TkwFontDataReader r(FData);
    uint32_t count = r.U32(6);
    for (size_t i = 0; i < count; ++i) {
      size_t p = 10 + 11 * i;
      if (r.Offset(p, 3) != AVariationSelector) continue;
      uint32_t defaults = r.U32(p + 3), others = r.U32(p + 7);
      if (defaults) {
        uint32_t ranges = r.U32(defaults);
        for (size_t k = 0; k < ranges; ++k) {
          uint32_t start = r.Offset(defaults + 4 + 4 * k, 3);
          uint32_t more = r.U8(defaults + 4 + 4 * k + 3);
          // Default ranges are 4 bytes each: a 3-byte start and one byte of additional codes. A
          // start of 0x4E00 with 2 more covers 0x4E00-0x4E02.
          if (ACode >= start && ACode <= start + more) return -1;
        }
      }
      if (others) {
        uint32_t mappings = r.U32(others);
        for (size_t k = 0; k < mappings; ++k)
          if (r.Offset(others + 4 + 5 * k, 3) == ACode) return r.U16(others + 4 + 5 * k + 3);
      }
      // The first record with this selector decides; any later record with the same selector is
      // not searched.
      return 0;
    }
  } catch (const EkwPDFException&) {
  }
  // Reached when no record has the selector or when a read fails.
  return 0;
}

// ---- format 6 ----

TkwBytes TkwFontFileCMapTrimmedMappingRecord::Write() const {
  TkwBytes out;
  kwPutU16(out, 6);
  // The length is the 10-byte header plus 2 bytes per glyph.
  kwPutU16(out, uint16_t(10 + 2 * FGlyphIdArray.size()));
  kwPutU16(out, FLanguage);
  kwPutU16(out, FFirstCode);
  kwPutU16(out, uint16_t(FGlyphIdArray.size()));
  for (uint16_t g : FGlyphIdArray) kwPutU16(out, g);
  return out;
}

// ---- format 4 ----

uint32_t TkwFontFileCMapSegmentMappingRecord::MapCode(uint32_t ACode) const {
  // Segments are scanned in order and the first one that contains the code decides, so order
  // matters only where segments overlap.
  if (ACode > 0xFFFF) return 0;
  for (const auto& seg : FSegments) {
    if (ACode < seg.StartCode || ACode > seg.EndCode) continue;
    // The delta is added modulo 65536: code 0x41 with delta -62 gives glyph 3.
    if (seg.GlyphBase < 0) return uint16_t(ACode + seg.IdDelta);
    size_t index = size_t(seg.GlyphBase) + (ACode - seg.StartCode);
    // Out-of-range bases, including the marker set by Read, give 0.
    if (index >= FGlyphIdArray.size()) return 0;
    uint16_t glyph = FGlyphIdArray[index];
    return glyph == 0 ? 0 : uint16_t(glyph + seg.IdDelta);
  }
  return 0;
}

// The last segment is left in place because it is normally the 0xFFFF terminator. stable_sort
// keeps segments with equal end codes in their read order. Callers use the true result to mark the
// table and clear the cache.
bool TkwFontFileCMapSegmentMappingRecord::CheckSegments() {
  if (FSegments.size() < 2) return false;
  auto last = FSegments.end() - 1;
  bool sorted = std::is_sorted(FSegments.begin(), last, [](const auto& a, const auto& b) { return a.EndCode < b.EndCode; });
  if (sorted) return false;
  std::stable_sort(FSegments.begin(), last, [](const auto& a, const auto& b) { return a.EndCode < b.EndCode; });
  return true;
}

TkwBytes TkwFontFileCMapSegmentMappingRecord::Write() const {
  std::vector<TSegment> segs = FSegments;
  // Works on a copy, so a missing terminator is added only to the output; the terminator maps
  // 0xFFFF to glyph 0 because 0xFFFF + 1 wraps.
  if (segs.empty() || segs.back().EndCode != 0xFFFF) segs.push_back({0xFFFF, 0xFFFF, 1, -1});
  size_t n = segs.size();
  // power becomes the largest power of two not above n. With n = 5: power 4, selector 2, search
  // range 8 and range shift 10 - 8 = 2.
  uint16_t power = 1, selector = 0;
  while (size_t(power) * 2 <= n) {
    power *= 2;
    ++selector;
  }
  TkwBytes out;
  kwPutU16(out, 4);
  kwPutU16(out, 0);  // length, set below
  kwPutU16(out, FLanguage);
  kwPutU16(out, uint16_t(2 * n));
  kwPutU16(out, uint16_t(2 * power));
  kwPutU16(out, selector);
  kwPutU16(out, uint16_t(2 * n - 2 * power));
  for (const auto& s : segs) kwPutU16(out, s.EndCode);
  // The pad word that separates the end codes from the start codes.
  kwPutU16(out, 0);
  for (const auto& s : segs) kwPutU16(out, s.StartCode);
  for (const auto& s : segs) kwPutU16(out, uint16_t(s.IdDelta));
  // Each segment that maps through the array gets its own copy of its
  // glyphs, so that the range offsets stay right whatever the order.
  std::vector<uint16_t> glyphs;
  for (size_t i = 0; i < n; ++i) {
    const auto& s = segs[i];
    if (s.GlyphBase < 0) {
      kwPutU16(out, 0);
      continue;
    }
    // The offset counts from this segment's range-offset word: n - i words to the end of that
    // array, plus the glyphs already written. With n = 3, i = 1 and 4 glyphs written, it is 4 + 8
    // = 12.
    size_t offset = 2 * (n - i) + 2 * glyphs.size();
    kwPutU16(out, uint16_t(std::min<size_t>(offset, 0xFFFF)));
    // Using a 32-bit counter lets the loop end at an end code of 0xFFFF. Entries past the source
    // array are written as glyph 0.
    for (uint32_t c = s.StartCode; c <= s.EndCode; ++c) {
      size_t index = size_t(s.GlyphBase) + (c - s.StartCode);
      glyphs.push_back(index < FGlyphIdArray.size() ? FGlyphIdArray[index] : 0);
    }
  }
  for (uint16_t g : glyphs) kwPutU16(out, g);
  // Fills in the length word at offset 2, capped at 0xFFFF.
  kwSetU16(out, 2, uint16_t(std::min<size_t>(out.size(), 0xFFFF)));
  return out;
}

std::vector<std::pair<uint16_t, uint16_t>> TkwFontFileCMapSegmentMappingRecord::GetGlyphRanges() const {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  for (const auto& s : FSegments)
    if (!(s.StartCode == 0xFFFF && s.EndCode == 0xFFFF)) out.emplace_back(s.StartCode, s.EndCode);
  return out;
}

std::map<std::string, uint16_t> TkwFontFileCMapSegmentMappingRecord::CreateGlyphMapping(
    const std::vector<std::string>& AGlyphNames) const {
  std::map<std::string, uint16_t> out;
  for (const auto& [start, end] : GetGlyphRanges())
    for (uint32_t c = start; c <= end; ++c) {
      uint32_t glyph = MapCode(c);
      // emplace keeps the first code found for each name, so a glyph reached from several codes
      // keeps its earliest code in segment order. Glyph 0, and glyphs with no name or outside the
      // list, are skipped.
      if (glyph != 0 && glyph < AGlyphNames.size() && !AGlyphNames[glyph].empty()) out.emplace(AGlyphNames[glyph], uint16_t(c));
    }
  return out;
}

TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> TkwFontFileCMapSegmentMappingRecord::CreateDefault(uint16_t AEncodingId) {
  auto rec = kwMake<TkwFontFileCMapSegmentMappingRecord>(3, AEncodingId);
  // Code 0 indexes the one-entry array, which holds glyph 0. The terminator maps 0xFFFF to 0
  // because 0xFFFF + 1 wraps.
  rec->FSegments.push_back({0, 0, 0, 0});
  rec->FGlyphIdArray.push_back(0);
  rec->FSegments.push_back({0xFFFF, 0xFFFF, 1, -1});
  return rec;
}

TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> TkwFontFileCMapSegmentMappingRecord::CreateFromPairs(
    uint16_t AEncodingId, const std::map<uint16_t, uint16_t>& APairs) {
  auto rec = kwMake<TkwFontFileCMapSegmentMappingRecord>(3, AEncodingId);
  for (auto [code, glyph] : APairs) {
    // 0xFFFF is left for the terminator, and glyph 0 would map nothing.
    if (code == 0xFFFF || glyph == 0) continue;
    // The delta is glyph minus code modulo 65536: code 0x41 with glyph 3 stores -62, which MapCode
    // adds back to get 3.
    rec->FSegments.push_back({code, code, int16_t(uint16_t(glyph - code)), -1});
  }
  rec->FSegments.push_back({0xFFFF, 0xFFFF, 1, -1});
  return rec;
}

TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> TkwFontFileCMapSegmentMappingRecord::CreateFromCharset(
    const std::map<uint16_t, uint16_t>& ACharset) {
  std::map<uint16_t, uint16_t> pairs;
  for (auto [sid, glyph] : ACharset) {
    uint16_t unicode = kwISOAdobeToUnicode(sid);
    // Ids with no value are dropped. With duplicate values, the glyph of the lowest id wins,
    // because the charset is iterated in ascending id order.
    if (unicode != 0) pairs.emplace(unicode, glyph);
  }
  return CreateFromPairs(1, pairs);
}

TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> TkwFontFileCMapSegmentMappingRecord::CreateFromByteEncoding(
    const TkwFontFileCMapByteEncodingRecord& ARecord, uint16_t AEncodingId) {
  std::map<uint16_t, uint16_t> pairs;
  for (uint32_t c = 0; c < 256; ++c) {
    uint16_t glyph = ARecord.FGlyphIndexArray[c];
    if (glyph == 0) continue;
    uint16_t code;
    // Symbol encoding moves each byte into the 0xF000 range, so 0x41 becomes 0xF041. Platform 1
    // bytes go through MacRoman, where control bytes are dropped; all other bytes keep their
    // value.
    if (AEncodingId == 0)
      code = uint16_t(0xF000 + c);
    else if (ARecord.FPlatformId == 1) {
      code = kwMacRomanToUnicode(uint8_t(c));
      if (code == 0) continue;
    } else
      code = uint16_t(c);
    pairs.emplace(code, glyph);
  }
  return CreateFromPairs(AEncodingId, pairs);
}

TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> TkwFontFileCMapSegmentMappingRecord::CreateFromTrimmedMapping(
    const TkwFontFileCMapTrimmedMappingRecord& ARecord, uint16_t AEncodingId) {
  auto rec = kwMake<TkwFontFileCMapSegmentMappingRecord>(3, AEncodingId);
  // The run is capped so it ends below 0xFFFF, which leaves that code for the terminator. First
  // 0xFFF0 with 20 glyphs keeps 15 codes, 0xFFF0-0xFFFE.
  size_t count = std::min<size_t>(ARecord.FGlyphIdArray.size(), 0xFFFF - size_t(ARecord.FFirstCode));
  if (count > 0) {
    uint32_t first = ARecord.FFirstCode;
    // Symbol encoding shifts the run by 0xF000 only when the whole run still fits, so first 0x20
    // with 0xE0 glyphs becomes 0xF020-0xF0FF.
    if (AEncodingId == 0 && first + 0xF000 + count <= 0xFFFF) first += 0xF000;
    rec->FGlyphIdArray.assign(ARecord.FGlyphIdArray.begin(), ARecord.FGlyphIdArray.begin() + count);
    // One segment indexes the copied array from 0 with delta 0.
    rec->FSegments.push_back({uint16_t(first), uint16_t(first + count - 1), 0, 0});
  }
  rec->FSegments.push_back({0xFFFF, 0xFFFF, 1, -1});
  return rec;
}

TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> TkwFontFileCMapSegmentMappingRecord::CreateFromSegmentMapping(
    const TkwFontFileCMapSegmentMappingRecord& ARecord, uint16_t AEncodingId) {
  auto rec = kwMake<TkwFontFileCMapSegmentMappingRecord>(3, AEncodingId);
  rec->FSegments = ARecord.FSegments;
  rec->FGlyphIdArray = ARecord.FGlyphIdArray;
  // The result is not needed, because the record is new and the sort applies to it either way.
  rec->CheckSegments();
  return rec;
}

// ---- the table ----

TkwFontFileCMapTable::TkwFontFileCMapTable(TkwBytes AData) : TkwFontFileBinaryTable("cmap", std::move(AData)) {
  TkwFontDataReader r(FData);
  if (!r.Has(0, 4)) return;
  FVersion = r.U16(0);
  size_t count = r.U16(2);
  // The loop stops at the first encoding record that does not fit in the data.
  for (size_t i = 0; i < count && r.Has(4 + 8 * i, 8); ++i) {
    size_t p = 4 + 8 * i;
    uint16_t platform = r.U16(p), encoding = r.U16(p + 2);
    uint32_t offset = r.U32(p + 4);
    try {
      // Subtable offsets count from the start of the table. Null results, meaning unknown formats,
      // are dropped.
      auto rec = TkwFontFileCMapCustomFormatRecord::Read(platform, encoding, FData, offset);
      if (rec) FCMapTables.push_back(rec);
    } catch (const EkwPDFException&) {
      // A subtable that does not fit is left out.
      MarkForWrite();
    }
  }
}

void TkwFontFileCMapTable::Clear() {
  FCMapTables.clear();
  std::lock_guard lock(FCacheLock);
  // Cached results came from the old list.
  FMappedGlyphCache.clear();
  MarkForWrite();
}

void TkwFontFileCMapTable::Add(TkwFontFileCMapCustomFormatRecord* ARecord) {
  FCMapTables.emplace_back(ARecord);
  std::lock_guard lock(FCacheLock);
  FMappedGlyphCache.clear();
  MarkForWrite();
}

TkwFontFileCMapCustomFormatRecord* TkwFontFileCMapTable::Find(uint16_t APlatformId, uint16_t AEncodingId) const {
  for (const auto& rec : FCMapTables)
    if (rec->FPlatformId == APlatformId && rec->FEncodingId == AEncodingId) return rec.get();
  return nullptr;
}

uint32_t TkwFontFileCMapTable::MapCode(uint32_t ACharacter) {
  {
    std::lock_guard lock(FCacheLock);
    auto it = FMappedGlyphCache.find(ACharacter);
    if (it != FMappedGlyphCache.end()) return it->second;
  }
  // Zero results are cached too, so unmapped codes are not scanned again. Format 14 always returns
  // 0, so it never decides a result.
  uint32_t glyph = 0;
  for (const auto& rec : FCMapTables) {
    glyph = rec->MapCode(ACharacter);
    if (glyph != 0) break;
  }
  std::lock_guard lock(FCacheLock);
  FMappedGlyphCache.emplace(ACharacter, glyph);
  return glyph;
}

// Wants encoding 0 for symbolic fonts and 1 otherwise. A matching subtable is returned after its
// segments are sorted, and the other subtables stay. Otherwise the last format 6, else the last
// format 0, else the last format 4 subtable is converted, or a default is made, and that one
// record replaces the whole list.
TkwFontFileCMapSegmentMappingRecord* TkwFontFileCMapTable::Validate(bool ASkipEncodingValidation, bool AIsSymbolic) {
  uint16_t wanted = AIsSymbolic ? 0 : 1;
  TkwFontFileCMapTrimmedMappingRecord* lastTrimmed = nullptr;
  TkwFontFileCMapByteEncodingRecord* lastByte = nullptr;
  TkwFontFileCMapSegmentMappingRecord* lastSegment = nullptr;
  for (const auto& rec : FCMapTables) {
    if (rec->Format() == 4) {
      auto* seg = static_cast<TkwFontFileCMapSegmentMappingRecord*>(rec.get());
      if (rec->FPlatformId == 3 && (ASkipEncodingValidation || rec->FEncodingId == wanted)) {
        if (seg->CheckSegments()) {
          MarkForWrite();
          std::lock_guard lock(FCacheLock);
          FMappedGlyphCache.clear();
        }
        return seg;
      }
      lastSegment = seg;
    } else if (rec->Format() == 6) {
      lastTrimmed = static_cast<TkwFontFileCMapTrimmedMappingRecord*>(rec.get());
    } else if (rec->Format() == 0) {
      lastByte = static_cast<TkwFontFileCMapByteEncodingRecord*>(rec.get());
    }
  }
  TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> made;
  if (lastTrimmed)
    made = TkwFontFileCMapSegmentMappingRecord::CreateFromTrimmedMapping(*lastTrimmed, wanted);
  else if (lastByte)
    made = TkwFontFileCMapSegmentMappingRecord::CreateFromByteEncoding(*lastByte, wanted);
  else if (lastSegment)
    made = TkwFontFileCMapSegmentMappingRecord::CreateFromSegmentMapping(*lastSegment, wanted);
  else
    made = TkwFontFileCMapSegmentMappingRecord::CreateDefault(wanted);
  FCMapTables.clear();
  FCMapTables.emplace_back(made.get());
  {
    std::lock_guard lock(FCacheLock);
    FMappedGlyphCache.clear();
  }
  MarkForWrite();
  return made.get();
}

void TkwFontFileCMapTable::PopulateEncoding(std::array<uint16_t, 256>& AEncoding) const {
  for (const auto& rec : FCMapTables) {
    // Only format 0 and 6 subtables contribute, and only to slots that are still 0, so earlier
    // subtables and values present on entry win.
    if (rec->Format() != 0 && rec->Format() != 6) continue;
    for (uint32_t c = 0; c < 256; ++c)
      if (AEncoding[c] == 0) AEncoding[c] = uint16_t(rec->MapCode(c));
  }
}

void TkwFontFileCMapTable::DoApplyChanges(TkwBytes& AOut) {
  kwPutU16(AOut, FVersion);
  kwPutU16(AOut, uint16_t(FCMapTables.size()));
  std::vector<TkwBytes> bodies;
  // Bodies are built first so the directory can hold their offsets.
  for (const auto& rec : FCMapTables) bodies.push_back(rec->Write());
  // Offsets count from the table start after the 4-byte header and 8 bytes per record. With 2
  // subtables, the first starts at 20 and the second at 20 plus the first body's size.
  uint32_t offset = uint32_t(4 + 8 * FCMapTables.size());
  for (size_t i = 0; i < FCMapTables.size(); ++i) {
    kwPutU16(AOut, FCMapTables[i]->FPlatformId);
    kwPutU16(AOut, FCMapTables[i]->FEncodingId);
    kwPutU32(AOut, offset);
    offset += uint32_t(bodies[i].size());
  }
  // Bodies follow in the same order as the directory, which keeps the offsets correct.
  for (const auto& b : bodies) kwPutBytes(AOut, b);
}

}  // namespace kw
