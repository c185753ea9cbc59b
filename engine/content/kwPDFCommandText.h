#pragma once
// Text objects, text state, positioning and showing, and the Type 3 glyph
// metrics: BT ET Tc Tw Tz TL Tf Tr Ts Td TD Tm T* Tj ' " TJ d0 d1.
#include "engine/content/kwPDFSimpleCommand.h"

namespace kw {

class TkwPDFBeginTextCommand : public TkwPDFSimpleCommand<TkwPDFBeginTextCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "BT";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.BeginText(); }
};

class TkwPDFEndTextCommand : public TkwPDFSimpleCommand<TkwPDFEndTextCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "ET";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.EndText(); }
};

class TkwPDFSetCharacterSpacingCommand : public TkwPDFNumberCommand<TkwPDFSetCharacterSpacingCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "Tc";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetCharacterSpacing(FValue); }
};

class TkwPDFSetWordSpacingCommand : public TkwPDFNumberCommand<TkwPDFSetWordSpacingCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "Tw";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetWordSpacing(FValue); }
};

class TkwPDFSetTextHorizontalScalingCommand : public TkwPDFNumberCommand<TkwPDFSetTextHorizontalScalingCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "Tz";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetTextHorizontalScaling(FValue); }
};

class TkwPDFSetTextLeadingCommand : public TkwPDFNumberCommand<TkwPDFSetTextLeadingCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "TL";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetTextLeading(FValue); }
};

class TkwPDFSetTextRenderingModeCommand : public TkwPDFIntegerCommand<TkwPDFSetTextRenderingModeCommand> {
public:
  using TkwPDFIntegerCommand::TkwPDFIntegerCommand;
  static constexpr const char* kKeyword = "Tr";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetTextRenderingMode(FValue); }
};

class TkwPDFSetTextRiseCommand : public TkwPDFNumberCommand<TkwPDFSetTextRiseCommand> {
public:
  using TkwPDFNumberCommand::TkwPDFNumberCommand;
  static constexpr const char* kKeyword = "Ts";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetTextRise(FValue); }
};

class TkwPDFStartTextLineCommand : public TkwPDFSimpleCommand<TkwPDFStartTextLineCommand> {
public:
  using TkwPDFSimpleCommand::TkwPDFSimpleCommand;
  static constexpr const char* kKeyword = "T*";
  void Execute(IkwPDFCommandInterpreter& I) const override { I.StartTextLine(); }
};

// Tf: a font from the resources and a size.
class TkwPDFSetTextFontCommand : public TkwPDFCustomNamedCommand {
public:
  TkwPDFSetTextFontCommand(std::string AName, TkwPDFObject* AFont, double AFontSize);
  TkwPDFSetTextFontCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  static constexpr const char* kKeyword = "Tf";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    if (FFont) I.SetTextFont(FFont.get(), FFontSize);
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFObject* Font() const { return FFont.get(); }
  double FontSize() const { return FFontSize; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFRef<TkwPDFObject> FFont;
  double FFontSize = 0;
};

// Td: tx ty.
class TkwPDFStartTextLineWithOffsetsCommand : public TkwPDFCustomCommand {
public:
  TkwPDFStartTextLineWithOffsetsCommand(double ATx, double ATy) : FTx(ATx), FTy(ATy) {}
  TkwPDFStartTextLineWithOffsetsCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) {
    FTy = AOperands.PopAsSingle();
    FTx = AOperands.PopAsSingle();
  }
  static constexpr const char* kKeyword = "Td";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.StartTextLineWithOffsets(FTx, FTy); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  double Tx() const { return FTx; }
  double Ty() const { return FTy; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  double FTx = 0, FTy = 0;
};

// TD: sets the leading to −ty, then moves like Td.
class TkwPDFStartTextLineWithOffsetsAndLeadingCommand : public TkwPDFStartTextLineWithOffsetsCommand {
public:
  using TkwPDFStartTextLineWithOffsetsCommand::TkwPDFStartTextLineWithOffsetsCommand;
  static constexpr const char* kKeyword = "TD";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    I.SetTextLeading(-FTy);
    I.StartTextLineWithOffsets(FTx, FTy);
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
};

// Tm: the text matrix.
class TkwPDFSetTextMatrixCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFSetTextMatrixCommand(const TkwPDFTransformationMatrix& AMatrix) : FMatrix(AMatrix) {}
  TkwPDFSetTextMatrixCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  static constexpr const char* kKeyword = "Tm";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetTextMatrix(FMatrix); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFTransformationMatrix FMatrix;
};

// Tj: one string of raw bytes.
class TkwPDFShowTextCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFShowTextCommand(TkwBytes AText) : FText(std::move(AText)) {}
  TkwPDFShowTextCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) : FText(AOperands.PopAsBytes()) {}
  static constexpr const char* kKeyword = "Tj";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ShowText(FText, nullptr); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwBytes& Text() const { return FText; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return FText == static_cast<const TkwPDFShowTextCommand&>(AOther).FText;
  }
  TkwBytes FText;
};

// ': next line, then show.
class TkwPDFShowTextOnNextLine : public TkwPDFShowTextCommand {
public:
  using TkwPDFShowTextCommand::TkwPDFShowTextCommand;
  static constexpr const char* kKeyword = "'";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    I.StartTextLine();
    I.ShowText(FText, nullptr);
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
};

// ": word and character spacing, next line, show.
class TkwPDFShowTextOnNextLineWithSpacingCommand : public TkwPDFShowTextCommand {
public:
  TkwPDFShowTextOnNextLineWithSpacingCommand(double AWordSpacing, double ACharacterSpacing, TkwBytes AText)
      : TkwPDFShowTextCommand(std::move(AText)), FWordSpacing(AWordSpacing), FCharacterSpacing(ACharacterSpacing) {}
  TkwPDFShowTextOnNextLineWithSpacingCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  static constexpr const char* kKeyword = "\"";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    I.SetWordSpacing(FWordSpacing);
    I.SetCharacterSpacing(FCharacterSpacing);
    I.StartTextLine();
    I.ShowText(FText, nullptr);
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  double WordSpacing() const { return FWordSpacing; }
  double CharacterSpacing() const { return FCharacterSpacing; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  double FWordSpacing = 0, FCharacterSpacing = 0;
};

// TJ: the bytes of all strings and one adjustment before each byte plus one after the last.
class TkwPDFShowTextWithGlyphPositioningCommand : public TkwPDFCustomCommand {
public:
  TkwPDFShowTextWithGlyphPositioningCommand(TkwBytes AText, std::vector<double> AAdjustments)
      : FText(std::move(AText)), FAdjustments(std::move(AAdjustments)) {}
  TkwPDFShowTextWithGlyphPositioningCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  static constexpr const char* kKeyword = "TJ";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.ShowText(FText, &FAdjustments); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwBytes& Text() const { return FText; }
  const std::vector<double>& Adjustments() const { return FAdjustments; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwBytes FText;
  std::vector<double> FAdjustments;
};

// d0: the glyph width (wy is discarded).
class TkwPDFSetCharWidthCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFSetCharWidthCommand(double AWidth) : FWidth(AWidth) {}
  TkwPDFSetCharWidthCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) {
    AOperands.PopAsSingle();
    FWidth = AOperands.PopAsSingle();
  }
  static constexpr const char* kKeyword = "d0";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter&) const override {}
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  double Width() const { return FWidth; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return SameNumber(FWidth, static_cast<const TkwPDFSetCharWidthCommand&>(AOther).FWidth);
  }
  double FWidth = 0;
};

// d1: the glyph width and bounding box.
class TkwPDFSetCacheDeviceCommand : public TkwPDFSetCharWidthCommand {
public:
  TkwPDFSetCacheDeviceCommand(double AWidth, const TkwPDFRectangle& ABox) : TkwPDFSetCharWidthCommand(AWidth), FBox(ABox) {}
  TkwPDFSetCacheDeviceCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  static constexpr const char* kKeyword = "d1";
  std::string GetName() const override { return kKeyword; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override;
  const TkwPDFRectangle& BoundingBox() const { return FBox; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFRectangle FBox;
};

}  // namespace kw
