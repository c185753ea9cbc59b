#include "platform/graphics/kwPaintThreads.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include <QThreadPool>

#include "platform/graphics/kwGraphicsQt.h"

namespace kw::platform {

bool EnsurePaintRuntime() { return EnsureGuiApplication(); }

void RunPaintJobs(int AThreads, const std::function<void(int)>& AJob) {
  AThreads = std::max(1, AThreads);
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool->maxThreadCount() < AThreads) pool->setMaxThreadCount(AThreads);
  std::mutex lock;
  std::exception_ptr failure;
  for (int i = 0; i < AThreads; ++i) {
    pool->start([&, i] {
      try {
        AJob(i);
      } catch (...) {
        std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  pool->waitForDone();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kw::platform
