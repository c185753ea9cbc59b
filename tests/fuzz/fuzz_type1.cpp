// Type 1 font programs (plain or PFB): the clear text, eexec decryption, the
// private dictionary, subroutines and charstrings, run for each glyph's
// width. The clear text ends after "eexec" and its line end, as in FontFile
// streams; the encrypted part runs to the last 512 zeros or the end.
#include <cstring>

#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  TkwBytes data(AData, AData + ASize);
  std::string text(data.begin(), data.end());
  size_t plain = text.find("eexec");
  plain = plain == std::string::npos ? ASize : std::min(ASize, plain + 6);
  size_t trailer = text.rfind("cleartomark");
  size_t cipher = (trailer == std::string::npos || trailer < plain) ? ASize - plain : trailer - plain;
  kwfuzz::Tolerate([&] {
    TkwType1FontFileData file =
        TkwType1FontFileData::Create(data, int64_t(plain), int64_t(cipher), int64_t(ASize - plain - cipher));
    auto program = TkwPDFType1FontClassicFontProgram::Parse("", file);
    if (!program) return;
    TkwGlyphNameArray standard;
    standard[65].push_back('A');
    program->GetSimpleMapping(standard, true, {{66, "B"}});
    std::vector<std::string> glyphs = program->GlyphOrder();
    for (size_t i = 0; i < glyphs.size() && i < 512; ++i) program->GetGlyphWidth(glyphs[i]);
    program->ToPostScript();
  });
  return 0;
}
