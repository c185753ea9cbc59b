#include "engine/fonts/kwPDFFontProgramEncoding.h"

#include <algorithm>
#include <mutex>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFFontDescriptor.h"
#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"

namespace kw {
namespace {

// The built-in encoding of an embedded Type 1 program; nullptr when the
// descriptor has none or the program names no glyph for any code.
std::shared_ptr<const std::vector<std::string>> ReadType1Encoding(const TkwPDFCustomFontDescriptor& ADescriptor) {
  const TkwPDFType1FontFileData& file = ADescriptor.Type1FontFileData();
  if (file.FIsNull || file.FData.empty()) return nullptr;
  TkwType1FontFileData data = TkwType1FontFileData::Create(file.FData, file.FPlainTextLength, file.FCipherTextLength,
                                                           file.FNullSegmentLength);
  TkwPDFRef<TkwPDFType1FontClassicFontProgram> program =
      TkwPDFType1FontClassicFontProgram::Parse(ADescriptor.FontName(), data);
  if (!program) return nullptr;
  const auto& encoding = program->FEncoding;
  if (std::all_of(encoding.begin(), encoding.end(), [](const std::string& s) { return s.empty() || s == ".notdef"; }))
    return nullptr;
  return std::make_shared<const std::vector<std::string>>(encoding.begin(), encoding.end());
}

}  // namespace

void kwRegisterFontProgramEncodingReader() {
  static std::once_flag once;
  std::call_once(once, [] { kwSetFontProgramEncodingReader(ReadType1Encoding); });
}

}  // namespace kw
