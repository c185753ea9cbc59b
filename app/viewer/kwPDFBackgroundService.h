#pragma once
// Runs page render tasks in the background, one at a time per service, on the
// process's worker threads (platform::WorkerThreads). Each task has a handle by which it
// can be cancelled; completion and cancellation arrive on the user-interface
// thread as signals.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <QImage>
#include <QObject>

namespace kw {

class TkwPDFBackgroundService : public QObject {
  Q_OBJECT
public:
  using THandle = uint64_t;
  // The body of a task: renders and returns the page's bitmap; polls
  // ACanceled; a null image or an exception is a failure.
  using TWork = std::function<QImage(const std::function<bool()>& ACanceled)>;
  enum TStatus { tsSuccess = 0, tsFailure = 1, tsCanceled = 2 };

  explicit TkwPDFBackgroundService(QObject* AParent = nullptr);
  ~TkwPDFBackgroundService() override;

  // Queues a render task of the page; a task of the same page still pending is
  // cancelled first (a running one is told to stop, without waiting).
  THandle Add(int APageIndex, double AFactor, TWork AWork);
  void Cancel(THandle AHandle);
  void CancelPage(int APageIndex);
  // Cancels every task; with AWait, returns when the running one has ended.
  void CancelAll(bool AWait);
  bool IsBusy() const;
  int PendingCount() const;

signals:
  void RenderingComplete(int APageIndex, QImage ABitmap, double AFactor);
  void RenderingCanceled(int APageIndex, double AFactor);

private:
  struct TTask {
    THandle Handle = 0;
    int PageIndex = -1;
    double Factor = 0;
    uint64_t Generation = 0;
    TWork Work;
    std::shared_ptr<std::atomic<bool>> Canceled = std::make_shared<std::atomic<bool>>(false);
  };
  struct TFinished {
    TTask Task;
    QImage Result;
    TStatus Status = tsFailure;
  };
  void StartNext();  // with FLock held
  void DeliverFinished();  // on the user-interface thread: emits what FDone holds
  void Finished(TTask ATask, QImage AResult, TStatus AStatus);

  mutable std::mutex FLock;
  std::condition_variable FIdle;
  std::deque<TTask> FPending;
  std::deque<TFinished> FDone;  // ended tasks whose signal is still to come
  std::shared_ptr<std::atomic<bool>> FRunningCanceled;
  THandle FRunningHandle = 0;
  int FRunningPage = -1;
  bool FRunning = false;
  THandle FNextHandle = 1;
  // Raised by CancelAll: results of earlier tasks still on their way are dropped.
  std::atomic<uint64_t> FGeneration{0};
};

}  // namespace kw
