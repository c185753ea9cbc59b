#pragma once
// The bases of the many small operator classes: operators without operands,
// with one number and with one integer. Each operator is a class of its own
// (class TkwPDFSetLineWidthCommand : public TkwPDFNumberCommand<...>) that
// names its keyword (kKeyword) and what it asks of the interpreter (Execute).
#include <cstdint>
#include <string>

#include "engine/content/kwPDFCommand.h"

namespace kw {

// An operator without operands.
template <class TDerived>
class TkwPDFSimpleCommand : public TkwPDFCustomCommand {
public:
  TkwPDFSimpleCommand() = default;
  TkwPDFSimpleCommand(TkwPDFCommandOperandStack&, const TkwPDFResources*) {}
  std::string GetName() const override { return TDerived::kKeyword; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override {
    WriteKeyword(AWriter, TDerived::kKeyword);
  }
};

// An operator with one number (FValue).
template <class TDerived>
class TkwPDFNumberCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFNumberCommand(double AValue = 0) : FValue(AValue) {}
  TkwPDFNumberCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : FValue(AOperands.PopAsSingle()) {}
  std::string GetName() const override { return TDerived::kKeyword; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override {
    WriteNumber(AWriter, FValue);
    WriteKeyword(AWriter, TDerived::kKeyword);
  }
  double Value() const { return FValue; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return SameNumber(FValue, static_cast<const TkwPDFNumberCommand&>(AOther).FValue);
  }
  double FValue;
};

// An operator with one integer (FValue).
template <class TDerived>
class TkwPDFIntegerCommand : public TkwPDFCustomCommand {
public:
  explicit TkwPDFIntegerCommand(int32_t AValue = 0) : FValue(AValue) {}
  TkwPDFIntegerCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
      : FValue(AOperands.PopAsInteger()) {}
  std::string GetName() const override { return TDerived::kKeyword; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override {
    WriteInteger(AWriter, FValue);
    WriteKeyword(AWriter, TDerived::kKeyword);
  }
  int32_t Value() const { return FValue; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {
    return FValue == static_cast<const TkwPDFIntegerCommand&>(AOther).FValue;
  }
  int32_t FValue;
};

}  // namespace kw
