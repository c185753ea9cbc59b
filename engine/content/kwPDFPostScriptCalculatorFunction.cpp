#include "engine/content/kwPDFPostScriptCalculatorFunction.h"

#include <string_view>

#include "engine/base/kwPDFUtils.h"

namespace kw {

void TkwPDFPostScriptCalculatorFunction::ReadOwnKeys(TkwPDFCustomRepository*, TkwPDFDictionary*,
                                                     const TkwBytes& AData, int) {
  FCode = AData;
  // Compiled here, once, so that evaluation never writes to the function.
  FProgram.Compile(FCode);
}

void TkwPDFPostScriptCalculatorFunction::PerformTransformation(std::span<const double> AArguments,
                                                               std::vector<double>& AResult) const {
  AResult.assign(FRanges.size(), 0.0);
  if (!FProgram.Execute(AArguments, AResult)) throw EkwPDFAbortException();
}

bool TkwPDFPostScriptCalculatorFunction::IsSame(const TkwPDFCustomFunction* AFunction) const {
  auto* other = dynamic_cast<const TkwPDFPostScriptCalculatorFunction*>(AFunction);
  return other && TkwPDFCustomFunction::IsSame(AFunction) && FCode == other->FCode;
}

TkwPDFBaseRef TkwPDFPostScriptCalculatorFunction::CreateObject() const {
  TkwPDFDictionaryRef dictionary(new TkwPDFDictionary());
  WriteCommonKeys(dictionary.get());
  dictionary->AddInteger("Length", static_cast<int32_t>(FCode.size()));
  return TkwPDFBaseRef(new TkwPDFStream(FCode, dictionary.get()));
}

bool TkwPDFPostScriptGrayToCMYKColorFunction::IsGrayToCMYKProgram(const TkwBytes& AData) {
  static constexpr std::string_view kShort = "{dup 0 mul exch dup 0 mul exch dup 0 mul exch 1 mul }";
  static constexpr std::string_view kLong =
      "{1.000000 2 1 roll 1.000000 2 1 roll 1.000000 2 1 roll 0 index 1.000000 \\ncvr exch sub 2 1 roll 5 -1 "
      "roll 1.000000 cvr exch sub 5 1 \\nroll 4 -1 roll 1.000000 cvr exch sub 4 1 roll 3 -1 roll 1.000000 "
      "\\ncvr exch sub 3 1 roll 2 -1 roll 1.000000 cvr exch sub 2 1 \\nroll pop }";
  std::string_view text(reinterpret_cast<const char*>(AData.data()), AData.size());
  return text == kShort || text == kLong;
}

void TkwPDFPostScriptGrayToCMYKColorFunction::PerformTransformation(std::span<const double> AArguments,
                                                                    std::vector<double>& AResult) const {
  if (AArguments.size() != 1) {
    AResult.assign(AArguments.begin(), AArguments.end());
    return;
  }
  AResult = {0, 0, 0, AArguments[0]};
}

}  // namespace kw
