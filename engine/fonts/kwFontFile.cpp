#include "engine/fonts/kwFontFile.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/fonts/kwFontDataReader.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"

namespace kw {

namespace {

TkwPDFRef<TkwFontFileBinaryTable> CreateTable(const std::string& ATag, TkwBytes AData) {
  if (ATag == "head") return kwMake<TkwFontFileHeadTable>(std::move(AData));
  if (ATag == "hhea") return kwMake<TkwFontFileHheaTable>(std::move(AData));
  if (ATag == "hmtx") return kwMake<TkwFontFileHmtxTable>(std::move(AData));
  if (ATag == "maxp") return kwMake<TkwFontFileMaxpTable>(std::move(AData));
  if (ATag == "OS/2") return kwMake<TkwFontFileOS2Table>(std::move(AData));
  if (ATag == "name") return kwMake<TkwFontFileNameTable>(std::move(AData));
  if (ATag == "post") return kwMake<TkwFontFilePostTable>(std::move(AData));
  if (ATag == "cmap") return kwMake<TkwFontFileCMapTable>(std::move(AData));
  if (ATag == "kern") return kwMake<TkwFontFileKernTable>(std::move(AData));
  if (ATag == "loca") return kwMake<TkwFontFileLocaTable>(std::move(AData));
  if (ATag == "glyf") return kwMake<TkwFontFileGlyphTable>(std::move(AData));
  if (ATag == "CFF ") return kwMake<TkwFontFileCFFTable>(std::move(AData));
  return kwMake<TkwFontFileBinaryTable>(ATag, std::move(AData));
}

}  // namespace

TkwFontFile::TkwFontFile(const TkwBytes& AData, bool AIsOpenType) {
  FInitalFontSize = int64_t(AData.size());
  if (AData.empty()) {
    FVersion = AIsOpenType ? 0x4F54544F : 0x00010000;
    return;
  }
  TkwFontDataReader r(AData);
  // A collection is read as its first font (table offsets count from the
  // start of the collection).
  size_t directory = r.U32(0) == 0x74746366 ? r.U32(12) : 0;
  FVersion = r.U32(directory);
  size_t count = r.U16(directory + 4);
  for (size_t i = 0; i < count; ++i) {
    size_t p = directory + 12 + 16 * i;
    if (!r.Has(p, 16)) break;
    std::string tag(reinterpret_cast<const char*>(AData.data() + p), 4);
    uint64_t offset = r.U32(p + 8), length = r.U32(p + 12);
    if (tag == "glyf" && length == 0 && offset < AData.size()) length = AData.size() - offset;
    if (offset == 0 || length == 0 || offset + length > AData.size() || tag == "EBLC") continue;
    if (FTableDictionary.count(tag)) continue;
    FTableDictionary[tag] = CreateTable(tag, r.Bytes(size_t(offset), size_t(length)));
  }
  auto* head = HeadTable();
  if (head && head->FUnitsPerEm != 0) FTTFToFontFileFactor = 1000.0 / head->FUnitsPerEm;
  auto* loca = LocaTable();
  auto* maxp = MaxpTable();
  if (loca) loca->ReadOffsets(head && head->FIndexToLocFormat != 0, maxp ? maxp->GlyphCount() : 0);
  auto* glyf = GlyphTable();
  if (glyf && loca) {
    if (glyf->ReadGlyphs(loca->FGlyphOffsets)) {
      bool longFormat = loca->FLongFormat || glyf->FGlyphOffsets.back() > 0x1FFFE;
      loca->SetOffsets(glyf->FGlyphOffsets, longFormat);
      if (head && longFormat != (head->FIndexToLocFormat != 0)) {
        head->FIndexToLocFormat = longFormat ? 1 : 0;
        head->MarkForWrite();
      }
      if (maxp && maxp->GlyphCount() != glyf->FGlyphCount) maxp->SetGlyphCount(uint16_t(glyf->FGlyphCount));
    }
  }
}

int TkwFontFile::GlyphCount() const {
  if (auto* maxp = MaxpTable()) return maxp->GlyphCount();
  if (auto* loca = LocaTable()) return loca->FGlyphOffsets.empty() ? 0 : int(loca->FGlyphOffsets.size()) - 1;
  return 0;
}

void TkwFontFile::AddTable(TkwFontFileBinaryTable* ATable) {
  if (ATable) FTableDictionary[ATable->Name()] = ATable;
}

TkwFontFileBinaryTable* TkwFontFile::Table(const std::string& ATag) const {
  auto it = FTableDictionary.find(ATag);
  return it == FTableDictionary.end() ? nullptr : it->second.get();
}

uint32_t TkwFontFile::CalculateCheckSum(const TkwBytes& AData) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= AData.size(); i += 4)
    sum += (uint32_t(AData[i]) << 24) | (uint32_t(AData[i + 1]) << 16) | (uint32_t(AData[i + 2]) << 8) | AData[i + 3];
  uint32_t last = 0;
  for (size_t k = 0; k < 4; ++k) last = (last << 8) | (i + k < AData.size() ? AData[i + k] : 0);
  if (i < AData.size()) sum += last;
  return sum;
}

TkwBytes TkwFontFile::WriteTables(uint32_t AVersion, std::vector<TkwFontFileBinaryTable*> ATables) {
  // Table records sorted by tag in byte order, as sfnt readers expect.
  std::sort(ATables.begin(), ATables.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });
  size_t n = ATables.size();
  uint32_t power = 1, selector = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++selector;
  }
  if (n == 0) power = 0;
  TkwBytes out;
  kwPutU32(out, AVersion);
  kwPutU16(out, uint16_t(n));
  kwPutU16(out, 16 * power);
  kwPutU16(out, selector);
  kwPutU16(out, uint16_t(16 * n - 16 * power));
  std::vector<TkwBytes> bodies;
  for (auto* t : ATables) {
    TkwBytes data = t->Data();
    if (data.empty()) data.assign(4, 0);
    bodies.push_back(std::move(data));
  }
  uint32_t offset = uint32_t(12 + 16 * n);
  for (size_t i = 0; i < n; ++i) {
    std::string tag = ATables[i]->Name();
    tag.resize(4, ' ');
    kwPutString(out, tag);
    kwPutU32(out, CalculateCheckSum(bodies[i]));
    kwPutU32(out, offset);
    kwPutU32(out, uint32_t(bodies[i].size()));
    offset += uint32_t((bodies[i].size() + 3) & ~size_t(3));
  }
  for (auto& b : bodies) {
    kwPutBytes(out, b);
    out.resize((out.size() + 3) & ~size_t(3), 0);
  }
  return out;
}

TkwBytes TkwFontFile::GetData() {
  std::vector<TkwFontFileBinaryTable*> tables;
  for (auto& [tag, table] : FTableDictionary) tables.push_back(table.get());
  return WriteTables(FVersion, tables);
}

std::vector<std::array<int16_t, 4>> TkwFontFile::GlyphBoxes() const {
  std::vector<std::array<int16_t, 4>> out;
  if (auto* glyf = GlyphTable())
    for (const auto& [index, g] : glyf->FGlyphs) out.push_back({g.XMin, g.YMin, g.XMax, g.YMax});
  return out;
}

TkwPDFRef<TkwFontFileSubset> TkwFontFile::CreateSubset(const std::map<uint16_t, uint16_t>& AMapping) {
  static const char* const kKept[] = {"head", "hhea", "maxp", "hmtx", "cvt ", "fpgm", "prep"};
  std::vector<TkwPDFRef<TkwFontFileBinaryTable>> tables;
  for (const char* tag : kKept)
    if (auto* t = Table(tag)) tables.emplace_back(t);
  int dataType = 1;
  if (auto* glyf = GlyphTable(); glyf && LocaTable()) {
    std::vector<bool> keep(size_t(std::max(glyf->FGlyphCount, 0)), false);
    std::vector<uint16_t> pending;
    for (const auto& [glyph, value] : AMapping) pending.push_back(glyph);
    pending.push_back(0);
    while (!pending.empty()) {
      uint16_t g = pending.back();
      pending.pop_back();
      if (g >= keep.size() || keep[g]) continue;
      keep[g] = true;
      auto it = glyf->FGlyphs.find(g);
      if (it != glyf->FGlyphs.end())
        for (uint16_t c : it->second.Components) pending.push_back(c);
    }
    auto offsets = glyf->LayoutOffsets(&keep);
    bool longFormat = offsets.back() > 0x1FFFE;
    auto newGlyf = kwMake<TkwFontFileBinaryTable>("glyf", glyf->LayoutData(&keep));
    auto newLoca = kwMake<TkwFontFileLocaTable>();
    newLoca->SetOffsets(offsets, longFormat);
    tables.emplace_back(newGlyf.get());
    tables.emplace_back(newLoca.get());
    if (auto* head = HeadTable()) {
      auto newHead = kwMake<TkwFontFileHeadTable>(head->Data());
      newHead->FIndexToLocFormat = longFormat ? 1 : 0;
      newHead->MarkForWrite();
      for (auto& t : tables)
        if (t->Name() == "head") t = newHead.get();
    }
  } else if (auto* cff = CFFTable()) {
    dataType = 2;
    TkwBytes data = cff->RawData();
    auto program = TkwType1FontCompactFontProgram::Parse(data);
    if (program) {
      for (size_t g = 1; g < program->FCharStrings.size(); ++g)
        if (!AMapping.count(uint16_t(g))) program->FCharStrings[g] = TkwBytes{14};
      data = program->Write();
    }
    cff->FSubsetData = data;
    tables.emplace_back(kwMake<TkwFontFileBinaryTable>("CFF ", std::move(data)).get());
  }
  std::vector<TkwFontFileBinaryTable*> raw;
  for (auto& t : tables) raw.push_back(t.get());
  return kwMake<TkwFontFileSubset>(dataType, WriteTables(dataType == 2 ? 0x4F54544F : FVersion, raw));
}

double TkwFontFile::GetCharacterWidth(int AGlyphIndex) {
  auto* hmtx = HmtxTable();
  auto* hhea = HheaTable();
  auto* head = HeadTable();
  if (!hmtx || !hhea || AGlyphIndex < 0) return 0;
  int glyphs = GlyphCount();
  const auto& widths = hmtx->AdvanceWidths(glyphs, hhea->FNumberOfHMetrics);
  if (size_t(AGlyphIndex) >= widths.size() || (glyphs > 0 && AGlyphIndex >= glyphs)) return 0;
  double em = head && head->FUnitsPerEm ? head->FUnitsPerEm : 2048;
  return widths[AGlyphIndex] * 1000.0 / em;
}

TkwFontFileFontMetrics TkwFontFile::GetFontMetrics() const {
  TkwFontFileFontMetrics m;
  double em = 2048;
  if (auto* head = HeadTable(); head && head->FUnitsPerEm) {
    em = head->FUnitsPerEm;
    double f = 1000.0 / em;
    m.FEmBBox[0] = std::round(head->FXMin * f);
    m.FEmBBox[1] = std::round(head->FYMin * f);
    m.FEmBBox[2] = std::round(head->FXMax * f);
    m.FEmBBox[3] = std::round(head->FYMax * f);
  }
  auto* os2 = OS2Table();
  auto* hhea = HheaTable();
  if (os2 && !os2->UseTypoMetrics()) {
    m.Ascent = os2->FWinAscent / em;
    m.Descent = os2->FWinDescent / em;
    double extra = hhea ? (hhea->FLineGap + hhea->FAscender - hhea->FDescender - os2->FWinAscent - os2->FWinDescent) / em : 0;
    m.LineSpacing = m.Ascent + m.Descent + std::max(0.0, extra);
    m.HasMetrics = true;
  } else if (os2) {
    m.Ascent = os2->FTypoAscender / em;
    m.Descent = -os2->FTypoDescender / em;
    m.LineSpacing = m.Ascent + m.Descent + os2->FTypoLineGap / em;
    m.HasMetrics = true;
  } else if (hhea) {
    m.Ascent = hhea->FAscender / em;
    m.Descent = -hhea->FDescender / em;
    m.LineSpacing = m.Ascent + m.Descent + hhea->FLineGap / em;
    m.HasMetrics = true;
  }
  return m;
}

TkwBytes TkwFontFile::GetCFFData(const TkwBytes& AData) {
  if (AData.size() < 12 || AData[0] != 'O' || AData[1] != 'T' || AData[2] != 'T' || AData[3] != 'O') return {};
  try {
    TkwFontFile file(AData, true);
    if (auto* cff = file.CFFTable()) return cff->RawData();
  } catch (const EkwPDFException&) {
  }
  return {};
}

bool TkwFontFile::IsEqual(const TkwFontFile* AFontFile1, const TkwFontFile* AFontFile2) {
  return AFontFile1 && AFontFile2 && AFontFile1->FInitalFontSize == AFontFile2->FInitalFontSize;
}

}  // namespace kw
