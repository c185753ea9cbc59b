#include "engine/fonts/kwPDFFontProgramEncoding.h"

#include <algorithm>
#include <mutex>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFFontDescriptor.h"
#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"

namespace kw {
namespace {

std::shared_ptr<const std::vector<std::string>> NamesOrNull(const std::array<std::string, 256>& ANames) {
  if (std::all_of(ANames.begin(), ANames.end(), [](const std::string& s) { return s.empty() || s == ".notdef"; }))
    return nullptr;
  return std::make_shared<const std::vector<std::string>>(ANames.begin(), ANames.end());
}

// The built-in encoding of an embedded Type 1 or CFF program; nullptr when
// the descriptor has none or the program names no glyph for any code.
std::shared_ptr<const std::vector<std::string>> ReadProgramEncoding(const TkwPDFCustomFontDescriptor& ADescriptor) {
  if (!ADescriptor.CompactFontFileData().empty()) {
    auto program = TkwType1FontCompactFontProgram::Parse(
        TkwType1FontCompactFontProgram::GetValidCFFData(ADescriptor.CompactFontFileData()));
    return program ? NamesOrNull(program->GetBuiltInGlyphNames()) : nullptr;
  }
  const TkwPDFType1FontFileData& file = ADescriptor.Type1FontFileData();
  if (file.IsNull() || file.FData.empty()) return nullptr;
  TkwPDFRef<TkwPDFType1FontClassicFontProgram> program =
      TkwPDFType1FontClassicFontProgram::Parse(ADescriptor.FontName(), file);
  return program ? NamesOrNull(program->FEncoding) : nullptr;
}

}  // namespace

void kwRegisterFontProgramEncodingReader() {
  static std::once_flag once;
  std::call_once(once, [] { kwSetFontProgramEncodingReader(ReadProgramEncoding); });
}

}  // namespace kw
