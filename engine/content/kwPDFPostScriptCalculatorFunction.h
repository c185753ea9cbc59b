#pragma once
// Type 4 functions: a PostScript calculator program, compiled once when the
// function is read and evaluated on a private stack per call.
#include "engine/content/kwPDFFunction.h"
#include "engine/content/kwPDFPostScriptCalculator.h"

namespace kw {

class TkwPDFPostScriptCalculatorFunction : public TkwPDFCustomFunction {
public:
  int Number() const override { return 4; }
  bool IsSame(const TkwPDFCustomFunction* AFunction) const override;
  TkwPDFBaseRef CreateObject() const override;
  const TkwBytes& Code() const { return FCode; }
  // False when the program could not be compiled; evaluation then fails.
  bool IsCompiled() const { return FProgram.IsValid(); }

protected:
  void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const override;
  void ReadOwnKeys(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary, const TkwBytes& AData,
                   int ADepth) override;

  TkwBytes FCode;
  TkwPDFPostScriptCalculator FProgram;
};

// A program some producers write to turn one gray tint into (0, 0, 0, t);
// recognised by its text and evaluated without the interpreter.
class TkwPDFPostScriptGrayToCMYKColorFunction : public TkwPDFPostScriptCalculatorFunction {
public:
  static bool IsGrayToCMYKProgram(const TkwBytes& AData);

protected:
  void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const override;
};

}  // namespace kw
