// The process's worker threads and the paint jobs that run on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/graphics/kwPaintThreads.h"
#include "platform/kwWorkerThreads.h"

using namespace kw::platform;

namespace {

// Waits until ACount parties have arrived, or gives up after a while (false):
// a job that cannot meet the others shows that they did not run at once.
class Meeting {
public:
  // FLeft counts the parties still to arrive.
  explicit Meeting(int ACount) : FLeft(ACount) {}
  bool Arrive() {
    std::unique_lock lock(FMutex);
    // The last party wakes the waiters; its own wait passes at once, since FLeft is then 0.
    if (--FLeft == 0) FAll.notify_all();
    // wait_for with a predicate returns the predicate's value, so false means the others did not
    // all arrive within 20 seconds.
    return FAll.wait_for(lock, std::chrono::seconds(20), [this] { return FLeft <= 0; });
  }

private:
  std::mutex FMutex;
  std::condition_variable FAll;
  int FLeft;
};

}  // namespace

TEST(PaintJobs, EachWorkerOnceEachOnItsOwnThreadAtTheSameTime) {
  for (int threads : {1, 3, 6}) {
    Meeting meeting(threads);
    std::mutex lock;
    std::vector<int> seen;
    std::set<std::thread::id> ids;
    std::atomic<int> met{0};
    RunPaintJobs(threads, [&](int AWorker) {
      // Adds 1 only when every job reached the meeting, so met equal to threads shows that all the
      // jobs ran at the same time.
      met += meeting.Arrive();
      std::lock_guard guard(lock);
      seen.push_back(AWorker);
      ids.insert(std::this_thread::get_id());
      EXPECT_TRUE(WorkerThreads::IsWorkerThread());
    });
    std::sort(seen.begin(), seen.end());
    std::vector<int> expected;
    for (int i = 0; i < threads; ++i) expected.push_back(i);
    EXPECT_EQ(seen, expected) << threads;
    EXPECT_EQ(int(ids.size()), threads);
    EXPECT_EQ(met, threads) << "the jobs did not run at the same time";
    // No job ran on the calling thread.
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
  }
  // At least 6 workers must be allowed, the largest count used above.
  EXPECT_GE(WorkerThreads::Limit(), 6u);
  EXPECT_LE(WorkerThreads::Count(), WorkerThreads::Limit());
}

TEST(PaintJobs, FirstFailureComesBackAfterEveryJobEnded) {
  std::atomic<int> ended{0};
  try {
    RunPaintJobs(4, [&](int AWorker) {
      // Only worker 1 fails; the others sleep and then count themselves, so ended = 3 shows
      // RunPaintJobs waited for them before rethrowing.
      if (AWorker == 1) throw std::runtime_error("worker 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++ended;
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "worker 1");
  }
  EXPECT_EQ(ended, 3);
}

TEST(PaintJobs, CalledFromAWorkerRunsTheJobsThereInsteadOfWaitingForOthers) {
  // Every worker asks for more paint jobs at once: waiting for free workers
  // would never end.
  unsigned all = WorkerThreads::Limit();
  Meeting meeting{int(all)};
  std::atomic<int> inner{0};
  std::mutex lock;
  std::set<std::thread::id> innerThreads;
  RunPaintJobs(int(all), [&](int) {
    // Every worker is held here until all have arrived, so no worker is free when the inner call
    // is made.
    EXPECT_TRUE(meeting.Arrive());
    std::thread::id outer = std::this_thread::get_id();
    RunPaintJobs(3, [&](int) {
      ++inner;
      std::lock_guard guard(lock);
      // Each inner job must run on the thread of the outer job that asked for it.
      EXPECT_EQ(std::this_thread::get_id(), outer);
      innerThreads.insert(outer);
    });
  });
  // Three inner jobs per outer job, spread over as many distinct threads as there are workers.
  EXPECT_EQ(inner, int(all) * 3);
  EXPECT_EQ(innerThreads.size(), size_t(all));
}

TEST(WorkerThreads, RunEveryJobWithinTheBound) {
  unsigned limit = WorkerThreads::Limit();
  std::mutex lock;
  std::condition_variable changed;
  int running = 0, most = 0, done = 0;
  bool release = false;
  int jobs = int(limit) * 3;
  for (int i = 0; i < jobs; ++i) {
    WorkerThreads::Post([&] {
      std::unique_lock guard(lock);
      // most records the peak number of jobs running at once.
      most = std::max(most, ++running);
      changed.wait(guard, [&] { return release; });
      --running;
      ++done;
      changed.notify_all();
    });
  }
  {
    std::unique_lock guard(lock);
    // Waits until exactly limit jobs are blocked; the rest must stay queued until release.
    EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return running == int(limit); }));
    release = true;
    changed.notify_all();
    EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return done == jobs; }));
  }
  // The peak equals the limit: the pool filled up but never went past it.
  EXPECT_EQ(most, int(limit));
  EXPECT_LE(WorkerThreads::Count(), limit);
}
