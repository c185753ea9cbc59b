#include "app/viewer/kwPDFViewerWorker.h"

#include <QMetaObject>

namespace kw {

TkwPDFViewerWorker::TkwPDFViewerWorker(QObject* AParent) : QObject(AParent) {}

TkwPDFViewerWorker::~TkwPDFViewerWorker() {
  CancelAll(true);
  {
    std::lock_guard guard(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TkwPDFViewerWorker::Post(TJob AJob) {
  std::lock_guard guard(FLock);
  FJobs.push_back(std::move(AJob));
  if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
  FWake.notify_all();
}

void TkwPDFViewerWorker::Run() {
  std::unique_lock guard(FLock);
  for (;;) {
    FWake.wait(guard, [this] { return FQuit || !FJobs.empty(); });
    if (FQuit) return;
    TJob job = std::move(FJobs.front());
    FJobs.pop_front();
    FRunning = true;
    std::shared_ptr<std::atomic<bool>> canceled = FCanceled;
    FJobGeneration = FGeneration.load();
    guard.unlock();
    try {
      job([canceled] { return canceled->load(); });
    } catch (...) {
      // A job reports its own errors through Deliver; nothing leaves the thread.
    }
    guard.lock();
    FRunning = false;
    if (FJobs.empty()) FIdle.notify_all();
  }
}

void TkwPDFViewerWorker::CancelAll(bool AWait) {
  std::unique_lock guard(FLock);
  FJobs.clear();
  FCanceled->store(true);
  FCanceled = std::make_shared<std::atomic<bool>>(false);
  ++FGeneration;
  if (AWait) FIdle.wait(guard, [this] { return !FRunning; });
}

void TkwPDFViewerWorker::WaitIdle() {
  std::unique_lock guard(FLock);
  FIdle.wait(guard, [this] { return !FRunning && FJobs.empty(); });
}

bool TkwPDFViewerWorker::IsBusy() const {
  std::lock_guard guard(FLock);
  return FRunning || !FJobs.empty();
}

void TkwPDFViewerWorker::Deliver(std::function<void()> AProc) {
  uint64_t generation = FJobGeneration;  // read on the worker, set before the job began
  QMetaObject::invokeMethod(
      this,
      [this, generation, proc = std::move(AProc)] {
        if (generation == FGeneration.load()) proc();
      },
      Qt::QueuedConnection);
}

}  // namespace kw
