/*
 * Runs index loops on a process-wide set of threads, built on first use, and on the calling
 * thread. ParallelFor creates a shared Loop and posts up to one helper job per thread. It then
 * works the loop itself: every participant claims indexes from the same atomic counter until the
 * counter passes End. The caller waits only for helpers that registered before it closed the loop,
 * then rethrows the first captured exception.
 */
#include "platform/kwTaskPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kw::platform {
namespace {

class Pool {
public:
  Pool() {
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) FThreads.emplace_back([this] { Run(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    for (auto& t : FThreads) t.join();
  }
  void Post(std::function<void()> AJob) {
    {
      std::lock_guard lock(FMutex);
      FJobs.push_back(std::move(AJob));
    }
    FWake.notify_one();
  }
  unsigned Count() const { return static_cast<unsigned>(FThreads.size()); }

private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
        // The wake-up finds an empty queue only when stopping. Queued jobs are still drained
        // first, so the destructor's join runs every posted job.
        if (FJobs.empty()) return;
        job = std::move(FJobs.front());
        FJobs.pop_front();
      }
      job();
    }
  }
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs;
  std::vector<std::thread> FThreads;
  bool FStopping = false;
};

Pool& Instance() {
  static Pool pool;
  return pool;
}

// Shared state of one ParallelFor call: workers pull indexes until none remain.
struct Loop {
  std::atomic<int64_t> Next;
  int64_t End;
  const std::function<void(int64_t)>* Action;
  std::mutex Mutex;
  std::condition_variable Done;
  int Active = 0;       // helpers that started and have not finished
  bool Closed = false;  // the caller is done; late helpers do nothing
  std::exception_ptr Error;

  void Work() {
    for (;;) {
      int64_t i = Next.fetch_add(1);
      // fetch_add may overshoot End once per participant; those indexes are never run.
      if (i >= End) break;
      try {
        (*Action)(i);
      } catch (...) {
        std::lock_guard lock(Mutex);
        if (!Error) Error = std::current_exception();
        // Moving Next to End stops every participant from claiming more indexes; actions already
        // running still finish.
        Next.store(End);
      }
    }
  }
};

}  // namespace

void TaskPool::ParallelFor(int64_t AStart, int64_t AEnd, const std::function<void(int64_t)>& AAction) {
  if (AEnd <= AStart) return;
  if (AEnd - AStart == 1) {
    AAction(AStart);
    return;
  }
  auto loop = std::make_shared<Loop>();
  loop->Next.store(AStart);
  loop->End = AEnd;
  loop->Action = &AAction;
  Pool& pool = Instance();
  // The caller works too, so one fewer helper than indexes suffices: 3 indexes on 8 threads post 2
  // helpers.
  int helpers = static_cast<int>(std::min<int64_t>(pool.Count(), AEnd - AStart - 1));
  // Helpers that have not started by the time the caller ran out of indexes
  // are not waited for, so nested loops on busy workers cannot deadlock.
  for (int h = 0; h < helpers; ++h) {
    pool.Post([loop] {
      {
        std::lock_guard lock(loop->Mutex);
        // Checked under Mutex, so a helper either registers before the caller closes and is waited
        // for, or never touches Action, which refers to the caller's argument.
        if (loop->Closed) return;
        ++loop->Active;
      }
      loop->Work();
      std::lock_guard lock(loop->Mutex);
      if (--loop->Active == 0) loop->Done.notify_all();
    });
  }
  loop->Work();
  std::unique_lock lock(loop->Mutex);
  loop->Closed = true;
  loop->Done.wait(lock, [&] { return loop->Active == 0; });
  if (loop->Error) std::rethrow_exception(loop->Error);
}

unsigned TaskPool::WorkerCount() { return Instance().Count(); }

}  // namespace kw::platform
