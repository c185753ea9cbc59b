/*
 * Declares the graphics-state commands. The one-operand and no-operand operators pass their own
 * class to the TkwPDFNumberCommand, TkwPDFIntegerCommand or TkwPDFSimpleCommand template and add
 * only kKeyword and an Execute on the inherited FValue. d, ri, i, gs and cm hold their own state
 * and override Write and IsSameContent. Each has a constructor from the operand stack and
 * resources, the form the factory calls.
 */
#pragma once
// Graphics-state operators: w J j M d ri i gs q Q cm.
#include "engine/content/kwPDFSimpleCommand.h"

namespace kw {

// w carries one number, the line width, which is passed straight to the interpreter.
class TkwPDFSetLineWidthCommand : public TkwPDFNumberCommand<TkwPDFSetLineWidthCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "w";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetLineWidth(FValue); }
};

// J carries an integer cap style, with no range check here.
class TkwPDFSetLineCapStyleCommand : public TkwPDFIntegerCommand<TkwPDFSetLineCapStyleCommand> {
public:
  using TkwPDFIntegerCommand::TkwPDFIntegerCommand;
  static constexpr const char* kKeyword = "J";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetLineCapStyle(FValue); }
};

// j carries an integer join style, also unchecked here.
class TkwPDFSetLineJoinStyleCommand : public TkwPDFIntegerCommand<TkwPDFSetLineJoinStyleCommand> {
public:
  using TkwPDFIntegerCommand::TkwPDFIntegerCommand;
  static constexpr const char* kKeyword = "j";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetLineJoinStyle(FValue); }
};

class TkwPDFSetMiterLimitCommand : public TkwPDFNumberCommand<TkwPDFSetMiterLimitCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "M";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetMiterLimit(FValue); }
};

class TkwPDFSaveGraphicsStateCommand : public TkwPDFSimpleCommand<TkwPDFSaveGraphicsStateCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  // q takes no operands; its Execute only calls SaveGraphicsState.
  static constexpr const char* kKeyword = "q";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SaveGraphicsState(); }
};

class TkwPDFRestoreGraphicsStateCommand : public TkwPDFSimpleCommand<TkwPDFRestoreGraphicsStateCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "Q";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.RestoreGraphicsState(); }
};

// d: the dash array and phase; a command without a dash object writes nothing.
class TkwPDFSetLineStyleCommand : public TkwPDFCustomCommand {
public:
  // A style given directly always counts as present, so it is both executed and written.
  explicit TkwPDFSetLineStyleCommand(TkwPDFLineStyle AStyle) : FLineStyle(std::move(AStyle)), FHasLineStyle(true) {}
  // Pops the phase and the array; a non-number in the array aborts parsing.
  TkwPDFSetLineStyleCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  static constexpr const char* kKeyword = "d";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    // Commands built without a dash array do nothing here.
    if (FHasLineStyle) I.SetLineStyle(FLineStyle);
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwPDFLineStyle& LineStyle() const { return FLineStyle; }
  bool HasLineStyle() const { return FHasLineStyle; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFLineStyle FLineStyle;
  // Set only once a whole array has been read, or by the direct constructor.
  bool FHasLineStyle = false;
};

// ri: the intent name, kept for writing, and its mapping.
class TkwPDFSetRenderingIntentCommand : public TkwPDFCustomNamedCommand {
public:
  explicit TkwPDFSetRenderingIntentCommand(std::string AIntent) : TkwPDFCustomNamedCommand(std::move(AIntent)) {}
  // Pops only the name; ConvertIntent works out its meaning at Execute time.
  TkwPDFSetRenderingIntentCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : TkwPDFCustomNamedCommand(AOperands) {}
  static constexpr const char* kKeyword = "ri";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override;
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  // Static, so a name can be mapped without a command.
  static TkwPDFRenderingIntent ConvertIntent(const std::string& AName);
};

// i: flatness clamped into 0..100 (non-positive values become 0).
class TkwPDFSetFlatnessToleranceCommand : public TkwPDFCustomCommand {
public:
  // Both constructors clamp, so FValue always lies in [0, 100].
  explicit TkwPDFSetFlatnessToleranceCommand(double AValue = 0) : FValue(Clamp(AValue)) {}
  TkwPDFSetFlatnessToleranceCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : FValue(Clamp(AOperands.PopAsSingle())) {}
  static constexpr const char* kKeyword = "i";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetFlatnessTolerance(FValue); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override {
    WriteNumber(AWriter, FValue);
    WriteKeyword(AWriter, kKeyword);
  }
  double Value() const { return FValue; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return SameNumber(FValue, static_cast<const TkwPDFSetFlatnessToleranceCommand&>(AOther).FValue);
  }

private:
  // The !(v > 0) test catches NaN as well as negatives: -3 gives 0, NaN gives 0, 250 gives 100,
  // and 1.5 stays 1.5.
  static double Clamp(double v) { return !(v > 0) ? 0 : (v > 100 ? 100 : v); }
  double FValue;
};

// gs: a graphics-state parameter set from the resources.
class TkwPDFSetGraphicsStateParametersCommand : public TkwPDFCustomNamedCommand {
public:
  TkwPDFSetGraphicsStateParametersCommand(std::string AName, TkwPDFObject* AParameters);
  // Pops the name and looks it up among the resources' graphics-state parameters.
  TkwPDFSetGraphicsStateParametersCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  static constexpr const char* kKeyword = "gs";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    // A name left unresolved at construction is skipped when the command runs.
    if (FParameters) I.SetGraphicsStateParameters(FParameters.get());
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFObject* Parameters() const { return FParameters.get(); }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  // Null when the command was built without resources.
  TkwPDFRef<TkwPDFObject> FParameters;
};

// cm: the six matrix numbers.
class TkwPDFModifyTransformationMatrixCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFModifyTransformationMatrixCommand(const TkwPDFTransformationMatrix& AMatrix) : FMatrix(AMatrix) {}
  TkwPDFModifyTransformationMatrixCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  static constexpr const char* kKeyword = "cm";
  std::string GetName() const override { return kKeyword; }
  // The matrix is passed on as parsed, already narrowed to float.
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ModifyTransformationMatrix(FMatrix); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }
  // Pops f e d c b a.
  static TkwPDFTransformationMatrix PopMatrix(TkwPDFCommandOperandStack& AOperands);
  // These static helpers can be used without a command object.
  static void WriteMatrix(TkwPDFWriter& AWriter, const TkwPDFTransformationMatrix& AMatrix);
  static bool SameMatrix(const TkwPDFTransformationMatrix& A, const TkwPDFTransformationMatrix& B);

protected:
  // Compares through SameMatrix, so the null state and all six values must agree.
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return SameMatrix(FMatrix, static_cast<const TkwPDFModifyTransformationMatrixCommand&>(AOther).FMatrix);
  }

private:
  TkwPDFTransformationMatrix FMatrix;
};

}  // namespace kw
