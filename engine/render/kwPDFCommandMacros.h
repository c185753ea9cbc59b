/*
 * Supplies macros that expand, in the including namespace, into complete TkwPDFCustomCommand
 * subclasses for operators with no operand, one double or one int32_t. Each generated class gets a
 * default constructor and an operand-stack constructor; the no-operand one pops nothing, and the
 * others pop one value with PopAsSingle or PopAsInteger. Execute calls the interpreter method
 * named by ACall with the stored value. Write emits the value and then the keyword, matching the
 * postfix order of content streams. IsSameContent casts AOther to the generated class and compares
 * with SameNumber for doubles and == for integers.
 */
#pragma once
// Declarations shared by the many small command classes: commands without
// operands, with one number and with one integer.
#include "engine/render/kwPDFCommand.h"

// Must be expanded inside a class body. It defines the static kKeyword that every generated Write
// passes to WriteKeyword and overrides GetName to return it, so the name shown in the
// interpreter's operator warnings always matches the keyword written out. ABody and ACall are
// pasted in as tokens, so a mistake in them shows up as a compile error where the macro is used.
#define KW_PDF_COMMAND_KEYWORD(AKeyword)                   \
  static constexpr const char* kKeyword = AKeyword;        \
  std::string GetName() const override { return kKeyword; }

// A command without operands; ABody runs with the interpreter named I.
#define KW_PDF_SIMPLE_COMMAND(AClass, AKeyword, ABody)                                               \
  class AClass : public TkwPDFCustomCommand {                                                         \
  public:                                                                                             \
    AClass() = default;                                                                               \
    AClass(TkwPDFCommandOperandStack&, const TkwPDFResources*) {}                                     \
    KW_PDF_COMMAND_KEYWORD(AKeyword)                                                                  \
    void Execute(IkwPDFCommandInterpreter& I) const override { ABody }                                \
    void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override { \
      WriteKeyword(AWriter, kKeyword);                                                                \
    }                                                                                                 \
  };

// A command with one number, passed to the interpreter operation ACall.
#define KW_PDF_NUMBER_COMMAND(AClass, AKeyword, ACall)                                                \
  class AClass : public TkwPDFCustomCommand {                                                         \
  public:                                                                                             \
    explicit AClass(double AValue = 0) : FValue(AValue) {}                                            \
    AClass(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) : FValue(AOperands.PopAsSingle()) {} \
    KW_PDF_COMMAND_KEYWORD(AKeyword)                                                                  \
    void Execute(IkwPDFCommandInterpreter& I) const override { I.ACall(FValue); }                     \
    void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override { \
      WriteNumber(AWriter, FValue);                                                                   \
      WriteKeyword(AWriter, kKeyword);                                                                \
    }                                                                                                 \
    double Value() const { return FValue; }                                                           \
                                                                                                      \
  protected:                                                                                          \
    bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {                            \
      return SameNumber(FValue, static_cast<const AClass&>(AOther).FValue);                           \
    }                                                                                                 \
    double FValue;                                                                                    \
  };

// A command with one integer, passed to the interpreter operation ACall.
#define KW_PDF_INTEGER_COMMAND(AClass, AKeyword, ACall)                                               \
  class AClass : public TkwPDFCustomCommand {                                                         \
  public:                                                                                             \
    explicit AClass(int32_t AValue = 0) : FValue(AValue) {}                                           \
    AClass(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*) : FValue(AOperands.PopAsInteger()) {} \
    KW_PDF_COMMAND_KEYWORD(AKeyword)                                                                  \
    void Execute(IkwPDFCommandInterpreter& I) const override { I.ACall(FValue); }                     \
    void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override { \
      WriteInteger(AWriter, FValue);                                                                  \
      WriteKeyword(AWriter, kKeyword);                                                                \
    }                                                                                                 \
    int32_t Value() const { return FValue; }                                                          \
                                                                                                      \
  protected:                                                                                          \
    bool IsSameContent(const TkwPDFCustomCommand& AOther) const override {                            \
      return FValue == static_cast<const AClass&>(AOther).FValue;                                     \
    }                                                                                                 \
    int32_t FValue;                                                                                   \
  };
