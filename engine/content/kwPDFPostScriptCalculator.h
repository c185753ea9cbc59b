#pragma once
// PostScript text: the token reader (names, numbers with radix, strings,
// procedures in braces) and the calculator that runs the arithmetic,
// boolean, relational, conditional and stack operators of PDF type 4
// functions.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/base/kwPDFObjects.h"

namespace kw {

// A PostScript string object.
class TkwPDFPostScriptString : public TkwPDFString {
public:
  using TkwPDFString::TkwPDFString;
};

// A bare word: an operator or a name to be looked up when executed.
class TkwPDFPostScriptOperatorName : public TkwPDFPostScriptString {
public:
  using TkwPDFPostScriptString::TkwPDFPostScriptString;
};

// An executable array: the body of a "{ ... }".
class TkwPDFPostScriptProcedure : public TkwPDFArray {};

// Reads PostScript objects from a buffer.
class TkwPDFPostScriptFileParser : public TkwPDFBaseParser {
public:
  // Procedures nested deeper than this are not read.
  static constexpr int kMaxProcedureDepth = 100;

  using TkwPDFBaseParser::TkwPDFBaseParser;
  // The objects from APosition to the end of the text or to a "}" at this
  // level (which is consumed).
  std::vector<TkwPDFBaseRef> Read(int64_t APosition);
  // The next object, nullptr at the end of the text. A "}" at this level is
  // reported through AClosed.
  TkwPDFBaseRef ReadNextObject(bool& AClosed);

  // PostScript regular characters: not whitespace and none of % / ( ) [ ] { }.
  static bool IsPostScriptRegular(int AByte);

private:
  TkwPDFBaseRef ReadToken();
  int FProcedureDepth = 0;
};

// A compiled type 4 program. Evaluation keeps its stack on the caller's
// stack frame, so one program may run on several threads at once.
class TkwPDFPostScriptCalculator {
public:
  // The operand stack is limited to this many entries, as PDF allows.
  static constexpr int kMaxStack = 100;

  // Compiles the text of a program: exactly one procedure. False (and an
  // invalid program) when the text is not such a procedure or uses a
  // procedure other than as an operand of if / ifelse.
  bool Compile(const TkwBytes& ACode);
  bool IsValid() const { return FValid; }
  // Pushes the inputs as reals, runs, and pops AOutputs.size() numbers (the
  // last popped is output 0); a missing or non-numeric output reads as the
  // invalid-value marker. False when the program fails (stack overflow or
  // underflow, wrong operand types, division by zero, bad roll, ...).
  bool Execute(std::span<const double> AInputs, std::span<double> AOutputs) const;
  size_t InstructionCount() const { return FCode.size(); }

  enum class TOp : uint8_t {
    PushInt, PushReal, PushBool, JumpIfFalse, Jump, Nop,
    Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin, Sqrt, Sub,
    Truncate, And, Bitshift, Eq, Ge, Gt, Le, Lt, Ne, Not, Or, Xor, Copy, Dup, Exch, Index, Pop, Roll
  };

private:
  struct TInstruction {
    TOp Op;
    int32_t Jump = 0;
    double Value = 0;
  };
  bool CompileProcedure(const TkwPDFArray& AProcedure, int ADepth);

  std::vector<TInstruction> FCode;
  bool FValid = false;
};

}  // namespace kw
