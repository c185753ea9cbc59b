#pragma once
// Colour operators: CS cs SC sc SCN scn G g RG rg K k.
#include "engine/render/kwPDFColorSpace.h"
#include "engine/render/kwPDFCommandMacros.h"

namespace kw {

// CS / cs: a colour space named in the resources, or a family name.
class TkwPDFCustomSetColorSpaceCommand : public TkwPDFCustomNamedCommand {
public:
  TkwPDFCustomSetColorSpaceCommand(std::string AName, TkwPDFCustomColorSpace* AColorSpace);
  TkwPDFCustomSetColorSpaceCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFCustomColorSpace* ColorSpace() const { return FColorSpace.get(); }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  TkwPDFColorSpaceRef FColorSpace;
};

class TkwPDFSetColorSpaceForStrokingOperationsCommand : public TkwPDFCustomSetColorSpaceCommand {
public:
  using TkwPDFCustomSetColorSpaceCommand::TkwPDFCustomSetColorSpaceCommand;
  KW_PDF_COMMAND_KEYWORD("CS")
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorSpaceForStrokingOperations(FColorSpace.get()); }
};

class TkwPDFSetColorSpaceForNonStrokingOperationsCommand : public TkwPDFCustomSetColorSpaceCommand {
public:
  using TkwPDFCustomSetColorSpaceCommand::TkwPDFCustomSetColorSpaceCommand;
  KW_PDF_COMMAND_KEYWORD("cs")
  void Execute(IkwPDFCommandInterpreter& I) const override {
    I.SetColorSpaceForNonStrokingOperations(FColorSpace.get());
  }
};

// Commands holding a colour: every operand pending when the operator is read
// becomes a component, in stream order.
class TkwPDFCustomColorCommand : public TkwPDFCustomCommand {
public:
  const TkwPDFColor& Color() const { return FColor; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;

protected:
  TkwPDFCustomColorCommand() = default;
  explicit TkwPDFCustomColorCommand(TkwPDFColor AColor) : FColor(std::move(AColor)) {}
  // Takes all pending operands as components (the stack is emptied).
  static std::vector<double> PopAllComponents(TkwPDFCommandOperandStack& AOperands);
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  virtual void WriteOperands(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                             const TkwPDFResources* AResources) const;
  TkwPDFColor FColor;
};

#define KW_PDF_SET_COLOR_COMMAND(AClass, AKeyword, ACall)                                   \
  class AClass : public TkwPDFCustomColorCommand {                                          \
  public:                                                                                   \
    explicit AClass(TkwPDFColor AColor) : TkwPDFCustomColorCommand(std::move(AColor)) {}   \
    AClass(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)                    \
        : TkwPDFCustomColorCommand(TkwPDFColor(PopAllComponents(AOperands))) {}             \
    KW_PDF_COMMAND_KEYWORD(AKeyword)                                                        \
    void Execute(IkwPDFCommandInterpreter& I) const override { I.ACall(FColor); }           \
  };

KW_PDF_SET_COLOR_COMMAND(TkwPDFSetColorForStrokingOperationsCommand, "SC", SetColorForStrokingOperations)
KW_PDF_SET_COLOR_COMMAND(TkwPDFSetColorForNonStrokingOperationsCommand, "sc", SetColorForNonStrokingOperations)

// SCN / scn: components and, when the top operand is a name, a pattern.
class TkwPDFCustomSetColorAdvancedCommand : public TkwPDFCustomColorCommand {
public:
  TkwPDFCustomSetColorAdvancedCommand(TkwPDFColor AColor, std::string APatternName)
      : TkwPDFCustomColorCommand(std::move(AColor)), FPatternName(std::move(APatternName)) {}
  TkwPDFCustomSetColorAdvancedCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  const std::string& PatternName() const { return FPatternName; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  void WriteOperands(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                     const TkwPDFResources* AResources) const override;
  std::string FPatternName;
};

class TkwPDFSetColorAdvancedForStrokingOperationsCommand : public TkwPDFCustomSetColorAdvancedCommand {
public:
  using TkwPDFCustomSetColorAdvancedCommand::TkwPDFCustomSetColorAdvancedCommand;
  KW_PDF_COMMAND_KEYWORD("SCN")
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorForStrokingOperations(FColor); }
};

class TkwPDFSetColorAdvancedForNonStrokingOperationsCommand : public TkwPDFCustomSetColorAdvancedCommand {
public:
  using TkwPDFCustomSetColorAdvancedCommand::TkwPDFCustomSetColorAdvancedCommand;
  KW_PDF_COMMAND_KEYWORD("scn")
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorForNonStrokingOperations(FColor); }
};

// G g RG rg K k: set a device space, then the colour.
class TkwPDFCustomSetDeviceColorCommand : public TkwPDFCustomColorCommand {
public:
  // The shared device spaces (immutable, so one object serves every command).
  static TkwPDFCustomColorSpace* DeviceGray();
  static TkwPDFCustomColorSpace* DeviceRGB();
  static TkwPDFCustomColorSpace* DeviceCMYK();

protected:
  using TkwPDFCustomColorCommand::TkwPDFCustomColorCommand;
};

#define KW_PDF_DEVICE_COLOR_COMMAND(AClass, AKeyword, ASpace, AStroking, APop)                               \
  class AClass : public TkwPDFCustomSetDeviceColorCommand {                                                   \
  public:                                                                                                     \
    explicit AClass(TkwPDFColor AColor) : TkwPDFCustomSetDeviceColorCommand(std::move(AColor)) {}            \
    AClass(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)                                      \
        : TkwPDFCustomSetDeviceColorCommand(TkwPDFColor(APop(AOperands))) {}                                  \
    KW_PDF_COMMAND_KEYWORD(AKeyword)                                                                          \
    void Execute(IkwPDFCommandInterpreter& I) const override {                                                \
      if (AStroking) {                                                                                        \
        I.SetColorSpaceForStrokingOperations(ASpace());                                                       \
        I.SetColorForStrokingOperations(FColor);                                                              \
      } else {                                                                                                \
        I.SetColorSpaceForNonStrokingOperations(ASpace());                                                    \
        I.SetColorForNonStrokingOperations(FColor);                                                           \
      }                                                                                                       \
    }                                                                                                         \
  };

// One gray operand clamped into [0, 1].
std::vector<double> kwPopGrayComponent(TkwPDFCommandOperandStack& AOperands);
std::vector<double> kwPopAllColorComponents(TkwPDFCommandOperandStack& AOperands);

KW_PDF_DEVICE_COLOR_COMMAND(TkwPDFSetGrayColorSpaceForStrokingOperationsCommand, "G", DeviceGray, true, kwPopGrayComponent)
KW_PDF_DEVICE_COLOR_COMMAND(TkwPDFSetGrayColorSpaceForNonStrokingOperationsCommand, "g", DeviceGray, false,
                            kwPopGrayComponent)
KW_PDF_DEVICE_COLOR_COMMAND(TkwPDFSetRGBColorSpaceForStrokingOperationsCommand, "RG", DeviceRGB, true,
                            kwPopAllColorComponents)
KW_PDF_DEVICE_COLOR_COMMAND(TkwPDFSetRGBColorSpaceForNonStrokingOperationsCommand, "rg", DeviceRGB, false,
                            kwPopAllColorComponents)
KW_PDF_DEVICE_COLOR_COMMAND(TkwPDFSetCMYKColorSpaceForStrokingOperationsCommand, "K", DeviceCMYK, true,
                            kwPopAllColorComponents)
KW_PDF_DEVICE_COLOR_COMMAND(TkwPDFSetCMYKColorSpaceForNonStrokingOperationsCommand, "k", DeviceCMYK, false,
                            kwPopAllColorComponents)

}  // namespace kw
