#include "platform/graphics/kwPaintThreads.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <exception>
#include <mutex>

#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/graphics/kwGraphicsQt.h"

namespace kw::platform {

bool EnsurePaintRuntime() {
  // Without a session (a script, a service), the runtime folder the drawing
  // library wants is made here, private to the user, so that it does not
  // complain on every run.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    std::string folder = "/tmp/runtime-" + std::to_string(getuid());
    struct stat info {};
    if (mkdir(folder.c_str(), 0700) == 0 ||
        (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 0777) == 0700))
      setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);
  }
  return EnsureGuiApplication();
}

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
