#pragma once
// A process-wide set of long-lived worker threads for jobs that run for a
// while on their own (painting pages, background renders), as opposed to the
// short data-parallel loops of TaskPool. Plain C++ threads, mutexes and
// condition variables only, so that the thread sanitizer sees every hand-over
// of a job. Workers are started on demand up to a bound and then kept: state a
// thread keeps for itself (loaded fonts) lives as long as the process.
#include <functional>

namespace kw::platform {

class WorkerThreads {
public:
  // Queues AJob; an idle worker takes it, or a new worker is started when none
  // is idle and fewer than Limit() run. Jobs are taken in the order posted. A
  // job must not throw (an escaping exception ends the process) and must not
  // wait for a job posted after it.
  static void Post(std::function<void()> AJob);
  // Raises the bound to at least ACount workers (at most 64); the bound starts
  // at the number of cores.
  static void Reserve(unsigned ACount);
  static unsigned Limit();
  // Workers started so far (they are never retired before the process ends).
  static unsigned Count();
  // True on one of these workers.
  static bool IsWorkerThread();
};

}  // namespace kw::platform
