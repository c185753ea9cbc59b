/*
 * Builds and repairs font programs for the engine's font dictionaries. It tells TrueType and
 * OpenType data apart by their first four bytes, and maps the 256 codes of a simple font to glyphs
 * through the cmap subtables, falling back to the post glyph names. PrepareForRegistration adds a
 * new cmap before writing the name table, because the names are written once for each cmap
 * subtable, and then runs the Validate step of each metrics table. CreateOpenTypeFile wraps a
 * parsed CFF program in new head, hhea, hmtx, OS/2, cmap, maxp, name and post tables. Their
 * metrics come from the CFF box and widths, widened by the descriptor values.
 */
#include "engine/fonts/kwFontFileHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/base/kwPDFExceptions.h"
#include "engine/fonts/kwFontDataReader.h"

namespace kw {

namespace {

// Rounds to the nearest integer and saturates to the int16_t range, so 40000.4 becomes 32767 and
// -40000 becomes -32768 instead of wrapping.
int16_t Clamp16(double AValue) { return int16_t(std::clamp<double>(std::round(AValue), -32768, 32767)); }
// Same rounding and saturation for the unsigned 16-bit range, so -3.2 becomes 0 and 70000 becomes
// 65535.
uint16_t ClampU16(double AValue) { return uint16_t(std::clamp<double>(std::round(AValue), 0, 65535)); }

// The MacRoman code of a Unicode value, 0 when it has none.
uint8_t MacRomanCode(uint16_t AUnicode) {
  // A linear scan over codes 32 to 255 where the first match wins, so codes below 32 are never
  // returned.
  for (int c = 32; c < 256; ++c)
    if (kwMacRomanToUnicode(uint8_t(c)) == AUnicode) return uint8_t(c);
  return 0;
}

}  // namespace

bool TkwFontFileHelper::IsTrueType(const TkwBytes& AData) {
  if (AData.size() < 4) return false;
  // The first four bytes are read as one big-endian tag.
  uint32_t v = (uint32_t(AData[0]) << 24) | (uint32_t(AData[1]) << 16) | (uint32_t(AData[2]) << 8) | AData[3];
  // Accepts the 1.0 version number as well as the 'true' and 'ttcf' tags, so a font collection
  // also counts as TrueType here.
  return v == 0x00010000 || v == 0x74727565 /* true */ || v == 0x74746366 /* ttcf */;
}

bool TkwFontFileHelper::IsOpenType(const TkwBytes& AData) {
  // This is the same four-byte tag that CreateOpenTypeFile writes as the file's version.
  return AData.size() >= 4 && AData[0] == 'O' && AData[1] == 'T' && AData[2] == 'T' && AData[3] == 'O';
}

TkwSimpleFontMapping TkwFontFileHelper::GetSimpleMapping(TkwFontFile& AFontFile, const TkwGlyphNameArray& AEncoding,
                                                         bool ASymbolic, const TkwGlyphNameToUnicode& AUnicodeOf) {
  TkwSimpleFontMapping out;
  auto* cmap = AFontFile.CMapTable();
  // Subtables are looked up by platform and encoding: (3,0) is Windows symbol, (3,1) is Windows
  // Unicode and (1,0) is Macintosh Roman. first is whichever subtable is listed first, whatever
  // its kind.
  TkwFontFileCMapCustomFormatRecord *first = nullptr, *ms0 = nullptr, *ms1 = nullptr, *mac = nullptr;
  if (cmap) {
    if (!cmap->FCMapTables.empty()) first = cmap->FCMapTables.front().get();
    ms0 = cmap->Find(3, 0);
    ms1 = cmap->Find(3, 1);
    mac = cmap->Find(1, 0);
  }
  // Any subtable at all counts as usable. Without one, the fallback below uses the code itself as
  // the glyph index.
  out.HasUsableCMap = first != nullptr;
  auto* post = AFontFile.PostTable();
  // When post has no names, names cannot be resolved to glyphs. Nonsymbolic codes whose names have
  // no Unicode value are then treated as if the code were the Unicode value.
  bool hasPostNames = post && !post->FGlyphNames.empty();
  for (int c = 0; c < 256; ++c) {
    const std::string& name = AEncoding[c];
    uint32_t glyph = 0;
    // Tries (3,0), then (1,0), then the first subtable with the raw code. For (3,0) only, a miss
    // retries at 0xF000 plus the code, so code 0x41 is looked up again as 0xF041. The Unicode
    // value is the code itself, whether or not a glyph was found.
    if (ASymbolic) {
      for (auto* rec : {ms0, mac, first}) {
        if (!rec) continue;
        glyph = rec->MapCode(uint32_t(c));
        if (glyph == 0 && rec == ms0) glyph = rec->MapCode(0xF000u + uint32_t(c));
        if (glyph) break;
      }
      out.Unicode[c] = uint16_t(c);
    } else {
      uint16_t u = 0;
      // found stays false for an empty name or when no lookup function is given.
      bool found = !name.empty() && AUnicodeOf && AUnicodeOf(name, u);
      // Without post names to fall back on, the code doubles as its Unicode value, so code 65
      // gives U+0041.
      if (!found && !hasPostNames) {
        u = uint16_t(c);
        found = true;
      }
      if (found) {
        out.Unicode[c] = u;
        // (3,1) is keyed by Unicode. (1,0) is keyed by MacRoman code, so the Unicode value is
        // converted first and used unchanged when it has no MacRoman code. Any other first
        // subtable gets the raw code.
        if (ms1)
          glyph = ms1->MapCode(u);
        else if (mac) {
          uint8_t code = MacRomanCode(u);
          glyph = mac->MapCode(code ? code : u);
        } else if (first)
          glyph = first->MapCode(uint32_t(c));
      }
    }
    // Unmapped codes fall back to the post name lookup. In nonsymbolic fonts, .notdef and empty
    // names are excluded and stay at glyph 0. If the name is not in post and the file has no cmap,
    // the code becomes the glyph index, so code 66 gives glyph 66.
    if (glyph == 0 && (ASymbolic || (name != ".notdef" && !name.empty()))) {
      int index = post ? post->FindGlyph(name) : -1;
      if (index >= 0)
        glyph = uint32_t(index);
      else if (!out.HasUsableCMap)
        glyph = uint32_t(c);
    }
    // Glyph indices are narrowed to 16 bits.
    out.Glyphs[c] = uint16_t(glyph);
  }
  return out;
}

void TkwFontFileHelper::ValidateOS2Table(TkwFontFile& AFontFile, const std::array<double, 4>* ADescriptorBox) {
  auto* os2 = AFontFile.OS2Table();
  if (!os2) return;
  if (auto* hhea = AFontFile.HheaTable()) {
    // These values are only ever raised, never lowered. hhea's descender is negative, so its
    // negation is compared with the positive WinDescent.
    if (os2->WinAscent() < hhea->FAscender) os2->SetWinAscent(ClampU16(hhea->FAscender));
    if (os2->WinDescent() < -hhea->FDescender) os2->SetWinDescent(ClampU16(-hhea->FDescender));
  }
  auto* head = AFontFile.HeadTable();
  if (ADescriptorBox && head) {
    const auto& b = *ADescriptorBox;
    double h = b[3] - b[1];
    // A box with zero or negative height or width is ignored, which also keeps s finite.
    if (h > 0 && b[2] - b[0] > 0) {
      // Scales the box so its height spans one em. With 1000 units per em and a box from -200 to
      // 800, s is 1, giving ascent 800 and descent 200. A box of height 500 doubles both.
      double s = head->FUnitsPerEm / h;
      double ascent = std::round(s * b[3]), descent = std::round(s * std::fabs(b[1]));
      if (os2->WinAscent() < ascent) os2->SetWinAscent(ClampU16(ascent));
      if (os2->WinDescent() < descent) os2->SetWinDescent(ClampU16(descent));
    }
  }
}

TkwBytes TkwFontFileHelper::PrepareForRegistration(TkwFontFile& AFontFile, const std::string& AUniqueName, bool ASymbolic,
                                                   const std::array<double, 4>* ADescriptorBox) {
  auto cmap = kwMake<TkwFontFileCMapTable>();
  cmap->Add(TkwFontFileCMapSegmentMappingRecord::CreateDefault(ASymbolic ? 0 : 1).get());
  // The cmap must be in the file before the names are written, because AddName creates one set of
  // name records per cmap subtable.
  AFontFile.AddTable(cmap.get());
  // An existing name table has all its records replaced with records for the unique name.
  if (auto* name = AFontFile.NameTable())
    name->AddName(cmap.get(), AUniqueName);
  else
    AFontFile.AddTable(TkwFontFileNameTable::Create(cmap.get(), AUniqueName).get());
  // Order matters. The hhea repair runs before ValidateOS2Table compares the Windows values with
  // hhea, and the hmtx check reads hhea's metric count.
  if (auto* hhea = AFontFile.HheaTable()) hhea->Validate();
  ValidateOS2Table(AFontFile, ADescriptorBox);
  if (auto* head = AFontFile.HeadTable()) head->Validate(AFontFile.GlyphBoxes());
  if (auto* hmtx = AFontFile.HmtxTable()) hmtx->Validate(AFontFile);
  return AFontFile.GetData();
}

TkwBytes TkwFontFileHelper::CreateOpenTypeFile(const TkwBytes& ACFFData, const TkwOpenTypeFileParameters& AParameters) {
  const auto& p = AParameters;
  auto program = TkwType1FontCompactFontProgram::Parse(ACFFData);
  if (!program) throw EkwPDFException("Cannot read the CFF program");
  // The glyph count is capped at 65535 because maxp and hhea hold it in 16 bits.
  size_t glyphCount = std::min<size_t>(program->FCharStrings.size(), 0xFFFF);

  // 1. The box.
  auto cffBox = program->FontBBox();
  // Each axis is normalized so that min is not above max, even when the CFF box corners are
  // swapped.
  double x0 = std::min({cffBox[0], cffBox[2]}), x1 = std::max({cffBox[0], cffBox[2]});
  double y0 = std::min({cffBox[1], cffBox[3]}), y1 = std::max({cffBox[1], cffBox[3]});
  auto include = [&](double x, double y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  // With a descriptor, the box grows to cover the descriptor box and the ascent and descent lines.
  // For example, an ascent of 900 over a CFF top of 850 raises y1 to 900.
  if (p.HasDescriptor) {
    include(p.FontBBox[0], p.FontBBox[1]);
    include(p.FontBBox[2], p.FontBBox[3]);
    include(cffBox[0], p.Ascent);
    include(cffBox[2], p.Descent);
  }
  // A box lying entirely at or left of x = 0 collapses the x range to 0. The width is then set to
  // the largest glyph width from the parameters.
  if (x1 <= 0) {
    x0 = x1 = 0;
    if (x1 - x0 == 0) x1 = x0 + p.MaxGlyphWidth;
  }
  // An empty or inverted range, or a NaN (which fails the > test), falls back to the full int16
  // range on both axes.
  if (!(x1 > x0) || !(y1 > y0)) {
    x0 = y0 = -32768;
    x1 = y1 = 32767;
  }
  int16_t xMin = Clamp16(x0), xMax = Clamp16(x1), yMin = Clamp16(y0), yMax = Clamp16(y1);
  // d is the box height in font units. It drives the line gaps, caret slope, script sizes and
  // strikeout below.
  double d = double(yMax) - double(yMin);
  double angle = std::fabs(p.ItalicAngle) * M_PI / 180.0;
  bool italic = (p.Flags & 0x40) != 0;
  // ForceBold takes precedence, then the descriptor weight. Without a descriptor the weight is
  // 400.
  int weight = p.ForceBold ? 700 : p.HasDescriptor ? p.FontWeight : 400;
  bool bold = weight >= 700;

  // Widths from the charstrings, in thousandths of an em.
  double scale = program->FontMatrix()[0] * 1000.0;
  // A zero, tiny or non-finite matrix scale falls back to 1, so widths are used as they are. The
  // common 0.001 matrix also gives a scale of 1.
  if (!(std::fabs(scale) > 1e-9) || !std::isfinite(scale)) scale = 1;
  std::vector<uint16_t> widths(glyphCount, 0);
  double maxWidth = 0, minWidth = 0;
  for (size_t g = 0; g < glyphCount; ++g) {
    auto info = program->GetGlyphInfo(g);
    double w = info ? std::round(info->Width * scale) : 0;
    widths[g] = ClampU16(w);
    if (w > 0) {
      maxWidth = std::max(maxWidth, w);
      // minWidth starts at 0 meaning unset, so only positive widths count. Widths 250, 0 and 600
      // give a minimum of 250 and a maximum of 600.
      minWidth = minWidth == 0 ? w : std::min(minWidth, w);
    }
  }

  // cmap: Unicode values of the glyph names, for name-keyed programs.
  auto cmap = kwMake<TkwFontFileCMapTable>();
  auto charset = program->GetCharsetMapping();
  // CID programs are keyed by CID, not by glyph name, so they get the default record created with
  // 1 instead of charset ranges.
  TkwPDFRef<TkwFontFileCMapSegmentMappingRecord> unicode =
      program->IsCIDFont() ? TkwFontFileCMapSegmentMappingRecord::CreateDefault(1)
                           : TkwFontFileCMapSegmentMappingRecord::CreateFromCharset(charset);
  cmap->Add(unicode.get());
  uint16_t firstChar = 0xFFFF, lastChar = 0;
  // firstChar and lastChar span all glyph ranges of the record. With no ranges, firstChar stays
  // above lastChar and both are reset to 0.
  for (const auto& [start, end] : unicode->GetGlyphRanges()) {
    firstChar = std::min(firstChar, start);
    lastChar = std::max(lastChar, end);
  }
  if (firstChar > lastChar) firstChar = lastChar = 0;

  auto head = kwMake<TkwFontFileHeadTable>();
  head->FVersion = 1.0;
  head->FUnitsPerEm = 1000;
  head->FCreated = head->FModified = 19;
  head->FXMin = xMin;
  head->FYMin = yMin;
  head->FXMax = xMax;
  head->FYMax = yMax;
  head->FLowestRecPPEM = 6;
  head->MarkForWrite();

  auto hhea = kwMake<TkwFontFileHheaTable>();
  hhea->FAscender = yMax;
  hhea->FDescender = yMin;
  // The line gap is 1.2 times the box height, so a height of 1000 gives 1200.
  hhea->FLineGap = Clamp16(1.2 * std::round(d));
  hhea->FAdvanceWidthMax = ClampU16(maxWidth);
  hhea->FXMaxExtent = Clamp16(minWidth);
  // For italic fonts the caret rise is d·cos(angle). With a 12 degree angle and d = 1000 this
  // gives about 978, and the run about 208. Upright fonts get rise 1, while the run is
  // d·sin(angle) in both cases.
  hhea->FCaretSlopeRise = italic ? Clamp16(d * std::sin(M_PI / 2 - angle)) : 1;
  hhea->FCaretSlopeRun = Clamp16(d * std::sin(angle));
  // Every glyph gets its own metric, matching the glyphCount entries written to hmtx below.
  hhea->FNumberOfHMetrics = uint16_t(glyphCount);
  hhea->MarkForWrite();

  TkwBytes hmtxData;
  // Each hmtx entry is the advance width followed by a zero left side bearing.
  for (uint16_t w : widths) {
    kwPutU16(hmtxData, w);
    kwPutU16(hmtxData, 0);
  }
  auto hmtx = kwMake<TkwFontFileHmtxTable>(std::move(hmtxData));

  auto os2 = kwMake<TkwFontFileOS2Table>();
  os2->FVersion = 4;
  os2->FAvgCharWidth = Clamp16(p.AvgWidth);
  os2->FWeightClass = uint16_t(std::clamp(weight, 1, 1000));
  os2->FWidthClass = uint16_t(p.HasDescriptor ? std::clamp(p.WidthClass, 0, 8) : 4);
  os2->FType = 4;
  // Sub- and superscript sizes are a fifth of the box height, and their x offsets follow the
  // italic slant.
  os2->FSubscriptXSize = os2->FSubscriptYSize = os2->FSuperscriptXSize = os2->FSuperscriptYSize = Clamp16(d / 5);
  os2->FSubscriptXOffset = os2->FSuperscriptXOffset = Clamp16(d * std::sin(angle));
  os2->FSubscriptYOffset = 0;
  // Superscripts rise to four fifths of yMax.
  os2->FSuperscriptYOffset = Clamp16(yMax * 4.0 / 5.0);
  os2->FStrikeoutSize = Clamp16(d / 10);
  // The strikeout sits at half of yMax, and its thickness is a tenth of the height.
  os2->FStrikeoutPosition = Clamp16(yMax / 2.0);
  os2->FVendor = "KW  ";
  // In fsSelection, bit 0 marks italic and bit 5 (0x20) marks bold.
  os2->FSelection = uint16_t((italic ? 1 : 0) | (bold ? 0x20 : 0));
  os2->FFirstCharIndex = firstChar;
  os2->FLastCharIndex = lastChar;
  os2->FTypoAscender = yMax;
  os2->FTypoDescender = yMin;
  os2->FTypoLineGap = Clamp16(d * 1.2);
  os2->FWinAscent = ClampU16(yMax);
  // The Windows descent is stored as a positive value, so a yMin of -200 gives 200.
  os2->FWinDescent = ClampU16(std::fabs(double(yMin)));
  os2->FCodePageRange = {1, 0};
  os2->FXHeight = p.HasDescriptor ? Clamp16(p.XHeight) : 0;
  os2->FCapHeight = p.HasDescriptor ? Clamp16(p.CapHeight) : 0;
  os2->MarkForWrite();

  auto post = kwMake<TkwFontFilePostTable>();
  post->FItalicAngle = p.HasDescriptor ? p.ItalicAngle : 0;
  // Without a descriptor, or with a descriptor box of zero width or height, the underline position
  // is 0. Otherwise it is half the box bottom: a bottom of -250 gives -125, with thickness 25.
  bool emptyBox = !p.HasDescriptor || p.FontBBox[2] - p.FontBBox[0] == 0 || p.FontBBox[3] - p.FontBBox[1] == 0;
  post->FUnderlinePosition = emptyBox ? 0 : Clamp16(p.FontBBox[1] / 2);
  post->FUnderlineThickness = Clamp16(std::fabs(post->FUnderlinePosition / 5.0));
  // Bit 1 of the descriptor flags is the fixed-pitch flag.
  post->FIsFixedPitch = (p.Flags & 1) ? 1 : 0;
  post->MarkForWrite();

  auto maxp = TkwFontFileMaxpTable::Create(uint16_t(glyphCount));
  // Falls back to the CFF program's own font name, and is written once for each cmap subtable.
  auto name = TkwFontFileNameTable::Create(cmap.get(), p.UniqueName.empty() ? program->FFontName : p.UniqueName);
  auto cff = kwMake<TkwFontFileCFFTable>(ACFFData);

  // The version tag is the same four bytes that IsOpenType checks for.
  return TkwFontFile::WriteTables(0x4F54544F, {cff.get(), os2.get(), cmap.get(), head.get(), hhea.get(), hmtx.get(),
                                              maxp.get(), name.get(), post.get()});
}

}  // namespace kw
