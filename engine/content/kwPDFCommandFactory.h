#pragma once
// The operator registry: keyword → command class.
#include <string>
#include <string_view>

#include "engine/content/kwPDFCommand.h"

namespace kw {

class TkwPDFCommandFactory {
public:
  using TCreator = TkwPDFCustomCommand* (*)(TkwPDFCommandOperandStack&, const TkwPDFResources*);

  // The process-wide registry, filled with every operator on first use.
  static TkwPDFCommandFactory& Instance();

  // Adds a class under its keyword unless the keyword is registered already
  // (the first registration wins). Start-up only: parsing reads the
  // registry without a lock.
  void RegisterCommand(std::string_view AKeyword, TCreator ACreator);
  void UnregisterCommand(std::string_view AKeyword);
  bool IsKnownCommand(std::string_view AKeyword) const { return Find(AKeyword) != nullptr; }
  // Nothing for an empty keyword; the registered class for a known one;
  // otherwise an unknown command, which clears the operands.
  TkwPDFCommandRef CreateCommand(std::string_view AKeyword, TkwPDFCommandOperandStack& AOperands,
                                 const TkwPDFResources* AResources) const;
  size_t Count() const;

  template <class T>
  void Register() {
    RegisterCommand(T::kKeyword, [](TkwPDFCommandOperandStack& O, const TkwPDFResources* R) -> TkwPDFCustomCommand* {
      return new T(O, R);
    });
  }

private:
  TkwPDFCommandFactory();
  TCreator Find(std::string_view AKeyword) const;
  // Keywords of up to four bytes packed into an integer, for a cheap look-up.
  static uint32_t Key(std::string_view AKeyword);
  struct TEntry {
    uint32_t Key;
    TCreator Creator;
  };
  std::vector<TEntry> FEntries;  // sorted by Key
};

}  // namespace kw
