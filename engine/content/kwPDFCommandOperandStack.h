#pragma once
// The operands a content-stream parser has read and not yet given to an
// operator. Numbers are kept unboxed; other operands as PDF objects.
#include <string>
#include <vector>

#include "engine/base/kwPDFObjects.h"

namespace kw {

class TkwPDFCommandOperandStack {
public:
  void Push(TkwPDFBase* AObject);
  void PushNumber(double AValue, bool AIsInteger) { FStack.push_back({nullptr, AValue, AIsInteger ? kInteger : kReal}); }

  // The top object (numbers are boxed on the way out); nullptr when empty.
  TkwPDFBaseRef PopAsObject();
  // A real or integer as its value; anything else, or nothing, 0.
  double PopAsSingle();
  // An integer as its value; anything else 0.
  int32_t PopAsInteger();
  // A name or string as its text; anything else the empty text.
  std::string PopAsString();
  // PopAsString as bytes.
  TkwBytes PopAsBytes();
  // The top when it is an array, else nullptr (the operand is removed either way).
  TkwPDFRef<TkwPDFArray> PopAsArray();
  // The top's text when it is a name or string (removed); otherwise the top
  // stays and the result is empty.
  std::string TryPopLastName();
  // True when the top is a name (not a string).
  bool IsNameOnTop() const;
  void Clear() { FStack.clear(); }
  size_t Count() const { return FStack.size(); }
  bool Empty() const { return FStack.empty(); }

private:
  enum : uint8_t { kObject, kInteger, kReal };
  struct TOperand {
    TkwPDFBaseRef Object;
    double Value;
    uint8_t Kind;
  };
  std::vector<TOperand> FStack;
};

}  // namespace kw
