/*
 * Declares the command objects for the PDF graphics-state operators. Each one is built either from
 * values or by popping its operands from a TkwPDFCommandOperandStack. Execute replays it onto an
 * IkwPDFCommandInterpreter, and Write serialises it as its operands followed by the keyword. The
 * one-value and no-operand operators come from the macros in kwPDFCommandMacros.h; the rest are
 * written by hand in the same shape. IsSameContent compares the stored operands after casting
 * AOther to the command's own class, so it relies on AOther being of that class.
 */
#pragma once
// Graphics-state operators: w J j M d ri i gs q Q cm.
#include "engine/render/kwPDFCommandMacros.h"

namespace kw {

KW_PDF_NUMBER_COMMAND(TkwPDFSetLineWidthCommand, "w", SetLineWidth)
KW_PDF_INTEGER_COMMAND(TkwPDFSetLineCapStyleCommand, "J", SetLineCapStyle)
KW_PDF_INTEGER_COMMAND(TkwPDFSetLineJoinStyleCommand, "j", SetLineJoinStyle)
KW_PDF_NUMBER_COMMAND(TkwPDFSetMiterLimitCommand, "M", SetMiterLimit)
KW_PDF_SIMPLE_COMMAND(TkwPDFSaveGraphicsStateCommand, "q", I.SaveGraphicsState();)
KW_PDF_SIMPLE_COMMAND(TkwPDFRestoreGraphicsStateCommand, "Q", I.RestoreGraphicsState();)

// d: the dash array and phase; a command without a dash object writes nothing.
class TkwPDFSetLineStyleCommand : public TkwPDFCustomCommand {
public:
  // Building from a style always marks it present. The stack constructor leaves FHasLineStyle at
  // its false default unless its own definition sets it.
  explicit TkwPDFSetLineStyleCommand(TkwPDFLineStyle AStyle) : FLineStyle(std::move(AStyle)), FHasLineStyle(true) {}
  // Pops the phase and the array; a non-number in the array aborts parsing.
  TkwPDFSetLineStyleCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  KW_PDF_COMMAND_KEYWORD("d")
  void Execute(IkwPDFCommandInterpreter& I) const override {
    // Without a style the interpreter is not touched, so the dash pattern already in force stays.
    if (FHasLineStyle) I.SetLineStyle(FLineStyle);
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwPDFLineStyle& LineStyle() const { return FLineStyle; }
  bool HasLineStyle() const { return FHasLineStyle; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFLineStyle FLineStyle;
  // False by default. Only the style constructor above sets it here, and Execute skips the
  // interpreter while it is false.
  bool FHasLineStyle = false;
};

// ri: the intent name, kept for writing, and its mapping.
class TkwPDFSetRenderingIntentCommand : public TkwPDFCustomNamedCommand {
public:
  // The intent name is kept as given in the named base, so Write can reproduce it whatever
  // ConvertIntent makes of it.
  explicit TkwPDFSetRenderingIntentCommand(std::string AIntent) : TkwPDFCustomNamedCommand(std::move(AIntent)) {}
  TkwPDFSetRenderingIntentCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : TkwPDFCustomNamedCommand(AOperands) {}
  KW_PDF_COMMAND_KEYWORD("ri")
  void Execute(IkwPDFCommandInterpreter& I) const override;
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  static TkwPDFRenderingIntent ConvertIntent(const std::string& AName);
};

// i: flatness clamped into 0..100 (non-positive values become 0).
class TkwPDFSetFlatnessToleranceCommand : public TkwPDFCustomCommand {
public:
  // Both constructors pass the value through Clamp, so FValue, Value() and what Write emits always
  // lie within 0..100; a parsed 150 is written back as 100.
  explicit TkwPDFSetFlatnessToleranceCommand(double AValue = 0) : FValue(Clamp(AValue)) {}
  TkwPDFSetFlatnessToleranceCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : FValue(Clamp(AOperands.PopAsSingle())) {}
  KW_PDF_COMMAND_KEYWORD("i")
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
  // Written as !(v > 0) so that NaN, which fails every comparison, also becomes 0. For example, -3
  // gives 0, 42.5 stays 42.5 and 250 gives 100.
  static double Clamp(double v) { return !(v > 0) ? 0 : (v > 100 ? 100 : v); }
  double FValue;
};

// gs: a graphics-state parameter set from the resources.
class TkwPDFSetGraphicsStateParametersCommand : public TkwPDFCustomNamedCommand {
public:
  TkwPDFSetGraphicsStateParametersCommand(std::string AName, TkwPDFObject* AParameters);
  TkwPDFSetGraphicsStateParametersCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  KW_PDF_COMMAND_KEYWORD("gs")
  void Execute(IkwPDFCommandInterpreter& I) const override {
    // A null FParameters makes gs a no-op when executed.
    if (FParameters) I.SetGraphicsStateParameters(FParameters.get());
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFObject* Parameters() const { return FParameters.get(); }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFRef<TkwPDFObject> FParameters;
};

// cm: the six matrix numbers.
class TkwPDFModifyTransformationMatrixCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFModifyTransformationMatrixCommand(const TkwPDFTransformationMatrix& AMatrix) : FMatrix(AMatrix) {}
  TkwPDFModifyTransformationMatrixCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  KW_PDF_COMMAND_KEYWORD("cm")
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ModifyTransformationMatrix(FMatrix); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }
  // Pops f e d c b a.
  static TkwPDFTransformationMatrix PopMatrix(TkwPDFCommandOperandStack& AOperands);
  static void WriteMatrix(TkwPDFWriter& AWriter, const TkwPDFTransformationMatrix& AMatrix);
  // Public and static, so any code holding two matrices can use it; IsSameContent below delegates
  // to it.
  static bool SameMatrix(const TkwPDFTransformationMatrix& A, const TkwPDFTransformationMatrix& B);

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return SameMatrix(FMatrix, static_cast<const TkwPDFModifyTransformationMatrixCommand&>(AOther).FMatrix);
  }

private:
  TkwPDFTransformationMatrix FMatrix;
};

}  // namespace kw
