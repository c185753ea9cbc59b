#include "engine/content/kwPDFCommandOperandStack.h"

namespace kw {

void TkwPDFCommandOperandStack::Push(TkwPDFBase* AObject) {
  if (auto* integer = kwAsInteger(AObject))
    PushNumber(integer->Value(), true);
  else if (auto* number = kwAsNumber(AObject))
    PushNumber(number->AsDouble(), false);
  else
    FStack.push_back({TkwPDFBaseRef(AObject), 0, kObject});
}

TkwPDFBaseRef TkwPDFCommandOperandStack::PopAsObject() {
  if (FStack.empty()) return nullptr;
  TOperand top = std::move(FStack.back());
  FStack.pop_back();
  if (top.Kind == kInteger) return TkwPDFBaseRef(new TkwPDFInteger(static_cast<int32_t>(top.Value)));
  if (top.Kind == kReal) return TkwPDFBaseRef(new TkwPDFDouble(top.Value));
  return top.Object;
}

double TkwPDFCommandOperandStack::PopAsSingle() {
  if (FStack.empty()) return 0;
  TOperand& top = FStack.back();
  double v = top.Kind == kObject ? 0 : top.Value;
  FStack.pop_back();
  return v;
}

int32_t TkwPDFCommandOperandStack::PopAsInteger() {
  if (FStack.empty()) return 0;
  TOperand& top = FStack.back();
  int32_t v = top.Kind == kInteger ? static_cast<int32_t>(top.Value) : 0;
  FStack.pop_back();
  return v;
}

std::string TkwPDFCommandOperandStack::PopAsString() {
  if (FStack.empty()) return {};
  TOperand top = std::move(FStack.back());
  FStack.pop_back();
  if (auto* s = kwAsString(top.Object.get())) return s->Value();
  return {};
}

TkwBytes TkwPDFCommandOperandStack::PopAsBytes() {
  std::string s = PopAsString();
  return TkwBytes(s.begin(), s.end());
}

TkwPDFRef<TkwPDFArray> TkwPDFCommandOperandStack::PopAsArray() {
  if (FStack.empty()) return nullptr;
  TOperand top = std::move(FStack.back());
  FStack.pop_back();
  return TkwPDFRef<TkwPDFArray>(kwAsArray(top.Object.get()));
}

std::string TkwPDFCommandOperandStack::TryPopLastName() {
  if (FStack.empty()) return {};
  auto* s = kwAsString(FStack.back().Object.get());
  if (!s) return {};
  std::string text = s->Value();
  FStack.pop_back();
  return text;
}

bool TkwPDFCommandOperandStack::IsNameOnTop() const {
  return !FStack.empty() && kwAsName(FStack.back().Object.get()) != nullptr;
}

}  // namespace kw
