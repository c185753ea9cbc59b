/*
 * Parses and rewrites the individual tables of a TrueType or OpenType file. Each table class reads
 * its fields from its raw bytes in the constructor, keeping defaults when the data is too short.
 * Validate methods and setters change fields and call MarkForWrite. DoApplyChanges then serializes
 * the fields back as big-endian bytes, either from scratch or over a copy of the original data so
 * that trailing fields survive. The glyf table keeps parsed glyph descriptions keyed by glyph
 * index, and LayoutOffsets and LayoutData apply the same padding and selection, so a loca table
 * built from the offsets matches the written glyph data.
 */
#include "engine/fonts/kwFontFileTable.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwFontFileCMapTable.h"
#include "engine/fonts/kwFontDataReader.h"

namespace kw {

namespace {

// Converts to 16.16 fixed point through a signed value so negatives keep their two's-complement
// bits. 1.0 becomes 0x00010000 and -12.5 becomes 0xFFF38000.
uint32_t ToFixed(double AValue) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(AValue * 65536.0))); }

// The 258 glyph names of the standard Macintosh ordering that post tables of
// versions 1 and 2 refer to by index.
const char* const kMacGlyphNames[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
    "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave",
    "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis",
    "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis",
    "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent", "sterling", "section",
    "bullet", "paragraph", "germandbls", "registered", "copyright", "trademark", "acute", "dieresis", "notequal",
    "AE", "Oslash", "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation",
    "product", "pi", "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown",
    "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta", "guillemotleft", "guillemotright",
    "ellipsis", "nonbreakingspace", "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft",
    "quotedblright", "quoteleft", "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction",
    "currency", "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase",
    "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex",
    "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla", "scedilla",
    "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};

TkwBytes Utf16BE(const std::string& AText) {
  TkwBytes out;
  // Each byte becomes one 16-bit unit with a zero high byte, so 'A' becomes 00 41. Multi-byte
  // UTF-8 sequences are not decoded.
  for (unsigned char c : AText) kwPutU16(out, c);
  return out;
}

}  // namespace

// ---- head ----

TkwFontFileHeadTable::TkwFontFileHeadTable(TkwBytes AData) : TkwFontFileBinaryTable("head", std::move(AData)) {
  TkwFontDataReader r(FData);
  // The fixed part of head is 54 bytes. Shorter data keeps every default, and short but nonempty
  // data is marked so the table is rewritten in full.
  if (!r.Has(0, 54)) {
    if (!FData.empty()) MarkForWrite();
    return;
  }
  // Version and revision are signed 16.16 fixed values.
  FVersion = int32_t(r.U32(0)) / 65536.0;
  FFontRevision = int32_t(r.U32(4)) / 65536.0;
  FCheckSumAdjustment = r.U32(8);
  FMagicNumber = r.U32(12);
  FFlags = r.U16(16);
  FUnitsPerEm = r.U16(18);
  // Dates are 64-bit values stored as two 32-bit words, high word first.
  FCreated = (int64_t(r.U32(20)) << 32) | r.U32(24);
  FModified = (int64_t(r.U32(28)) << 32) | r.U32(32);
  FXMin = r.S16(36);
  FYMin = r.S16(38);
  FXMax = r.S16(40);
  FYMax = r.S16(42);
  FMacStyle = r.U16(44);
  FLowestRecPPEM = r.U16(46);
  FFontDirectionHint = r.S16(48);
  FIndexToLocFormat = r.S16(50);
  FGlyphDataFormat = r.S16(52);
}

// Grows the font box to cover every glyph box but never shrinks it. All-zero boxes, as empty
// glyphs have, are skipped. The table is marked only when a bound actually moved.
void TkwFontFileHeadTable::Validate(const std::vector<std::array<int16_t, 4>>& AGlyphBoxes) {
  int16_t x0 = FXMin, y0 = FYMin, x1 = FXMax, y1 = FYMax;
  for (const auto& b : AGlyphBoxes) {
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) continue;
    x0 = std::min(x0, b[0]);
    y0 = std::min(y0, b[1]);
    x1 = std::max(x1, b[2]);
    y1 = std::max(y1, b[3]);
  }
  if (x0 != FXMin || y0 != FYMin || x1 != FXMax || y1 != FYMax) {
    FXMin = x0;
    FYMin = y0;
    FXMax = x1;
    FYMax = y1;
    MarkForWrite();
  }
}

void TkwFontFileHeadTable::DoApplyChanges(TkwBytes& AOut) {
  // Writes the fields in the order the constructor reads them.
  kwPutU32(AOut, ToFixed(FVersion));
  kwPutU32(AOut, ToFixed(FFontRevision));
  kwPutU32(AOut, FCheckSumAdjustment);
  kwPutU32(AOut, FMagicNumber);
  kwPutU16(AOut, FFlags);
  kwPutU16(AOut, FUnitsPerEm);
  kwPutU32(AOut, uint32_t(uint64_t(FCreated) >> 32));
  kwPutU32(AOut, uint32_t(FCreated));
  kwPutU32(AOut, uint32_t(uint64_t(FModified) >> 32));
  kwPutU32(AOut, uint32_t(FModified));
  // Signed fields are cast to uint16_t so their two's-complement bits are kept.
  for (int16_t v : {FXMin, FYMin, FXMax, FYMax}) kwPutU16(AOut, uint16_t(v));
  kwPutU16(AOut, FMacStyle);
  kwPutU16(AOut, FLowestRecPPEM);
  kwPutU16(AOut, uint16_t(FFontDirectionHint));
  kwPutU16(AOut, uint16_t(FIndexToLocFormat));
  kwPutU16(AOut, uint16_t(FGlyphDataFormat));
}

// ---- hhea ----

TkwFontFileHheaTable::TkwFontFileHheaTable(TkwBytes AData) : TkwFontFileBinaryTable("hhea", std::move(AData)) {
  TkwFontDataReader r(FData);
  // hhea's fixed part is 36 bytes. The reserved words at bytes 24 to 31 are not read.
  if (!r.Has(0, 36)) {
    if (!FData.empty()) MarkForWrite();
    return;
  }
  FVersion = int32_t(r.U32(0)) / 65536.0;
  FAscender = r.S16(4);
  FDescender = r.S16(6);
  FLineGap = r.S16(8);
  FAdvanceWidthMax = r.U16(10);
  FMinLeftSideBearing = r.S16(12);
  FMinRightSideBearing = r.S16(14);
  FXMaxExtent = r.S16(16);
  FCaretSlopeRise = r.S16(18);
  FCaretSlopeRun = r.S16(20);
  FCaretOffset = r.S16(22);
  FMetricDataFormat = r.S16(32);
  FNumberOfHMetrics = r.U16(34);
}

void TkwFontFileHheaTable::Validate() {
  // A font whose ascender and descender are both 0 gets 1 and -1, so the line height is never
  // zero.
  if (FAscender == 0 && FDescender == 0) {
    FAscender = 1;
    FDescender = -1;
    MarkForWrite();
  }
}

void TkwFontFileHheaTable::DoApplyChanges(TkwBytes& AOut) {
  kwPutU32(AOut, ToFixed(FVersion));
  for (int16_t v : {FAscender, FDescender, FLineGap}) kwPutU16(AOut, uint16_t(v));
  kwPutU16(AOut, FAdvanceWidthMax);
  for (int16_t v : {FMinLeftSideBearing, FMinRightSideBearing, FXMaxExtent, FCaretSlopeRise, FCaretSlopeRun,
                    FCaretOffset})
    kwPutU16(AOut, uint16_t(v));
  // The four reserved words at bytes 24 to 31 are written as zeros.
  for (int i = 0; i < 4; ++i) kwPutU16(AOut, 0);
  kwPutU16(AOut, uint16_t(FMetricDataFormat));
  kwPutU16(AOut, FNumberOfHMetrics);
}

// ---- hmtx ----

void TkwFontFileHmtxTable::Validate(TkwFontFile& AFontFile) {
  int glyphs = AFontFile.MaxpTable() ? AFontFile.MaxpTable()->GlyphCount() : 0;
  int metrics = AFontFile.HheaTable() ? AFontFile.HheaTable()->FNumberOfHMetrics : 0;
  // Expects 4 bytes per glyph or per hMetric, whichever count is larger, so 300 glyphs with 250
  // metrics expect 1200 bytes. A missing maxp or hhea counts as 0.
  FExpectedDataSize = 4 * size_t(std::max(glyphs, metrics));
  // Only short data is marked. DoApplyChanges then pads it with zeros, and longer data is written
  // unchanged.
  if (FData.size() < FExpectedDataSize) MarkForWrite();
}

void TkwFontFileHmtxTable::DoApplyChanges(TkwBytes& AOut) {
  AOut = FData;
  if (AOut.size() < FExpectedDataSize) AOut.resize(FExpectedDataSize, 0);
}

const std::vector<int16_t>& TkwFontFileHmtxTable::AdvanceWidths(int AGlyphCount, int ANumberOfHMetrics) {
  // The result is cached after the first call, so later calls ignore their arguments.
  if (FAdvanceWidthsRead) return FAdvanceWidths;
  FAdvanceWidthsRead = true;
  size_t count = size_t(std::max(AGlyphCount, ANumberOfHMetrics));
  FAdvanceWidths.assign(count, 0);
  TkwFontDataReader r(FData);
  // The vector has max(glyphs, metrics) entries. They stay all zero when the data cannot hold
  // ANumberOfHMetrics full 4-byte entries.
  if (ANumberOfHMetrics <= 0 || !r.Has(0, 4 * size_t(ANumberOfHMetrics))) return FAdvanceWidths;
  for (int i = 0; i < ANumberOfHMetrics; ++i) FAdvanceWidths[i] = r.S16(4 * size_t(i));
  // Glyphs past the last metric repeat its advance. With 2 metrics of 500 and 600 and 4 glyphs,
  // the widths are 500, 600, 600, 600.
  for (size_t i = ANumberOfHMetrics; i < count; ++i) FAdvanceWidths[i] = FAdvanceWidths[ANumberOfHMetrics - 1];
  return FAdvanceWidths;
}

// ---- maxp ----

TkwFontFileMaxpTable::TkwFontFileMaxpTable(TkwBytes AData) : TkwFontFileBinaryTable("maxp", std::move(AData)) {
  TkwFontDataReader r(FData);
  // The glyph count is the word at offset 4, after the 32-bit version. Shorter data keeps the
  // default.
  if (r.Has(4, 2)) FGlyphCount = r.U16(4);
}

TkwPDFRef<TkwFontFileMaxpTable> TkwFontFileMaxpTable::Create(uint16_t AGlyphCount) {
  TkwBytes data;
  // The new table is six bytes: the version word followed by the glyph count.
  kwPutU32(data, 0x00005000);
  kwPutU16(data, AGlyphCount);
  return kwMake<TkwFontFileMaxpTable>(std::move(data));
}

void TkwFontFileMaxpTable::DoApplyChanges(TkwBytes& AOut) {
  AOut = FData;
  // Data shorter than six bytes is replaced by a fresh version word. The glyph count is then
  // written at offset 4, and any later fields are kept.
  if (AOut.size() < 6) {
    AOut.assign(6, 0);
    kwSetU32(AOut, 0, 0x00005000);
  }
  kwSetU16(AOut, 4, FGlyphCount);
}

// ---- OS/2 ----

TkwFontFileOS2Table::TkwFontFileOS2Table(TkwBytes AData) : TkwFontFileBinaryTable("OS/2", std::move(AData)) {
  TkwFontDataReader r(FData);
  // The version 0 fields fill 78 bytes. Version 1 adds code page ranges at 78 to 85, and version 2
  // and later add five words at 86 to 95. Each extra block is read only when its bytes are
  // present.
  if (!r.Has(0, 78)) {
    if (!FData.empty()) MarkForWrite();
    return;
  }
  FVersion = r.U16(0);
  FAvgCharWidth = r.S16(2);
  FWeightClass = r.U16(4);
  FWidthClass = r.U16(6);
  FType = r.U16(8);
  // The eleven signed words from offset 10 to 31 are read through pointers, in table order.
  int16_t* words[] = {&FSubscriptXSize,     &FSubscriptYSize,     &FSubscriptXOffset, &FSubscriptYOffset,
                      &FSuperscriptXSize,   &FSuperscriptYSize,   &FSuperscriptXOffset, &FSuperscriptYOffset,
                      &FStrikeoutSize,      &FStrikeoutPosition,  &FFamilyClass};
  for (size_t i = 0; i < 11; ++i) *words[i] = r.S16(10 + 2 * i);
  for (size_t i = 0; i < 10; ++i) FPanose[i] = r.U8(32 + i);
  for (size_t i = 0; i < 4; ++i) FUnicodeRange[i] = r.U32(42 + 4 * i);
  // The vendor tag is kept as its four raw bytes.
  FVendor.assign(reinterpret_cast<const char*>(FData.data() + 58), 4);
  FSelection = r.U16(62);
  FFirstCharIndex = r.U16(64);
  FLastCharIndex = r.U16(66);
  FTypoAscender = r.S16(68);
  FTypoDescender = r.S16(70);
  FTypoLineGap = r.S16(72);
  FWinAscent = r.U16(74);
  FWinDescent = r.U16(76);
  if (FVersion >= 1 && r.Has(78, 8)) {
    FCodePageRange[0] = r.U32(78);
    FCodePageRange[1] = r.U32(82);
  }
  if (FVersion >= 2 && r.Has(86, 10)) {
    FXHeight = r.S16(86);
    FCapHeight = r.S16(88);
    FDefaultChar = r.U16(90);
    FBreakChar = r.U16(92);
    FMaxContext = r.U16(94);
  }
}

void TkwFontFileOS2Table::DoApplyChanges(TkwBytes& AOut) {
  // Later versions' fields beyond version 4 are kept as they were.
  size_t needed = FVersion >= 2 ? 96 : FVersion == 1 ? 86 : 78;
  // Writes over a copy of the original data, padded with zeros to 78, 86 or 96 bytes depending on
  // the version, so any bytes past those fields are kept.
  AOut = FData;
  if (AOut.size() < needed) AOut.resize(needed, 0);
  kwSetU16(AOut, 0, FVersion);
  kwSetU16(AOut, 2, uint16_t(FAvgCharWidth));
  kwSetU16(AOut, 4, FWeightClass);
  kwSetU16(AOut, 6, FWidthClass);
  kwSetU16(AOut, 8, FType);
  const int16_t words[] = {FSubscriptXSize,   FSubscriptYSize,   FSubscriptXOffset, FSubscriptYOffset,
                           FSuperscriptXSize, FSuperscriptYSize, FSuperscriptXOffset, FSuperscriptYOffset,
                           FStrikeoutSize,    FStrikeoutPosition, FFamilyClass};
  for (size_t i = 0; i < 11; ++i) kwSetU16(AOut, 10 + 2 * i, uint16_t(words[i]));
  for (size_t i = 0; i < 10; ++i) AOut[32 + i] = FPanose[i];
  for (size_t i = 0; i < 4; ++i) kwSetU32(AOut, 42 + 4 * i, FUnicodeRange[i]);
  // The vendor tag is cut or space-padded to exactly four bytes.
  for (size_t i = 0; i < 4; ++i) AOut[58 + i] = i < FVendor.size() ? uint8_t(FVendor[i]) : uint8_t(' ');
  kwSetU16(AOut, 62, FSelection);
  kwSetU16(AOut, 64, FFirstCharIndex);
  kwSetU16(AOut, 66, FLastCharIndex);
  kwSetU16(AOut, 68, uint16_t(FTypoAscender));
  kwSetU16(AOut, 70, uint16_t(FTypoDescender));
  kwSetU16(AOut, 72, uint16_t(FTypoLineGap));
  kwSetU16(AOut, 74, FWinAscent);
  kwSetU16(AOut, 76, FWinDescent);
  if (FVersion >= 1) {
    kwSetU32(AOut, 78, FCodePageRange[0]);
    kwSetU32(AOut, 82, FCodePageRange[1]);
  }
  if (FVersion >= 2) {
    kwSetU16(AOut, 86, uint16_t(FXHeight));
    kwSetU16(AOut, 88, uint16_t(FCapHeight));
    kwSetU16(AOut, 90, FDefaultChar);
    kwSetU16(AOut, 92, FBreakChar);
    kwSetU16(AOut, 94, FMaxContext);
  }
}

// ---- name ----

TkwFontFileNameTable::TkwFontFileNameTable(TkwBytes AData) : TkwFontFileBinaryTable("name", std::move(AData)) {
  TkwFontDataReader r(FData);
  // The header holds the format, the record count and the storage offset. Records are read in
  // 12-byte steps until the count or the data runs out.
  if (!r.Has(0, 6)) return;
  uint16_t count = r.U16(2);
  size_t storage = r.U16(4);
  for (size_t i = 0; i < count && r.Has(6 + 12 * i, 12); ++i) {
    size_t p = 6 + 12 * i;
    TkwFontFileNameRecord rec;
    rec.PlatformId = r.U16(p);
    rec.EncodingId = r.U16(p + 2);
    rec.LanguageId = r.U16(p + 4);
    rec.NameId = r.U16(p + 6);
    size_t length = r.U16(p + 8), offset = r.U16(p + 10);
    // A record whose text lies outside the data is dropped instead of failing the whole table.
    if (!r.Has(storage + offset, length)) continue;
    rec.Text = r.Bytes(storage + offset, length);
    FNamingTable.push_back(std::move(rec));
  }
}

TkwPDFRef<TkwFontFileNameTable> TkwFontFileNameTable::Create(TkwFontFileCMapTable* ACMap, const std::string& AFontName) {
  auto table = kwMake<TkwFontFileNameTable>();
  table->AddName(ACMap, AFontName);
  return table;
}

std::u16string TkwFontFileNameTable::FindName(uint16_t APlatformId, uint16_t AEncodingId, uint16_t ALanguageId,
                                              uint16_t ANameId) const {
  for (const auto& rec : FNamingTable) {
    if (rec.PlatformId != APlatformId || rec.EncodingId != AEncodingId || rec.LanguageId != ALanguageId ||
        rec.NameId != ANameId)
      continue;
    std::u16string out;
    // Platforms 0 and 3 hold UTF-16BE text, decoded in byte pairs with a trailing odd byte
    // dropped. Text on other platforms is widened one byte per unit.
    if (rec.PlatformId == 0 || rec.PlatformId == 3) {
      for (size_t i = 0; i + 1 < rec.Text.size(); i += 2) out.push_back(char16_t((rec.Text[i] << 8) | rec.Text[i + 1]));
    } else {
      for (uint8_t c : rec.Text) out.push_back(char16_t(c));
    }
    return out;
  }
  // An unmatched key returns an empty string, the same result as an empty name.
  return {};
}

std::u16string TkwFontFileNameTable::FirstOf(uint16_t APlatformId, uint16_t ANameId) const {
  // Takes the first record with this platform and name id, whatever its encoding and language.
  for (const auto& rec : FNamingTable)
    if (rec.PlatformId == APlatformId && rec.NameId == ANameId)
      return FindName(rec.PlatformId, rec.EncodingId, rec.LanguageId, rec.NameId);
  return {};
}

std::u16string TkwFontFileNameTable::FamilyName() const { return FirstOf(3, 1); }
std::u16string TkwFontFileNameTable::MacFamilyName() const { return FirstOf(1, 1); }
std::u16string TkwFontFileNameTable::PostScriptName() const {
  std::u16string name = FirstOf(3, 6);
  // The Windows PostScript name is preferred, with the Macintosh one as the fallback when it is
  // missing or empty.
  return name.empty() ? FirstOf(1, 6) : name;
}

void TkwFontFileNameTable::AddName(TkwFontFileCMapTable* ACMap, const std::string& AFontName) {
  // Replaces every record with six names (ids 1 to 6) for each cmap subtable's platform and
  // encoding, or for (3,1) when there is no cmap. Windows records use language 1033, all others 0.
  FNamingTable.clear();
  // The name is cut to its first 31 bytes.
  std::string name = AFontName.substr(0, 31);
  std::vector<std::pair<uint16_t, uint16_t>> targets;
  if (ACMap)
    for (const auto& sub : ACMap->FCMapTables) targets.emplace_back(sub->FPlatformId, sub->FEncodingId);
  if (targets.empty()) targets.emplace_back(3, 1);
  for (auto [platform, encoding] : targets) {
    const std::pair<uint16_t, std::string> records[] = {{1, name},      {2, "Regular"}, {3, name},
                                                         {4, name},      {5, "0.0"},     {6, name}};
    for (const auto& [id, text] : records) {
      TkwFontFileNameRecord rec;
      rec.PlatformId = platform;
      rec.EncodingId = encoding;
      rec.LanguageId = platform == 3 ? 1033 : 0;
      rec.NameId = id;
      rec.Text = Utf16BE(text);
      FNamingTable.push_back(std::move(rec));
    }
  }
  MarkForWrite();
}

void TkwFontFileNameTable::DoApplyChanges(TkwBytes& AOut) {
  std::vector<TkwFontFileNameRecord> records = FNamingTable;
  // Records are written sorted by platform, encoding, language and name id. stable_sort keeps
  // duplicate keys in their stored order.
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return std::tie(a.PlatformId, a.EncodingId, a.LanguageId, a.NameId) <
           std::tie(b.PlatformId, b.EncodingId, b.LanguageId, b.NameId);
  });
  kwPutU16(AOut, 0);
  kwPutU16(AOut, uint16_t(records.size()));
  // Storage starts right after the 6-byte header and the 12-byte records, so 12 records put it at
  // 150.
  kwPutU16(AOut, uint16_t(6 + 12 * records.size()));
  TkwBytes storage;
  for (const auto& rec : records) {
    kwPutU16(AOut, rec.PlatformId);
    kwPutU16(AOut, rec.EncodingId);
    kwPutU16(AOut, rec.LanguageId);
    kwPutU16(AOut, rec.NameId);
    // Lengths and offsets are 16-bit, so text past 65535 bytes is cut and offsets saturate at
    // 0xFFFF.
    kwPutU16(AOut, uint16_t(std::min<size_t>(rec.Text.size(), 0xFFFF)));
    kwPutU16(AOut, uint16_t(std::min<size_t>(storage.size(), 0xFFFF)));
    storage.insert(storage.end(), rec.Text.begin(), rec.Text.begin() + std::min<size_t>(rec.Text.size(), 0xFFFF));
  }
  kwPutBytes(AOut, storage);
}

// ---- post ----

TkwFontFilePostTable::TkwFontFilePostTable(TkwBytes AData) : TkwFontFileBinaryTable("post", std::move(AData)) {
  TkwFontDataReader r(FData);
  // Any field needs the 32-byte header. Shorter data leaves every default and an empty name list.
  if (!r.Has(0, 32)) return;
  uint32_t version = r.U32(0);
  FVersion = int32_t(version) / 65536.0;
  FItalicAngle = int32_t(r.U32(4)) / 65536.0;
  FUnderlinePosition = r.S16(8);
  FUnderlineThickness = r.S16(10);
  FIsFixedPitch = r.U32(12);
  FMinMemType42 = r.U32(16);
  FMaxMemType42 = r.U32(20);
  FMinMemType1 = r.U32(24);
  FMaxMemType1 = r.U32(28);
  // Version 1 uses the 258 standard names in order, while version 2 gives a name index for each
  // glyph.
  if (version == 0x00010000) {
    FGlyphNames.assign(kMacGlyphNames, kMacGlyphNames + 258);
  } else if (version == 0x00020000 && r.Has(32, 2)) {
    uint16_t count = r.U16(32);
    if (!r.Has(34, 2 * size_t(count))) return;
    std::vector<std::string> extra;
    size_t p = 34 + 2 * size_t(count);
    // Custom names are length-prefixed strings placed after the index array. Reading stops at the
    // first one that would run past the end.
    while (p < r.Size()) {
      size_t length = r.U8(p);
      if (!r.Has(p + 1, length)) break;
      extra.emplace_back(reinterpret_cast<const char*>(FData.data() + p + 1), length);
      p += 1 + length;
    }
    FGlyphNames.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      uint16_t index = r.U16(34 + 2 * i);
      // Indices below 258 pick standard names, and higher ones pick custom names counted from 258.
      // An index beyond both gets an empty name, so glyph positions stay aligned.
      if (index < 258)
        FGlyphNames.emplace_back(kMacGlyphNames[index]);
      else if (size_t(index - 258) < extra.size())
        FGlyphNames.push_back(extra[index - 258]);
      else
        FGlyphNames.emplace_back();
    }
  }
}

int TkwFontFilePostTable::FindGlyph(const std::string& AName) const {
  // Linear search that returns the first glyph with the name, or -1 when none has it.
  for (size_t i = 0; i < FGlyphNames.size(); ++i)
    if (FGlyphNames[i] == AName) return int(i);
  return -1;
}

void TkwFontFilePostTable::DoApplyChanges(TkwBytes& AOut) {
  // Written as version 3: the glyph names of the original stay out.
  kwPutU32(AOut, 0x00030000);
  kwPutU32(AOut, ToFixed(FItalicAngle));
  kwPutU16(AOut, uint16_t(FUnderlinePosition));
  kwPutU16(AOut, uint16_t(FUnderlineThickness));
  for (uint32_t v : {FIsFixedPitch, FMinMemType42, FMaxMemType42, FMinMemType1, FMaxMemType1}) kwPutU32(AOut, v);
}

// ---- kern ----

TkwFontFileKernTable::TkwFontFileKernTable(TkwBytes AData) : TkwFontFileBinaryTable("kern", std::move(AData)) {
  TkwFontDataReader r(FData);
  // Only the version 0 layout is read. Anything else leaves the pair map empty.
  if (!r.Has(0, 4) || r.U16(0) != 0) return;
  size_t count = r.U16(2), p = 4;
  for (size_t t = 0; t < count && r.Has(p, 6); ++t) {
    size_t length = r.U16(p + 2);
    uint16_t coverage = r.U16(p + 4);
    // Keeps horizontal subtables of format 0: the coverage high byte is 0 and bit 0 is set. Their
    // 6-byte pairs follow an 8-byte block holding the pair count and search fields.
    if ((coverage >> 8) == 0 && (coverage & 1) && r.Has(p + 6, 8)) {
      size_t pairs = r.U16(p + 6);
      for (size_t i = 0; i < pairs && r.Has(p + 14 + 6 * i, 6); ++i) {
        size_t q = p + 14 + 6 * i;
        // The key holds the left glyph in the high 16 bits and the right glyph in the low 16.
        // emplace keeps the first value when a pair is repeated.
        FKerning.emplace((uint32_t(r.U16(q)) << 16) | r.U16(q + 2), r.S16(q + 4));
      }
    }
    // A subtable length below its own 6-byte header would not advance, so parsing stops there.
    if (length < 6) break;
    p += length;
  }
}

int16_t TkwFontFileKernTable::GetKerning(uint16_t AGlyphIndex1, uint16_t AGlyphIndex2) const {
  auto it = FKerning.find((uint32_t(AGlyphIndex1) << 16) | AGlyphIndex2);
  // Pairs not in the table kern by 0.
  return it == FKerning.end() ? 0 : it->second;
}

// ---- loca ----

void TkwFontFileLocaTable::ReadOffsets(bool ALongFormat, int AGlyphCount) {
  FLongFormat = ALongFormat;
  FGlyphOffsets.clear();
  TkwFontDataReader r(FData);
  size_t step = ALongFormat ? 4 : 2;
  size_t available = FData.size() / step;
  // At most glyphs + 1 offsets are read, fewer when the data is shorter. A count of 0 or less
  // reads every offset the data holds.
  size_t count = AGlyphCount > 0 ? std::min(size_t(AGlyphCount) + 1, available) : available;
  FGlyphOffsets.reserve(count);
  for (size_t i = 0; i < count; ++i)
    FGlyphOffsets.push_back(ALongFormat ? r.U32(4 * i) : uint32_t(r.U16(2 * i)) * 2);
}

void TkwFontFileLocaTable::SetOffsets(std::vector<uint32_t> AOffsets, bool ALongFormat) {
  FGlyphOffsets = std::move(AOffsets);
  FLongFormat = ALongFormat;
  MarkForWrite();
}

void TkwFontFileLocaTable::DoApplyChanges(TkwBytes& AOut) {
  for (uint32_t v : FGlyphOffsets) {
    if (FLongFormat)
      kwPutU32(AOut, v);
    else
      kwPutU16(AOut, v / 2);
  }
}

// ---- glyf ----

bool TkwFontFileGlyphTable::ParseGlyph(const TkwBytes& AData, TkwFontFileGlyphDescription& AGlyph) {
  // Checks that a glyph's bytes hold everything its header claims, reading the box and, for
  // composite glyphs, the component glyph indices. A read or check that throws the engine's
  // exception yields false.
  try {
    TkwFontDataReader r(AData);
    int16_t contours = r.S16(0);
    AGlyph.XMin = r.S16(2);
    AGlyph.YMin = r.S16(4);
    AGlyph.XMax = r.S16(6);
    AGlyph.YMax = r.S16(8);
    AGlyph.Components.clear();
    if (contours >= 0) {
      size_t p = 10;
      int last = -1;
      // End point indices must not decrease. The last one plus one is the point count, which is 0
      // for a glyph with no contours.
      for (int i = 0; i < contours; ++i) {
        int end = r.U16(p + 2 * size_t(i));
        if (end < last) return false;
        last = end;
      }
      p += 2 * size_t(contours);
      size_t points = size_t(last + 1);
      size_t instructions = r.U16(p);
      p += 2;
      r.Check(p, instructions);
      p += instructions;
      size_t xBytes = 0, yBytes = 0;
      // Walks the flags to size the coordinate arrays. Each coordinate takes 1 byte when its short
      // bit is set, 0 when only its same bit is set, and otherwise 2. Flag 0x12 adds 1 x byte and
      // 2 y bytes, and a repeat count is capped at the points left.
      for (size_t n = 0; n < points;) {
        uint8_t flag = r.U8(p++);
        size_t repeat = 1;
        if (flag & 8) repeat += r.U8(p++);
        size_t x = (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
        size_t y = (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
        repeat = std::min(repeat, points - n);
        xBytes += x * repeat;
        yBytes += y * repeat;
        n += repeat;
      }
      r.Check(p, xBytes + yBytes);
      return true;
    }
    // Each component is flags and a glyph index, then 2- or 4-byte arguments (chosen by bit 1),
    // then an optional scale of 2, 4 or 8 bytes. The guard caps the loop at 65536 components.
    size_t p = 10;
    for (int guard = 0; guard < 0x10000; ++guard) {
      uint16_t flags = r.U16(p);
      AGlyph.Components.push_back(r.U16(p + 2));
      p += 4 + ((flags & 1) ? 4 : 2);
      if (flags & 8)
        p += 2;
      else if (flags & 0x40)
        p += 4;
      else if (flags & 0x80)
        p += 8;
      r.Check(0, p);
      // Without the more-components bit 0x20 the list ends. Bit 0x100 means an instruction count
      // and that many bytes follow.
      if (!(flags & 0x20)) {
        if (flags & 0x100) r.Check(p, 2 + r.U16(p));
        return true;
      }
    }
    return false;
  } catch (const EkwPDFException&) {
    return false;
  }
}

// A glyph's end is the next larger offset in sorted order, capped at the table length, not its
// loca successor. This way out-of-order offsets still yield each glyph's bytes. An offset
// mismatch, or a short or unparsable glyph, sets repaired, which drops that glyph and marks the
// table for rewriting.
bool TkwFontFileGlyphTable::ReadGlyphs(const std::vector<uint32_t>& AOffsets) {
  FGlyphs.clear();
  bool repaired = false;
  // n + 1 offsets describe n glyphs.
  FGlyphCount = AOffsets.empty() ? 0 : int(AOffsets.size()) - 1;
  std::vector<uint32_t> sorted(AOffsets);
  std::sort(sorted.begin(), sorted.end());
  if (sorted != AOffsets) repaired = true;
  const uint32_t tableLength = uint32_t(std::min<size_t>(FData.size(), 0xFFFFFFFFu));
  for (int i = 0; i < FGlyphCount; ++i) {
    uint32_t start = AOffsets[i];
    // A start at or past the table end makes the glyph empty. This counts as a repair only when
    // loca gave the glyph a nonzero length.
    if (start >= tableLength) {
      if (AOffsets[i + 1] != start) repaired = true;
      continue;
    }
    auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
    uint32_t end = next == sorted.end() ? tableLength : std::min(*next, tableLength);
    if (AOffsets[i + 1] != end && AOffsets[i + 1] != start) repaired = true;
    uint32_t length = end - start;
    // Glyphs that are empty by loca or by layout are skipped and stay out of FGlyphs.
    if (length == 0 || AOffsets[i + 1] == start) continue;
    // Fewer than 10 bytes cannot hold the glyph header, so such a glyph is dropped.
    if (length < 10) {
      repaired = true;
      continue;
    }
    TkwFontFileGlyphDescription glyph;
    glyph.Data.assign(FData.begin() + start, FData.begin() + end);
    if (!ParseGlyph(glyph.Data, glyph)) {
      repaired = true;
      continue;
    }
    FGlyphs.emplace(i, std::move(glyph));
  }
  // The offsets are recomputed from the kept glyphs, so they match what DoApplyChanges writes.
  FGlyphOffsets = LayoutOffsets(nullptr);
  if (repaired) MarkForWrite();
  return repaired;
}

// Each kept glyph takes its length rounded up to a multiple of 4, so a 37-byte glyph takes 40.
// Missing or unselected glyphs take zero length, so their offset equals the next one.
std::vector<uint32_t> TkwFontFileGlyphTable::LayoutOffsets(const std::vector<bool>* ASelection) const {
  std::vector<uint32_t> offsets;
  offsets.reserve(size_t(FGlyphCount) + 1);
  uint32_t total = 0;
  for (int i = 0; i < FGlyphCount; ++i) {
    offsets.push_back(total);
    // A selection shorter than the glyph count leaves out every glyph past its end.
    if (ASelection && (size_t(i) >= ASelection->size() || !(*ASelection)[i])) continue;
    auto it = FGlyphs.find(i);
    if (it != FGlyphs.end()) total += uint32_t((it->second.Data.size() + 3) & ~size_t(3));
  }
  offsets.push_back(total);
  return offsets;
}

TkwBytes TkwFontFileGlyphTable::LayoutData(const std::vector<bool>* ASelection) const {
  TkwBytes out;
  for (const auto& [index, glyph] : FGlyphs) {
    if (ASelection && (size_t(index) >= ASelection->size() || !(*ASelection)[index])) continue;
    kwPutBytes(out, glyph.Data);
    // Pads each glyph to a multiple of 4 with the same selection test as LayoutOffsets, so data
    // and offsets stay in step.
    out.resize((out.size() + 3) & ~size_t(3), 0);
  }
  return out;
}

void TkwFontFileGlyphTable::DoApplyChanges(TkwBytes& AOut) { AOut = LayoutData(nullptr); }

}  // namespace kw
