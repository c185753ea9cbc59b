#pragma once
// A small process-wide pool of worker threads for data-parallel loops.
#include <cstdint>
#include <functional>

namespace kw::platform {

class TaskPool {
public:
  // Runs AAction(i) for every i in [AStart, AEnd) on the pool's workers and on
  // the calling thread, and returns when all have finished. The first exception
  // thrown by an action is rethrown here after the others have completed.
  static void ParallelFor(int64_t AStart, int64_t AEnd, const std::function<void(int64_t)>& AAction);
  // Number of worker threads the pool runs (at least one).
  static unsigned WorkerCount();
};

}  // namespace kw::platform
