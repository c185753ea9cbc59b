#pragma once
// Runs a clean-up step when a scope ends, however it ends:
//
//   BeginUpdate();
//   TkwScopeGuard done([&] { EndUpdate(); });            // always
//   TkwScopeGuard undo([&] { Clear(); }, kwOnFailure);   // only when an exception leaves the scope
//
// A clean-up step that throws while another exception is already leaving the
// scope is dropped (the first error is the one that explains what happened);
// otherwise its exception passes on to the caller.
#include <exception>
#include <utility>

namespace kw {

enum TkwScopeGuardMode { kwOnExit, kwOnFailure };

template <class TAction>
class TkwScopeGuard {
public:
  explicit TkwScopeGuard(TAction AAction, TkwScopeGuardMode AMode = kwOnExit)
      : FAction(std::move(AAction)), FMode(AMode), FUncaught(std::uncaught_exceptions()) {}
  TkwScopeGuard(const TkwScopeGuard&) = delete;
  TkwScopeGuard& operator=(const TkwScopeGuard&) = delete;

  ~TkwScopeGuard() noexcept(false) {
    const bool failing = std::uncaught_exceptions() > FUncaught;
    if (FMode == kwOnFailure && !failing) return;
    if (!failing) {
      FAction();
      return;
    }
    try {
      FAction();
    } catch (...) {  // NOLINT: see the header comment
    }
  }

private:
  TAction FAction;
  TkwScopeGuardMode FMode;
  int FUncaught;
};

}  // namespace kw
