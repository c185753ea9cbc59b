/*
 * Declares the colour operator commands; each is built either from values or from the operand
 * stack plus resources, the form the factory's creators call. CS/cs keep a name and the colour
 * space made from it, and SC/sc keep a colour made of every pending operand. SCN/scn also take a
 * pattern name from the top of the stack. G/g, RG/rg and K/k combine a shared device space with a
 * colour. Execute hands the stored state to the interpreter, while Write and IsSameContent come
 * from the shared bases and kKeyword supplies each operator's text.
 */
#pragma once
// Colour operators: CS cs SC sc SCN scn G g RG rg K k.
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFSimpleCommand.h"

namespace kw {

// CS / cs: a colour space named in the resources, or a family name.
class TkwPDFCustomSetColorSpaceCommand : public TkwPDFCustomNamedCommand {
public:
  // Takes the name and space as given, with no resource look-up.
  TkwPDFCustomSetColorSpaceCommand(std::string AName, TkwPDFCustomColorSpace* AColorSpace);
  TkwPDFCustomSetColorSpaceCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  // Null when the operand constructor could not build the space.
  TkwPDFCustomColorSpace* ColorSpace() const { return FColorSpace.get(); }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  TkwPDFColorSpaceRef FColorSpace;
};

class TkwPDFSetColorSpaceForStrokingOperationsCommand : public TkwPDFCustomSetColorSpaceCommand {
public:
  using TkwPDFCustomSetColorSpaceCommand::TkwPDFCustomSetColorSpaceCommand;
  // kKeyword is both the key Register files the class under and what GetName returns for writing.
  static constexpr const char* kKeyword = "CS";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorSpaceForStrokingOperations(FColorSpace.get()); }
};

class TkwPDFSetColorSpaceForNonStrokingOperationsCommand : public TkwPDFCustomSetColorSpaceCommand {
public:
  using TkwPDFCustomSetColorSpaceCommand::TkwPDFCustomSetColorSpaceCommand;
  static constexpr const char* kKeyword = "cs";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    I.SetColorSpaceForNonStrokingOperations(FColorSpace.get());
  }
};

// Commands holding a colour: every operand pending when the operator is read
// becomes a component, in stream order.
class TkwPDFCustomColorCommand : public TkwPDFCustomCommand {
public:
  // The colour as parsed or given; Execute passes this value on.
  const TkwPDFColor& Color() const { return FColor; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;

protected:
  // Leaves FColor default; the SCN/scn operand constructor assigns it after taking the pattern
  // name off the stack.
  TkwPDFCustomColorCommand() = default;
  explicit TkwPDFCustomColorCommand(TkwPDFColor AColor) : FColor(std::move(AColor)) {}
  // Takes all pending operands as components (the stack is emptied).
  static std::vector<double> PopAllComponents(TkwPDFCommandOperandStack& AOperands);
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  // Hook for the operands written before the keyword: the base writes the components, and SCN/scn
  // add the pattern name.
  virtual void WriteOperands(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                             const TkwPDFResources* AResources) const;
  TkwPDFColor FColor;
};

class TkwPDFSetColorForStrokingOperationsCommand : public TkwPDFCustomColorCommand {
public:
  explicit TkwPDFSetColorForStrokingOperationsCommand(TkwPDFColor AColor) : TkwPDFCustomColorCommand(std::move(AColor)) {}
  // Builds a colour from components only, with no pattern. Every pending operand is consumed,
  // whatever their count, and the resources are not used.
  TkwPDFSetColorForStrokingOperationsCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : TkwPDFCustomColorCommand(TkwPDFColor(PopAllComponents(AOperands))) {}
  static constexpr const char* kKeyword = "SC";
  std::string GetName() const override { return kKeyword; }
  // Calls only the colour setter, not the space setter.
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorForStrokingOperations(FColor); }
};

class TkwPDFSetColorForNonStrokingOperationsCommand : public TkwPDFCustomColorCommand {
public:
  explicit TkwPDFSetColorForNonStrokingOperationsCommand(TkwPDFColor AColor) : TkwPDFCustomColorCommand(std::move(AColor)) {}
  TkwPDFSetColorForNonStrokingOperationsCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : TkwPDFCustomColorCommand(TkwPDFColor(PopAllComponents(AOperands))) {}
  static constexpr const char* kKeyword = "sc";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorForNonStrokingOperations(FColor); }
};

// SCN / scn: components and, when the top operand is a name, a pattern.
class TkwPDFCustomSetColorAdvancedCommand : public TkwPDFCustomColorCommand {
public:
  // An empty APatternName means a plain colour; WriteOperands then writes no name.
  TkwPDFCustomSetColorAdvancedCommand(TkwPDFColor AColor, std::string APatternName)
      : TkwPDFCustomColorCommand(std::move(AColor)), FPatternName(std::move(APatternName)) {}
  TkwPDFCustomSetColorAdvancedCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  const std::string& PatternName() const { return FPatternName; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  void WriteOperands(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                     const TkwPDFResources* AResources) const override;
  // Empty when the top operand was not a name; IsSameContent compares it before the components.
  std::string FPatternName;
};

class TkwPDFSetColorAdvancedForStrokingOperationsCommand : public TkwPDFCustomSetColorAdvancedCommand {
public:
  using TkwPDFCustomSetColorAdvancedCommand::TkwPDFCustomSetColorAdvancedCommand;
  static constexpr const char* kKeyword = "SCN";
  std::string GetName() const override { return kKeyword; }
  // Like SC, this calls only the colour setter; the pattern travels inside FColor.
  void Execute(IkwPDFCommandInterpreter& I) const override { I.SetColorForStrokingOperations(FColor); }
};

class TkwPDFSetColorAdvancedForNonStrokingOperationsCommand : public TkwPDFCustomSetColorAdvancedCommand {
public:
  using TkwPDFCustomSetColorAdvancedCommand::TkwPDFCustomSetColorAdvancedCommand;
  static constexpr const char* kKeyword = "scn";
  std::string GetName() const override { return kKeyword; }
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

// One gray operand clamped into [0, 1].
std::vector<double> kwPopGrayComponent(TkwPDFCommandOperandStack& AOperands);
// Returns every pending operand in stream order. RG/rg and K/k use it, so their operand count is
// not matched against the space.
std::vector<double> kwPopAllColorComponents(TkwPDFCommandOperandStack& AOperands);

// A device colour operator: TDerived names its keyword, its space (Space) and
// how it pops its components (PopComponents); AStroking picks the colour set.
template <class TDerived, bool AStroking>
class TkwPDFDeviceColorCommand : public TkwPDFCustomSetDeviceColorCommand {
public:
  // Takes a ready colour; the device space still comes from TDerived::Space() when the command
  // runs.
  explicit TkwPDFDeviceColorCommand(TkwPDFColor AColor) : TkwPDFCustomSetDeviceColorCommand(std::move(AColor)) {}
  // TDerived::PopComponents is static, so it can be called while the base is being built. It
  // decides whether one clamped gray or every pending operand becomes the colour.
  TkwPDFDeviceColorCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : TkwPDFCustomSetDeviceColorCommand(TkwPDFColor(TDerived::PopComponents(AOperands))) {}
  std::string GetName() const override { return TDerived::kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    // if constexpr picks the branch at compile time from AStroking. The space is set before the
    // colour, the same two calls a CS or cs followed by a colour operator would make.
    if constexpr (AStroking) {
      I.SetColorSpaceForStrokingOperations(TDerived::Space());
      I.SetColorForStrokingOperations(FColor);
    } else {
      I.SetColorSpaceForNonStrokingOperations(TDerived::Space());
      I.SetColorForNonStrokingOperations(FColor);
    }
  }
};

// G takes one operand clamped into [0, 1], leaving any others pending, and sets DeviceGray for
// stroking.
class TkwPDFSetGrayColorSpaceForStrokingOperationsCommand : public TkwPDFDeviceColorCommand<TkwPDFSetGrayColorSpaceForStrokingOperationsCommand, true> {
public:
  using TkwPDFDeviceColorCommand::TkwPDFDeviceColorCommand;
  static constexpr const char* kKeyword = "G";
  static TkwPDFCustomColorSpace* Space() { return DeviceGray(); }
  static std::vector<double> PopComponents(TkwPDFCommandOperandStack& AOperands) { return kwPopGrayComponent(AOperands); }
};

// g works as G does, for non-stroking.
class TkwPDFSetGrayColorSpaceForNonStrokingOperationsCommand : public TkwPDFDeviceColorCommand<TkwPDFSetGrayColorSpaceForNonStrokingOperationsCommand, false> {
public:
  using TkwPDFDeviceColorCommand::TkwPDFDeviceColorCommand;
  static constexpr const char* kKeyword = "g";
  static TkwPDFCustomColorSpace* Space() { return DeviceGray(); }
  static std::vector<double> PopComponents(TkwPDFCommandOperandStack& AOperands) { return kwPopGrayComponent(AOperands); }
};

// In RG every pending operand becomes a component, so 1 0 0 RG gives [1, 0, 0] and one extra
// operand would give four.
class TkwPDFSetRGBColorSpaceForStrokingOperationsCommand : public TkwPDFDeviceColorCommand<TkwPDFSetRGBColorSpaceForStrokingOperationsCommand, true> {
public:
  using TkwPDFDeviceColorCommand::TkwPDFDeviceColorCommand;
  static constexpr const char* kKeyword = "RG";
  static TkwPDFCustomColorSpace* Space() { return DeviceRGB(); }
  static std::vector<double> PopComponents(TkwPDFCommandOperandStack& AOperands) { return kwPopAllColorComponents(AOperands); }
};

// rg works as RG does, for non-stroking.
class TkwPDFSetRGBColorSpaceForNonStrokingOperationsCommand : public TkwPDFDeviceColorCommand<TkwPDFSetRGBColorSpaceForNonStrokingOperationsCommand, false> {
public:
  using TkwPDFDeviceColorCommand::TkwPDFDeviceColorCommand;
  static constexpr const char* kKeyword = "rg";
  static TkwPDFCustomColorSpace* Space() { return DeviceRGB(); }
  static std::vector<double> PopComponents(TkwPDFCommandOperandStack& AOperands) { return kwPopAllColorComponents(AOperands); }
};

// K takes every pending operand and sets the shared DeviceCMYK space for stroking.
class TkwPDFSetCMYKColorSpaceForStrokingOperationsCommand : public TkwPDFDeviceColorCommand<TkwPDFSetCMYKColorSpaceForStrokingOperationsCommand, true> {
public:
  using TkwPDFDeviceColorCommand::TkwPDFDeviceColorCommand;
  static constexpr const char* kKeyword = "K";
  static TkwPDFCustomColorSpace* Space() { return DeviceCMYK(); }
  static std::vector<double> PopComponents(TkwPDFCommandOperandStack& AOperands) { return kwPopAllColorComponents(AOperands); }
};

// k works as K does, for non-stroking.
class TkwPDFSetCMYKColorSpaceForNonStrokingOperationsCommand : public TkwPDFDeviceColorCommand<TkwPDFSetCMYKColorSpaceForNonStrokingOperationsCommand, false> {
public:
  using TkwPDFDeviceColorCommand::TkwPDFDeviceColorCommand;
  static constexpr const char* kKeyword = "k";
  static TkwPDFCustomColorSpace* Space() { return DeviceCMYK(); }
  static std::vector<double> PopComponents(TkwPDFCommandOperandStack& AOperands) { return kwPopAllColorComponents(AOperands); }
};

}  // namespace kw
