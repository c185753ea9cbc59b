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
  std::deque<TDelivered> dropped;  // released after the lock
  std::unique_lock guard(FLock);
  FJobs.clear();
  dropped.swap(FDelivered);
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
  std::lock_guard guard(FLock);
  // The procedure waits here, under the lock, for the user-interface thread,
  // which takes it under the same lock: the queued call carries no data.
  FDelivered.push_back({generation, std::move(AProc)});
  QMetaObject::invokeMethod(this, &TkwPDFViewerWorker::RunDelivered, Qt::QueuedConnection);
}

void TkwPDFViewerWorker::RunDelivered() {
  std::deque<TDelivered> delivered;
  {
    std::lock_guard guard(FLock);
    delivered.swap(FDelivered);
  }
  for (TDelivered& d : delivered)
    if (d.Generation == FGeneration.load()) d.Proc();
}

}  // namespace kw
