#pragma once
// Path construction, painting and clipping: m l c v y h re S s f f* B B* b b* n W W*.
#include "engine/content/kwPDFSimpleCommand.h"

namespace kw {

// Commands holding points, written as x y pairs.
class TkwPDFCustomPointsCommand : public TkwPDFCustomCommand {
public:
  const std::vector<TkwPointF>& Points() const { return FPoints; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;

protected:
  TkwPDFCustomPointsCommand() = default;
  explicit TkwPDFCustomPointsCommand(std::vector<TkwPointF> APoints) : FPoints(std::move(APoints)) {}
  // Pops ACount points (last operand first).
  TkwPDFCustomPointsCommand(TkwPDFCommandOperandStack& AOperands, size_t ACount);
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  std::vector<TkwPointF> FPoints;
};

// An operator with ACount points.
template <class TDerived, size_t ACount>
class TkwPDFPointsCommand : public TkwPDFCustomPointsCommand {
public:
  explicit TkwPDFPointsCommand(std::vector<TkwPointF> APoints) : TkwPDFCustomPointsCommand(std::move(APoints)) {
    FPoints.resize(ACount);
  }
  TkwPDFPointsCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : TkwPDFCustomPointsCommand(AOperands, ACount) {}
  std::string GetName() const override { return TDerived::kKeyword; }
};

class TkwPDFBeginPathCommand : public TkwPDFPointsCommand<TkwPDFBeginPathCommand, 1> {
public:
  using TkwPDFPointsCommand::TkwPDFPointsCommand;
  static constexpr const char* kKeyword = "m";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.BeginPath(FPoints[0]); }
};

class TkwPDFAppendLineSegmentCommand : public TkwPDFPointsCommand<TkwPDFAppendLineSegmentCommand, 1> {
public:
  using TkwPDFPointsCommand::TkwPDFPointsCommand;
  static constexpr const char* kKeyword = "l";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.AppendLineSegment(FPoints[0]); }
};

class TkwPDFAppendBezierCurveCommand : public TkwPDFPointsCommand<TkwPDFAppendBezierCurveCommand, 3> {
public:
  using TkwPDFPointsCommand::TkwPDFPointsCommand;
  static constexpr const char* kKeyword = "c";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.AppendBezierCurve(FPoints[0], FPoints[1], FPoints[2]); }
};

class TkwPDFAppendBezierCurveWithPreviousControlPointCommand : public TkwPDFPointsCommand<TkwPDFAppendBezierCurveWithPreviousControlPointCommand, 2> {
public:
  using TkwPDFPointsCommand::TkwPDFPointsCommand;
  static constexpr const char* kKeyword = "v";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.AppendBezierCurveFromCurrentPoint(FPoints[0], FPoints[1]); }
};

class TkwPDFAppendBezierCurveWithNextControlPointCommand : public TkwPDFPointsCommand<TkwPDFAppendBezierCurveWithNextControlPointCommand, 2> {
public:
  using TkwPDFPointsCommand::TkwPDFPointsCommand;
  static constexpr const char* kKeyword = "y";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.AppendBezierCurve(FPoints[0], FPoints[1], FPoints[1]); }
};

// re: x y width height.
class TkwPDFAppendRectangleCommand : public TkwPDFCustomCommand {
public:
  TkwPDFAppendRectangleCommand(double AX, double AY, double AWidth, double AHeight)
      : FX(AX), FY(AY), FWidth(AWidth), FHeight(AHeight) {}
  TkwPDFAppendRectangleCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  static constexpr const char* kKeyword = "re";
  std::string GetName() const override { return kKeyword; }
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

class TkwPDFClosePathCommand : public TkwPDFSimpleCommand<TkwPDFClosePathCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "h";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ClosePath(); }
};

class TkwPDFStrokePathCommand : public TkwPDFSimpleCommand<TkwPDFStrokePathCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "S";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.StrokePath(); I.EndPath(); }
};

class TkwPDFCloseAndStrokePathCommand : public TkwPDFSimpleCommand<TkwPDFCloseAndStrokePathCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "s";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ClosePath(); I.StrokePath(); I.EndPath(); }
};

class TkwPDFFillPathUsingNonzeroWindingNumberRuleCommand : public TkwPDFSimpleCommand<TkwPDFFillPathUsingNonzeroWindingNumberRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "f";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.FillPath(true); I.EndPath(); }
};

class TkwPDFFillPathUsingEvenOddRuleCommand : public TkwPDFSimpleCommand<TkwPDFFillPathUsingEvenOddRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "f*";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.FillPath(false); I.EndPath(); }
};

class TkwPDFFillAndStrokePathUsingNonzeroWindingNumberRuleCommand : public TkwPDFSimpleCommand<TkwPDFFillAndStrokePathUsingNonzeroWindingNumberRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "B";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.FillPath(true); I.StrokePath(); I.EndPath(); }
};

class TkwPDFFillAndStrokePathUsingEvenOddRuleCommand : public TkwPDFSimpleCommand<TkwPDFFillAndStrokePathUsingEvenOddRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "B*";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.FillPath(false); I.StrokePath(); I.EndPath(); }
};

class TkwPDFCloseFillAndStrokePathUsingNonzeroWindingNumberRuleCommand : public TkwPDFSimpleCommand<TkwPDFCloseFillAndStrokePathUsingNonzeroWindingNumberRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "b";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ClosePath(); I.FillPath(true); I.StrokePath(); I.EndPath(); }
};

class TkwPDFCloseFillAndStrokePathUsingEvenOddRuleCommand : public TkwPDFSimpleCommand<TkwPDFCloseFillAndStrokePathUsingEvenOddRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "b*";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ClosePath(); I.FillPath(false); I.StrokePath(); I.EndPath(); }
};

class TkwPDFEndPathWithoutFillingAndStrokingCommand : public TkwPDFSimpleCommand<TkwPDFEndPathWithoutFillingAndStrokingCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "n";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.EndPath(); }
};

class TkwPDFModifyClippingPathUsingNonzeroWindingNumberRuleCommand : public TkwPDFSimpleCommand<TkwPDFModifyClippingPathUsingNonzeroWindingNumberRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "W";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ModifyClippingPath(true); }
};

class TkwPDFModifyClippingPathUsingEvenOddRuleCommand : public TkwPDFSimpleCommand<TkwPDFModifyClippingPathUsingEvenOddRuleCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "W*";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ModifyClippingPath(false); }
};

}  // namespace kw
