#pragma once
// The parallel loop over the platform's thread pool.
#include <cstdint>
#include <functional>

namespace kw {

class TkwPDFTask {
public:
  // Runs AAction(i) for i in [AStartIndex, ACount) in parallel; returns when all finished.
  static void ForEach(int64_t AStartIndex, int64_t ACount, const std::function<void(int64_t)>& AAction);
};

}  // namespace kw
