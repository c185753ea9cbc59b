/*
 * Keeps a set of threads that grows on demand and never shrinks, all taking jobs from one FIFO
 * queue under one mutex. Post either wakes an idle thread or starts a new one while below the
 * limit; Reserve only raises that limit.
 */
#include "platform/kwWorkerThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kw::platform {
namespace {

constexpr unsigned MaxWorkers = 64;

thread_local bool OnWorker = false;

class Workers {
public:
  Workers() : FLimit(std::clamp(std::thread::hardware_concurrency(), 1u, MaxWorkers)) {}
  ~Workers() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    for (auto& t : FThreads) t.join();
  }

  void Post(std::function<void()> AJob) {
    std::lock_guard lock(FMutex);
    FJobs.push_back(std::move(AJob));
    // Idle workers outnumber the jobs waiting before this one: one of them takes it.
    if (FIdle >= FJobs.size() || FThreads.size() >= FLimit) {
      FWake.notify_one();
      return;
    }
    // Reached when waiting jobs outnumber idle threads and the limit allows it: with 1 idle thread
    // and 2 queued jobs a thread starts. It enters Run and takes a job at once, since the queue is
    // not empty.
    FThreads.emplace_back([this] { Run(); });
  }

  void Reserve(unsigned ACount) {
    std::lock_guard lock(FMutex);
    // Only raises the limit: from 8, Reserve(4) keeps 8 and Reserve(100) gives 64.
    FLimit = std::max(FLimit, std::min(ACount, MaxWorkers));
  }
  unsigned Limit() {
    std::lock_guard lock(FMutex);
    return FLimit;
  }
  unsigned Count() {
    std::lock_guard lock(FMutex);
    return unsigned(FThreads.size());
  }

private:
  void Run() {
    OnWorker = true;
    std::unique_lock lock(FMutex);
    for (;;) {
      // FIdle counts threads inside wait; Post reads it under the same mutex.
      ++FIdle;
      FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
      --FIdle;
      // Returns only when stopping with an empty queue, so remaining jobs run before the
      // destructor's join completes.
      if (FJobs.empty()) return;
      std::function<void()> job = std::move(FJobs.front());
      FJobs.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what the job captured goes before the worker waits again
      lock.lock();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs;
  std::vector<std::thread> FThreads;
  unsigned FLimit;
  size_t FIdle = 0;
  bool FStopping = false;
};

Workers& Instance() {
  static Workers workers;
  return workers;
}

}  // namespace

void WorkerThreads::Post(std::function<void()> AJob) { Instance().Post(std::move(AJob)); }
void WorkerThreads::Reserve(unsigned ACount) { Instance().Reserve(ACount); }
unsigned WorkerThreads::Limit() { return Instance().Limit(); }
unsigned WorkerThreads::Count() { return Instance().Count(); }
bool WorkerThreads::IsWorkerThread() { return OnWorker; }

}  // namespace kw::platform
