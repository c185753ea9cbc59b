// CFF programs (name-keyed and CID-keyed, bare or in an OpenType file): the
// header, INDEXes, top and private DICTs, charsets, encodings, FDSelect and
// each glyph's Type 2 charstring; the repair and rewrite of the program.
#include "engine/fonts/kwType1FontCompactFontProgram.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  kwfuzz::Tolerate([&] {
    TkwBytes data = TkwType1FontCompactFontProgram::GetValidCFFData(TkwBytes(AData, AData + ASize));
    auto program = TkwType1FontCompactFontProgram::Parse(data);
    if (!program) return;
    program->FontBBox();
    program->FontMatrix();
    program->GetCharsetMapping();
    program->GetBuiltInGlyphNames();
    TkwGlyphNameArray standard;
    standard[65].push_back('A');
    program->GetSimpleMapping(standard, true, {{66, "B"}});
    program->GlyphOfName("A");
    for (size_t i = 0; i < program->FCharStrings.size() && i < 512; ++i) program->GetGlyphInfo(i);
    program->Validate();
    program->Write();
  });
  return 0;
}
