#include "platform/graphics/kwPaintThreads.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <exception>
#include <mutex>
#include <condition_variable>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/graphics/kwGraphicsQt.h"
#include "platform/kwWorkerThreads.h"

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
  if (WorkerThreads::IsWorkerThread()) {
    // Waiting here for other workers could take the last free one: the jobs
    // run one after another on this thread instead.
    std::exception_ptr failure;
    for (int i = 0; i < AThreads; ++i) {
      try {
        AJob(i);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return;
  }
  WorkerThreads::Reserve(unsigned(AThreads));
  std::mutex lock;
  std::condition_variable done;
  int running = AThreads;
  std::exception_ptr failure;
  for (int i = 0; i < AThreads; ++i) {
    WorkerThreads::Post([&, i] {
      std::exception_ptr error;
      try {
        AJob(i);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard guard(lock);
      if (error && !failure) failure = error;
      if (--running == 0) done.notify_all();
    });
  }
  std::unique_lock guard(lock);
  done.wait(guard, [&] { return running == 0; });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kw::platform
