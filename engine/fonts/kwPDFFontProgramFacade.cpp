#include "engine/fonts/kwPDFFontProgramFacade.h"

#include <cmath>

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwFontFileHelper.h"
#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFType0Font.h"
#include "engine/fonts/kwPDFType3Font.h"
#include "engine/fonts/kwPDFUnicodeConverter.h"

namespace kw {

namespace {

std::array<double, 4> DescriptorBox(const TkwPDFCustomFont& AFont) {
  TkwPDFRectangle r = AFont.FontDescriptor()->FontBBox();
  return {r.FLeft, r.FBottom, r.FRight, r.FTop};
}

const TkwPDFSimpleFont* AsSimple(const TkwPDFCustomFont& AFont) {
  return dynamic_cast<const TkwPDFSimpleFont*>(&AFont);
}

TkwGlyphNameArray GlyphNames(const TkwPDFSimpleFont& AFont) {
  TkwGlyphNameArray names;
  for (int c = 0; c < 256; ++c) names[c] = AFont.GetGlyphName(c);
  return names;
}

std::map<uint8_t, std::string> Differences(const TkwPDFSimpleFont& AFont) {
  std::map<uint8_t, std::string> out;
  if (const TkwPDFSimpleFontEncoding* encoding = AFont.SimpleEncoding())
    for (const auto& [code, name] : encoding->Differences()) out[uint8_t(code & 0xFF)] = name;
  return out;
}

// The program's own encoding first when the font defers to it; a code it
// leaves empty still finds its glyph by name.
template <class TProgram>
std::vector<int16_t> ProgramGlyphTable(const TProgram& AProgram, const TkwPDFSimpleFont& AFont) {
  TkwGlyphNameArray names = GlyphNames(AFont);
  TkwGlyphIndexArray byName = AProgram.GetSimpleMapping(names, false, {});
  TkwGlyphIndexArray glyphs = byName;
  if (AFont.ShouldUseEmbeddedFontEncoding()) {
    glyphs = AProgram.GetSimpleMapping(names, true, Differences(AFont));
    for (int c = 0; c < 256; ++c)
      if (glyphs[c] == 0) glyphs[c] = byName[c];
  }
  return std::vector<int16_t>(glyphs.begin(), glyphs.end());
}

TkwPDFCodePointMappingRef CompositeMapping(const TkwPDFCustomFont& AFont,
                                           std::unique_ptr<std::map<uint16_t, uint16_t>> AMapping = nullptr) {
  const auto* type0 = dynamic_cast<const TkwPDFType0Font*>(&AFont);
  return new TkwPDFCompositeFontCodePointMapping(type0 ? type0->CIDToGIDMap() : std::vector<uint16_t>{},
                                                 std::move(AMapping));
}

TkwPDFRectangle BoxOf(const std::array<double, 4>& ABox) {
  return TkwPDFRectangle(float(ABox[0]), float(ABox[1]), float(ABox[2]), float(ABox[3]));
}

bool IsFinite(const std::array<double, 4>& ABox) {
  for (double v : ABox)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

std::vector<int16_t> TkwPDFFontProgramFacade::GetUnicodeMapping(const TkwPDFSimpleFontEncoding* AEncoding) {
  std::vector<int16_t> out(256);
  for (int c = 0; c < 256; ++c) {
    if (!AEncoding) {
      out[c] = int16_t(c);
      continue;
    }
    char16_t u = 0;
    out[c] = TkwPDFUnicodeConverter::TryGetGlyphCode(AEncoding->GetGlyphName(c), u) ? int16_t(u) : int16_t(32);
  }
  return out;
}

// ---- TrueType ----

TkwPDFTrueTypeFontProgramFacade::TkwPDFTrueTypeFontProgramFacade(const TkwPDFCustomFont& AFont, const TkwBytes& AData) {
  if (AData.empty()) throw EkwPDFAbortException();
  TkwFontFile file(AData);
  if (!file.HeadTable() || file.GlyphCount() <= 0) throw EkwPDFAbortException();
  bool symbolic = AFont.Symbolic();
  if (const TkwPDFSimpleFont* simple = AsSimple(AFont)) {
    TkwSimpleFontMapping m = TkwFontFileHelper::GetSimpleMapping(
        file, GlyphNames(*simple), symbolic, [](const std::string& AName, uint16_t& AUnicode) {
          char16_t u = 0;
          bool found = TkwPDFUnicodeConverter::TryGetGlyphCode(AName, u);
          AUnicode = uint16_t(u);
          return found;
        });
    FMapping = new TkwPDFSimpleFontCodePointMapping(std::vector<int16_t>(m.Glyphs.begin(), m.Glyphs.end()),
                                                    std::vector<int16_t>(m.Unicode.begin(), m.Unicode.end()));
  } else {
    FMapping = CompositeMapping(AFont);
  }
  std::array<double, 4> descriptorBox = DescriptorBox(AFont);
  bool hasBox = descriptorBox != std::array<double, 4>{} && IsFinite(descriptorBox);
  FFontFileData =
      TkwFontFileHelper::PrepareForRegistration(file, AFont.UniqueName(), symbolic, hasBox ? &descriptorBox : nullptr);
  TkwFontFileHeadTable* head = file.HeadTable();
  if (head && head->FUnitsPerEm > 0) {
    double scale = 1000.0 / head->FUnitsPerEm;
    FFontBBox = TkwPDFRectangle(float(head->FXMin * scale), float(head->FYMin * scale), float(head->FXMax * scale),
                                float(head->FYMax * scale));
    if (head->FYMax - head->FYMin > 2 * head->FUnitsPerEm)
      if (TkwFontFileOS2Table* os2 = file.OS2Table()) {
        FTop = (os2->FTypoAscender + os2->FTypoLineGap) * scale;
        FBottom = os2->FTypoDescender * scale;
      }
  }
}

// ---- CFF ----

TkwPDFCFFFontProgramFacade::TkwPDFCFFFontProgramFacade(const TkwPDFCustomFont& AFont, const TkwBytes& AData)
    : FOriginalFontData(AData) {
  FFontFileData = AData;
  auto program = TkwType1FontCompactFontProgram::Parse(TkwType1FontCompactFontProgram::GetValidCFFData(AData));
  const TkwPDFSimpleFont* simple = AsSimple(AFont);
  if (!program) {
    if (simple) FMapping = new TkwPDFSimpleFontCodePointMapping({}, GetUnicodeMapping(simple->SimpleEncoding()));
    return;
  }
  FParsed = true;
  program->Validate();
  FFontFileData = program->Write();
  std::array<double, 4> box = program->FontBBox();
  if (IsFinite(box) && !(std::abs(box[0]) < 0.001 && std::abs(box[1]) < 0.001 && std::abs(box[2]) < 0.001 &&
                         std::abs(box[3]) < 0.001))
    FFontBBox = BoxOf(box);
  FCharsetMap = program->GetCharsetMapping();
  if (simple) {
    FMapping = new TkwPDFSimpleFontCodePointMapping(ProgramGlyphTable(*program, *simple),
                                                    GetUnicodeMapping(simple->SimpleEncoding()));
  } else if (auto* cid = dynamic_cast<TkwType1FontCompactCIDFontProgram*>(program.get())) {
    const auto* type0 = dynamic_cast<const TkwPDFType0Font*>(&AFont);
    TkwCompositeGlyphMapping m = cid->GetCompositeMapping(type0 ? type0->CIDToGIDMap() : std::vector<uint16_t>{});
    FMapping = new TkwPDFCompositeFontCodePointMapping(
        std::move(m.FCidToGidMap),
        m.FHasMapping ? std::make_unique<std::map<uint16_t, uint16_t>>(std::move(m.FMapping)) : nullptr);
  } else {
    // A name-keyed program under a CIDFont: CIDs are glyph indices.
    FMapping = CompositeMapping(AFont);
  }
}

// ---- Type 1 ----

TkwPDFType1FontProgramFacade::TkwPDFType1FontProgramFacade(const TkwPDFCustomFont& AFont)
    : FFontFile(AFont.FontDescriptor()->Type1FontFileData()) {
  const TkwPDFSimpleFont* simple = AsSimple(AFont);
  auto program = TkwPDFType1FontClassicFontProgram::Parse(AFont.BaseFont(), FFontFile);
  if (!program) {
    if (simple) FMapping = new TkwPDFSimpleFontCodePointMapping({}, GetUnicodeMapping(simple->SimpleEncoding()));
    return;
  }
  FParsed = true;
  program->Validate(DescriptorBox(AFont), AFont.UniqueName());
  FFontFile = FFontFile.WithPlainText(program->ToPostScript());
  if (IsFinite(program->FFontBBox)) FFontBBox = BoxOf(program->FFontBBox);
  if (simple)
    FMapping = new TkwPDFSimpleFontCodePointMapping(ProgramGlyphTable(*program, *simple),
                                                    GetUnicodeMapping(simple->SimpleEncoding()));
  else
    FMapping = CompositeMapping(AFont);
}

// ---- without a program ----

TkwPDFNonEmbeddedFontProgramFacade::TkwPDFNonEmbeddedFontProgramFacade(const TkwPDFCustomFont& AFont) {
  if (const TkwPDFSimpleFont* simple = AsSimple(AFont)) {
    const TkwPDFSimpleFontEncoding* encoding = simple->SimpleEncoding();
    if (encoding && AFont.GetSubTypeName() == "TrueType" && encoding->IsEmpty()) encoding = nullptr;
    FMapping = new TkwPDFSimpleFontCodePointMapping({}, GetUnicodeMapping(encoding));
  } else {
    FMapping = CompositeMapping(AFont);
  }
}

// ---- choosing ----

TkwPDFFontProgramFacadeRef kwCreateFontProgramFacade(const TkwPDFCustomFont& AFont) {
  if (dynamic_cast<const TkwPDFType3Font*>(&AFont)) return nullptr;
  const TkwPDFCustomFontDescriptor& d = *AFont.FontDescriptor();
  const TkwBytes& cff = d.CompactFontFileData();
  // An OpenType file without a CFF table carries TrueType outlines.
  const TkwBytes& trueType = !d.FontFileData().empty() ? d.FontFileData() : d.OpenTypeFontFileData();
  bool hasType1 = !d.Type1FontFileData().IsNull();
  auto trueTypeFacade = [&](const TkwBytes& AData) -> TkwPDFFontProgramFacadeRef {
    return new TkwPDFTrueTypeFontProgramFacade(AFont, AData);
  };
  if (!cff.empty()) return new TkwPDFCFFFontProgramFacade(AFont, cff);
  if (AFont.GetSubTypeName() == "TrueType") {
    if (!hasType1) return trueType.empty() ? TkwPDFFontProgramFacadeRef(new TkwPDFNonEmbeddedFontProgramFacade(AFont))
                                           : trueTypeFacade(trueType);
    const TkwBytes& program = d.Type1FontFileData().FData;
    if (TkwFontFileHelper::IsTrueType(program) || TkwFontFileHelper::IsOpenType(program)) {
      try {
        return trueTypeFacade(program);
      } catch (const EkwPDFError&) {
        // not a font file after all: read as a Type 1 program
      }
    }
    return new TkwPDFType1FontProgramFacade(AFont);
  }
  if (hasType1) return new TkwPDFType1FontProgramFacade(AFont);
  if (!trueType.empty()) return trueTypeFacade(trueType);
  return new TkwPDFNonEmbeddedFontProgramFacade(AFont);
}

}  // namespace kw
