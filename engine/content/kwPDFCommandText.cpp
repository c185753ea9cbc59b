#include "engine/content/kwPDFCommandText.h"

#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFCommandGraphicsState.h"

namespace kw {

// ---- Tf --------------------------------------------------------------------

TkwPDFSetTextFontCommand::TkwPDFSetTextFontCommand(std::string AName, TkwPDFObject* AFont, double AFontSize)
    : TkwPDFCustomNamedCommand(std::move(AName)), FFont(AFont), FFontSize(AFontSize) {}

TkwPDFSetTextFontCommand::TkwPDFSetTextFontCommand(TkwPDFCommandOperandStack& AOperands,
                                                   const TkwPDFResources* AResources) {
  FFontSize = AOperands.PopAsSingle();
  FName = AOperands.PopAsString();
  if (AResources) FFont = AResources->GetFont(FName);
}

void TkwPDFSetTextFontCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                     const TkwPDFResources* AResources) const {
  WriteResourceName(AWriter, AContext, AResources, "Font", FFont.get());
  WriteNumber(AWriter, FFontSize);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFSetTextFontCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFSetTextFontCommand&>(AOther);
  return FName == o.FName && FFont == o.FFont && SameNumber(FFontSize, o.FFontSize);
}

// ---- Td, TD, Tm ------------------------------------------------------------

void TkwPDFStartTextLineWithOffsetsCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                                  const TkwPDFResources*) const {
  WriteNumber(AWriter, FTx);
  WriteNumber(AWriter, FTy);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFStartTextLineWithOffsetsCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFStartTextLineWithOffsetsCommand&>(AOther);
  return SameNumber(FTx, o.FTx) && SameNumber(FTy, o.FTy);
}

void TkwPDFStartTextLineWithOffsetsAndLeadingCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                                            const TkwPDFResources*) const {
  WriteNumber(AWriter, FTx);
  WriteNumber(AWriter, FTy);
  WriteKeyword(AWriter, kKeyword);
}

TkwPDFSetTextMatrixCommand::TkwPDFSetTextMatrixCommand(TkwPDFCommandOperandStack& O, const TkwPDFResources*)
    : FMatrix(TkwPDFModifyTransformationMatrixCommand::PopMatrix(O)) {}

void TkwPDFSetTextMatrixCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                       const TkwPDFResources*) const {
  TkwPDFModifyTransformationMatrixCommand::WriteMatrix(AWriter, FMatrix);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFSetTextMatrixCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  return TkwPDFModifyTransformationMatrixCommand::SameMatrix(
      FMatrix, static_cast<const TkwPDFSetTextMatrixCommand&>(AOther).FMatrix);
}

// ---- Tj ' " ----------------------------------------------------------------

void TkwPDFShowTextCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const {
  WriteHexString(AWriter, FText);
  WriteKeyword(AWriter, kKeyword);
}

void TkwPDFShowTextOnNextLine::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                     const TkwPDFResources*) const {
  WriteHexString(AWriter, FText);
  WriteKeyword(AWriter, kKeyword);
}

TkwPDFShowTextOnNextLineWithSpacingCommand::TkwPDFShowTextOnNextLineWithSpacingCommand(
    TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources)
    : TkwPDFShowTextCommand(AOperands, AResources) {
  FCharacterSpacing = AOperands.PopAsSingle();
  FWordSpacing = AOperands.PopAsSingle();
}

void TkwPDFShowTextOnNextLineWithSpacingCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                                       const TkwPDFResources*) const {
  WriteNumber(AWriter, FWordSpacing);
  WriteNumber(AWriter, FCharacterSpacing);
  WriteHexString(AWriter, FText);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFShowTextOnNextLineWithSpacingCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFShowTextOnNextLineWithSpacingCommand&>(AOther);
  return TkwPDFShowTextCommand::IsSameContent(AOther) && SameNumber(FWordSpacing, o.FWordSpacing) &&
         SameNumber(FCharacterSpacing, o.FCharacterSpacing);
}

// ---- TJ --------------------------------------------------------------------

TkwPDFShowTextWithGlyphPositioningCommand::TkwPDFShowTextWithGlyphPositioningCommand(
    TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) {
  TkwPDFRef<TkwPDFArray> array = AOperands.PopAsArray();
  if (!array) return;
  double accumulator = 0;
  for (const auto& e : array->Elements()) {
    if (auto* n = kwAsNumber(e.get())) {
      accumulator += n->AsDouble();
    } else if (e->ObjectType() == TkwPDFBaseType::otString) {
      const std::string& s = static_cast<TkwPDFString*>(e.get())->Value();
      if (!s.empty()) {
        FAdjustments.push_back(accumulator);
        FAdjustments.insert(FAdjustments.end(), s.size() - 1, 0.0);
        FText.insert(FText.end(), s.begin(), s.end());
      }
      accumulator = 0;  // a number before an empty string is lost
    }
  }
  FAdjustments.push_back(accumulator);
}

void TkwPDFShowTextWithGlyphPositioningCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                                      const TkwPDFResources*) const {
  WriteKeyword(AWriter, "[");
  size_t i = 0;
  while (i < FText.size()) {
    double adjustment = i < FAdjustments.size() ? FAdjustments[i] : 0;
    if (adjustment != 0) WriteNumber(AWriter, adjustment);
    // A run: this byte and every following byte without an adjustment.
    size_t end = i + 1;
    while (end < FText.size() && (end >= FAdjustments.size() || FAdjustments[end] == 0)) ++end;
    WriteHexString(AWriter, TkwBytes(FText.begin() + static_cast<ptrdiff_t>(i), FText.begin() + static_cast<ptrdiff_t>(end)));
    i = end;
  }
  if (FText.size() < FAdjustments.size() && FAdjustments[FText.size()] != 0)
    WriteNumber(AWriter, FAdjustments[FText.size()]);
  WriteKeyword(AWriter, "]");
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFShowTextWithGlyphPositioningCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFShowTextWithGlyphPositioningCommand&>(AOther);
  // No adjustments at all (the operand was no array) reads back as one zero.
  auto none = [](const std::vector<double>& A) { return A.empty() || (A.size() == 1 && A[0] == 0); };
  if (FText.empty() && o.FText.empty() && none(FAdjustments) && none(o.FAdjustments)) return true;
  if (FText != o.FText || FAdjustments.size() != o.FAdjustments.size()) return false;
  for (size_t i = 0; i < FAdjustments.size(); ++i)
    if (!SameNumber(FAdjustments[i], o.FAdjustments[i])) return false;
  return true;
}

// ---- d0 d1 -----------------------------------------------------------------

void TkwPDFSetCharWidthCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                      const TkwPDFResources*) const {
  WriteNumber(AWriter, FWidth);
  WriteInteger(AWriter, 0);
  WriteKeyword(AWriter, kKeyword);
}

TkwPDFSetCacheDeviceCommand::TkwPDFSetCacheDeviceCommand(TkwPDFCommandOperandStack& O, const TkwPDFResources*)
    : TkwPDFSetCharWidthCommand(0) {
  FBox.FTop = static_cast<float>(O.PopAsSingle());
  FBox.FRight = static_cast<float>(O.PopAsSingle());
  FBox.FBottom = static_cast<float>(O.PopAsSingle());
  FBox.FLeft = static_cast<float>(O.PopAsSingle());
  O.PopAsSingle();
  FWidth = O.PopAsSingle();
}

void TkwPDFSetCacheDeviceCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                        const TkwPDFResources*) const {
  WriteNumber(AWriter, FWidth);
  WriteInteger(AWriter, 0);
  WriteNumber(AWriter, FBox.FLeft);
  WriteNumber(AWriter, FBox.FBottom);
  WriteNumber(AWriter, FBox.FRight);
  WriteNumber(AWriter, FBox.FTop);
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFSetCacheDeviceCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFSetCacheDeviceCommand&>(AOther);
  return TkwPDFSetCharWidthCommand::IsSameContent(AOther) && SameNumber(FBox.FLeft, o.FBox.FLeft) &&
         SameNumber(FBox.FBottom, o.FBox.FBottom) && SameNumber(FBox.FRight, o.FBox.FRight) &&
         SameNumber(FBox.FTop, o.FBox.FTop);
}

}  // namespace kw
