/*
 * Declares the command objects for the path construction, painting and clipping operators. The
 * point-taking operators share TkwPDFCustomPointsCommand, which stores their coordinates and
 * writes them as x y pairs; KW_PDF_POINTS_COMMAND stamps them out with a fixed point count. The re
 * command keeps its four numbers separately. The painting and clipping operators carry no operands
 * and only call interpreter steps in a set order. Every painting body ends with EndPath, which in
 * this document's interpreter applies any pending clip and discards the built subpaths, so no path
 * outlives the operator that paints or ends it.
 */
#pragma once
// Path construction, painting and clipping: m l c v y h re S s f f* B B* b b* n W W*.
#include "engine/render/kwPDFCommandMacros.h"

namespace kw {

// Commands holding points, written as x y pairs.
class TkwPDFCustomPointsCommand : public TkwPDFCustomCommand {
public:
  const std::vector<TkwPointF>& Points() const { return FPoints; }
  // Writes every stored point as an x y pair before the keyword; this one Write serves all the
  // macro-generated point commands.
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;

protected:
  // The constructors are protected, so only derived commands create points commands, each with its
  // own count.
  TkwPDFCustomPointsCommand() = default;
  explicit TkwPDFCustomPointsCommand(std::vector<TkwPointF> APoints) : FPoints(std::move(APoints)) {}
  // Pops ACount points (last operand first).
  TkwPDFCustomPointsCommand(TkwPDFCommandOperandStack& AOperands, size_t ACount);
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  // Protected so that the generated Execute bodies can read it through the alias P.
  std::vector<TkwPointF> FPoints;
};

// The vector constructor resizes to ACount, so P[0] through P[ACount-1] are always valid in ABody.
// A c built from two points gets a default third point, and any surplus points are dropped.
#define KW_PDF_POINTS_COMMAND(AClass, AKeyword, ACount, ABody)                                    \
  class AClass : public TkwPDFCustomPointsCommand {                                                \
  public:                                                                                          \
    explicit AClass(std::vector<TkwPointF> APoints) : TkwPDFCustomPointsCommand(std::move(APoints)) { \
      FPoints.resize(ACount);                                                                      \
    }                                                                                              \
    AClass(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)                           \
        : TkwPDFCustomPointsCommand(AOperands, ACount) {}                                          \
    KW_PDF_COMMAND_KEYWORD(AKeyword)                                                               \
    void Execute(IkwPDFCommandInterpreter& I) const override {                                     \
      const auto& P = FPoints;                                                                     \
      ABody                                                                                        \
    }                                                                                              \
  };

// Each body follows its operator's operand order. The v command takes its first control point
// implicitly through AppendBezierCurveFromCurrentPoint. The y command repeats its last point as
// the second control point.
KW_PDF_POINTS_COMMAND(TkwPDFBeginPathCommand, "m", 1, I.BeginPath(P[0]);)
KW_PDF_POINTS_COMMAND(TkwPDFAppendLineSegmentCommand, "l", 1, I.AppendLineSegment(P[0]);)
KW_PDF_POINTS_COMMAND(TkwPDFAppendBezierCurveCommand, "c", 3, I.AppendBezierCurve(P[0], P[1], P[2]);)
KW_PDF_POINTS_COMMAND(TkwPDFAppendBezierCurveWithPreviousControlPointCommand, "v", 2,
                      I.AppendBezierCurveFromCurrentPoint(P[0], P[1]);)
KW_PDF_POINTS_COMMAND(TkwPDFAppendBezierCurveWithNextControlPointCommand, "y", 2,
                      I.AppendBezierCurve(P[0], P[1], P[1]);)

// re: x y width height.
class TkwPDFAppendRectangleCommand : public TkwPDFCustomCommand {
public:
  // Values are stored as given, so a negative width or height reaches AppendRectangle unchanged.
  TkwPDFAppendRectangleCommand(double AX, double AY, double AWidth, double AHeight)
      : FX(AX), FY(AY), FWidth(AWidth), FHeight(AHeight) {}
  TkwPDFAppendRectangleCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  KW_PDF_COMMAND_KEYWORD("re")
  void Execute(IkwPDFCommandInterpreter& I) const override { I.AppendRectangle(FX, FY, FWidth, FHeight); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  double X() const { return FX; }
  double Y() const { return FY; }
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  double FX, FY, FWidth, FHeight;
};

// FillPath(true) selects the nonzero winding rule and FillPath(false) the even-odd rule. The
// closing variants call ClosePath first, so the closing segment is filled and stroked too.
KW_PDF_SIMPLE_COMMAND(TkwPDFClosePathCommand, "h", I.ClosePath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFStrokePathCommand, "S", I.StrokePath(); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFCloseAndStrokePathCommand, "s", I.ClosePath(); I.StrokePath(); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFFillPathUsingNonzeroWindingNumberRuleCommand, "f", I.FillPath(true); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFFillPathUsingEvenOddRuleCommand, "f*", I.FillPath(false); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFFillAndStrokePathUsingNonzeroWindingNumberRuleCommand, "B",
                      I.FillPath(true); I.StrokePath(); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFFillAndStrokePathUsingEvenOddRuleCommand, "B*",
                      I.FillPath(false); I.StrokePath(); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFCloseFillAndStrokePathUsingNonzeroWindingNumberRuleCommand, "b",
                      I.ClosePath(); I.FillPath(true); I.StrokePath(); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFCloseFillAndStrokePathUsingEvenOddRuleCommand, "b*",
                      I.ClosePath(); I.FillPath(false); I.StrokePath(); I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFEndPathWithoutFillingAndStrokingCommand, "n", I.EndPath();)
KW_PDF_SIMPLE_COMMAND(TkwPDFModifyClippingPathUsingNonzeroWindingNumberRuleCommand, "W", I.ModifyClippingPath(true);)
KW_PDF_SIMPLE_COMMAND(TkwPDFModifyClippingPathUsingEvenOddRuleCommand, "W*", I.ModifyClippingPath(false);)

}  // namespace kw
