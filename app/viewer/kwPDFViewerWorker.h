#pragma once
// A worker thread of the viewer for jobs that read the document but draw
// nothing (text search, text recognition): jobs run one after another in the
// order posted; each polls a cancel flag. Results go back to the
// user-interface thread through Deliver, which drops whatever a job posted
// before the last CancelAll.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>

namespace kw {

class TkwPDFViewerWorker : public QObject {
  Q_OBJECT
public:
  using TCanceled = std::function<bool()>;
  using TJob = std::function<void(const TCanceled& ACanceled)>;

  explicit TkwPDFViewerWorker(QObject* AParent = nullptr);
  ~TkwPDFViewerWorker() override;

  // Queues a job (the thread starts on the first one).
  void Post(TJob AJob);
  // Cancels the pending jobs and tells the running one to stop; with AWait,
  // returns when it has ended. Results delivered by the cancelled jobs are
  // dropped.
  void CancelAll(bool AWait);
  // Waits until every posted job has ended.
  void WaitIdle();
  bool IsBusy() const;
  // From a job (on the worker thread): runs AProc on the user-interface thread later, unless the
  // jobs were cancelled meanwhile.
  void Deliver(std::function<void()> AProc);

private:
  struct TDelivered {
    uint64_t Generation = 0;
    std::function<void()> Proc;
  };
  void Run();
  void RunDelivered();  // on the user-interface thread: runs what FDelivered holds

  mutable std::mutex FLock;
  std::condition_variable FWake, FIdle;
  std::deque<TJob> FJobs;
  std::deque<TDelivered> FDelivered;  // posted by jobs, still to run on the user-interface thread
  std::thread FThread;
  bool FRunning = false;
  bool FQuit = false;
  std::shared_ptr<std::atomic<bool>> FCanceled = std::make_shared<std::atomic<bool>>(false);
  std::atomic<uint64_t> FGeneration{0};
  uint64_t FJobGeneration = 0;  // the generation the running job belongs to (worker thread only)
};

}  // namespace kw
