/*
 * Implements the graphics-state commands whose parsing or writing needs more than one number: d,
 * ri, gs and cm. Each operand constructor pops in reverse stream order, because the top of the
 * stack is the last operand. Each Write emits the operands in stream order followed by the
 * keyword.
 */
#include "engine/content/kwPDFCommandGraphicsState.h"

#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFResources.h"

namespace kw {

// ---- d ---------------------------------------------------------------------

TkwPDFSetLineStyleCommand::TkwPDFSetLineStyleCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) {
  // The phase is the last operand, so it is popped first: for [3 2] 1 d the phase is 1 and the
  // array then yields pattern [3, 2].
  FLineStyle.FPhase = AOperands.PopAsSingle();
  TkwPDFRef<TkwPDFArray> array = AOperands.PopAsArray();
  // Without an array FHasLineStyle stays false, so Execute and Write both do nothing for this
  // command.
  if (!array) return;
  for (const auto& e : array->Elements()) {
    auto* n = kwAsNumber(e.get());
    // Any non-number element throws out of the constructor, and the partly filled pattern is
    // discarded with the object.
    if (!n) throw EkwPDFAbortException();
    FLineStyle.FPattern.push_back(n->AsDouble());
  }
  FHasLineStyle = true;
}

void TkwPDFSetLineStyleCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                      const TkwPDFResources*) const {
  if (!FHasLineStyle) return;
  // Written as [ pattern ] phase d. A command without a dash array writes nothing, not even its
  // keyword.
  WriteKeyword(AWriter, "[");
  for (double v : FLineStyle.FPattern) WriteNumber(AWriter, v);
  WriteKeyword(AWriter, "]");
  WriteNumber(AWriter, FLineStyle.FPhase);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFSetLineStyleCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFSetLineStyleCommand&>(AOther);
  // The phase is compared even when neither command has a dash array.
  if (FHasLineStyle != o.FHasLineStyle || !SameNumber(FLineStyle.FPhase, o.FLineStyle.FPhase) ||
      FLineStyle.FPattern.size() != o.FLineStyle.FPattern.size())
    return false;
  for (size_t i = 0; i < FLineStyle.FPattern.size(); ++i)
    if (!SameNumber(FLineStyle.FPattern[i], o.FLineStyle.FPattern[i])) return false;
  return true;
}

// ---- ri --------------------------------------------------------------------

TkwPDFRenderingIntent TkwPDFSetRenderingIntentCommand::ConvertIntent(const std::string& AName) {
  if (AName == "AbsoluteColorimetric") return TkwPDFRenderingIntent::Absolute;
  if (AName == "Saturation") return TkwPDFRenderingIntent::Saturation;
  if (AName == "Perceptual") return TkwPDFRenderingIntent::Perceptual;
  // Any other name, including RelativeColorimetric and any unknown or empty name, maps to
  // Relative.
  return TkwPDFRenderingIntent::Relative;
}

void TkwPDFSetRenderingIntentCommand::Execute(IkwPDFCommandInterpreter& I) const {
  I.SetRenderingIntent(ConvertIntent(FName));
}

void TkwPDFSetRenderingIntentCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                            const TkwPDFResources*) const {
  // The stored name is written back, so an unrecognised intent survives a rewrite even though it
  // runs as Relative.
  WriteName(AWriter, FName);
  WriteKeyword(AWriter, kKeyword);
}

// ---- gs --------------------------------------------------------------------

TkwPDFSetGraphicsStateParametersCommand::TkwPDFSetGraphicsStateParametersCommand(std::string AName,
                                                                                 TkwPDFObject* AParameters)
    : TkwPDFCustomNamedCommand(std::move(AName)), FParameters(AParameters) {}

TkwPDFSetGraphicsStateParametersCommand::TkwPDFSetGraphicsStateParametersCommand(
    TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources)
    : TkwPDFCustomNamedCommand(AOperands) {
  // Without resources FParameters stays null, and Execute then skips the interpreter call.
  if (AResources) FParameters = AResources->GetGraphicsStateParameters(FName);
}

void TkwPDFSetGraphicsStateParametersCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                                    const TkwPDFResources* AResources) const {
  WriteResourceName(AWriter, AContext, AResources, "ExtGState", FParameters.get());
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFSetGraphicsStateParametersCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFSetGraphicsStateParametersCommand&>(AOther);
  return FName == o.FName && FParameters == o.FParameters;
}

// ---- cm --------------------------------------------------------------------

TkwPDFTransformationMatrix TkwPDFModifyTransformationMatrixCommand::PopMatrix(TkwPDFCommandOperandStack& O) {
  float v[6];
  // v is filled from index 5 down: for 1 0 0 1 10 20 cm the pops give f=20, then e=10, down to
  // a=1. Each value is narrowed to float.
  for (int i = 5; i >= 0; --i) v[i] = static_cast<float>(O.PopAsSingle());
  return TkwPDFTransformationMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void TkwPDFModifyTransformationMatrixCommand::WriteMatrix(TkwPDFWriter& AWriter, const TkwPDFTransformationMatrix& M) {
  // A matrix reporting IsNull writes no numbers, but Write still adds the keyword after it.
  if (M.IsNull()) return;
  for (int i = 0; i < 6; ++i) WriteNumber(AWriter, M[i]);
}

bool TkwPDFModifyTransformationMatrixCommand::SameMatrix(const TkwPDFTransformationMatrix& A,
                                                         const TkwPDFTransformationMatrix& B) {
  // The null flags must agree, and then all six values are compared.
  if (A.IsNull() != B.IsNull()) return false;
  for (int i = 0; i < 6; ++i)
    if (!SameNumber(A[i], B[i])) return false;
  return true;
}

TkwPDFModifyTransformationMatrixCommand::TkwPDFModifyTransformationMatrixCommand(TkwPDFCommandOperandStack& O,
                                                                                 const TkwPDFResources*)
    : FMatrix(PopMatrix(O)) {}

void TkwPDFModifyTransformationMatrixCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                                    const TkwPDFResources*) const {
  WriteMatrix(AWriter, FMatrix);
  WriteKeyword(AWriter, kKeyword);
}

}  // namespace kw
