#include "engine/content/kwPDFCommandPath.h"

namespace kw {

TkwPDFCustomPointsCommand::TkwPDFCustomPointsCommand(TkwPDFCommandOperandStack& AOperands, size_t ACount)
    : FPoints(ACount) {
  for (size_t i = ACount; i-- > 0;) {
    FPoints[i].Y = static_cast<float>(AOperands.PopAsSingle());
    FPoints[i].X = static_cast<float>(AOperands.PopAsSingle());
  }
}

void TkwPDFCustomPointsCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                      const TkwPDFResources*) const {
  for (const auto& p : FPoints) {
    WriteNumber(AWriter, p.X);
    WriteNumber(AWriter, p.Y);
  }
  WriteKeyword(AWriter, GetName());
}

bool TkwPDFCustomPointsCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFCustomPointsCommand&>(AOther);
  if (FPoints.size() != o.FPoints.size()) return false;
  for (size_t i = 0; i < FPoints.size(); ++i)
    if (!SameNumber(FPoints[i].X, o.FPoints[i].X) || !SameNumber(FPoints[i].Y, o.FPoints[i].Y)) return false;
  return true;
}

TkwPDFAppendRectangleCommand::TkwPDFAppendRectangleCommand(TkwPDFCommandOperandStack& O, const TkwPDFResources*) {
  FHeight = O.PopAsSingle();
  FWidth = O.PopAsSingle();
  FY = O.PopAsSingle();
  FX = O.PopAsSingle();
}

void TkwPDFAppendRectangleCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                         const TkwPDFResources*) const {
  WriteNumber(AWriter, FX);
  WriteNumber(AWriter, FY);
  WriteNumber(AWriter, FWidth);
  WriteNumber(AWriter, FHeight);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFAppendRectangleCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFAppendRectangleCommand&>(AOther);
  return SameNumber(FX, o.FX) && SameNumber(FY, o.FY) && SameNumber(FWidth, o.FWidth) &&
         SameNumber(FHeight, o.FHeight);
}

}  // namespace kw
