#include "app/viewer/kwPDFBackgroundService.h"

#include <QMetaObject>

#include "platform/kwWorkerThreads.h"

namespace kw {

TkwPDFBackgroundService::TkwPDFBackgroundService(QObject* AParent) : QObject(AParent) {}

TkwPDFBackgroundService::~TkwPDFBackgroundService() { CancelAll(true); }

TkwPDFBackgroundService::THandle TkwPDFBackgroundService::Add(int APageIndex, double AFactor, TWork AWork) {
  std::unique_lock guard(FLock);
  for (auto it = FPending.begin(); it != FPending.end();) {
    if (it->PageIndex != APageIndex) {
      ++it;
      continue;
    }
    TTask dropped = std::move(*it);
    it = FPending.erase(it);
    QMetaObject::invokeMethod(this, [this, dropped] { emit RenderingCanceled(dropped.PageIndex, dropped.Factor); },
                              Qt::QueuedConnection);
  }
  if (FRunning && FRunningPage == APageIndex) FRunningCanceled->store(true);
  TTask task;
  task.Handle = FNextHandle++;
  task.PageIndex = APageIndex;
  task.Factor = AFactor;
  task.Generation = FGeneration;
  task.Work = std::move(AWork);
  THandle handle = task.Handle;
  FPending.push_back(std::move(task));
  if (!FRunning) StartNext();
  return handle;
}

void TkwPDFBackgroundService::StartNext() {
  if (FPending.empty()) return;
  TTask task = std::move(FPending.front());
  FPending.pop_front();
  FRunning = true;
  FRunningHandle = task.Handle;
  FRunningPage = task.PageIndex;
  FRunningCanceled = task.Canceled;
  platform::WorkerThreads::Post([this, task = std::move(task)]() mutable {
    auto canceled = [flag = task.Canceled] { return flag->load(); };
    QImage result;
    TStatus status = tsSuccess;
    if (canceled()) {
      status = tsCanceled;
    } else {
      try {
        result = task.Work(canceled);
        if (canceled()) status = tsCanceled;
        else if (result.isNull()) status = tsFailure;
      } catch (...) {
        // A page that fails to render stays without a bitmap.
        status = canceled() ? tsCanceled : tsFailure;
      }
    }
    if (status != tsSuccess) result = QImage();
    task.Work = nullptr;  // drops what the body captured while still on this thread
    std::lock_guard guard(FLock);
    // The result waits here, under the lock, for the user-interface thread,
    // which takes it under the same lock: the queued call carries no data.
    FDone.push_back({std::move(task), std::move(result), status});
    QMetaObject::invokeMethod(this, &TkwPDFBackgroundService::DeliverFinished, Qt::QueuedConnection);
    FRunning = false;
    FRunningPage = -1;
    FRunningHandle = 0;
    FRunningCanceled.reset();
    FIdle.notify_all();
    StartNext();
  });
}

void TkwPDFBackgroundService::DeliverFinished() {
  std::deque<TFinished> done;
  {
    std::lock_guard guard(FLock);
    done.swap(FDone);
  }
  for (TFinished& f : done) Finished(std::move(f.Task), std::move(f.Result), f.Status);
}

void TkwPDFBackgroundService::Finished(TTask ATask, QImage AResult, TStatus AStatus) {
  if (ATask.Generation != FGeneration) return;
  if (AStatus == tsSuccess) emit RenderingComplete(ATask.PageIndex, AResult, ATask.Factor);
  else emit RenderingCanceled(ATask.PageIndex, ATask.Factor);
}

void TkwPDFBackgroundService::Cancel(THandle AHandle) {
  std::lock_guard guard(FLock);
  if (FRunning && FRunningHandle == AHandle) {
    FRunningCanceled->store(true);
    return;
  }
  for (auto it = FPending.begin(); it != FPending.end(); ++it) {
    if (it->Handle != AHandle) continue;
    TTask dropped = std::move(*it);
    FPending.erase(it);
    QMetaObject::invokeMethod(this, [this, dropped] { emit RenderingCanceled(dropped.PageIndex, dropped.Factor); },
                              Qt::QueuedConnection);
    return;
  }
}

void TkwPDFBackgroundService::CancelPage(int APageIndex) {
  std::vector<THandle> handles;
  {
    std::lock_guard guard(FLock);
    if (FRunning && FRunningPage == APageIndex) handles.push_back(FRunningHandle);
    for (const TTask& t : FPending)
      if (t.PageIndex == APageIndex) handles.push_back(t.Handle);
  }
  for (THandle h : handles) Cancel(h);
}

void TkwPDFBackgroundService::CancelAll(bool AWait) {
  std::unique_lock guard(FLock);
  ++FGeneration;
  FPending.clear();
  FDone.clear();
  if (FRunning) FRunningCanceled->store(true);
  if (AWait) FIdle.wait(guard, [this] { return !FRunning; });
}

bool TkwPDFBackgroundService::IsBusy() const {
  std::lock_guard guard(FLock);
  return FRunning || !FPending.empty();
}

int TkwPDFBackgroundService::PendingCount() const {
  std::lock_guard guard(FLock);
  return int(FPending.size()) + (FRunning ? 1 : 0);
}

}  // namespace kw
