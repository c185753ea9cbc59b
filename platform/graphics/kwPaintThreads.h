#pragma once
// Running drawing work on several threads. Plain C++: the engine includes it.
#include <functional>

namespace kw::platform {

// Makes sure the runtime that text drawing needs exists (offscreen when no
// display is there). Call it on the main thread before any drawing thread
// starts. False when it cannot be started.
bool EnsurePaintRuntime();

// Runs AJob(worker) for worker = 0 .. AThreads - 1, each on its own thread of
// the process's worker threads (WorkerThreads, raised to AThreads), and
// returns when all have finished. The first exception thrown by a job is
// rethrown here after all have finished. Called on one of those workers, it
// runs the jobs one after another on the calling thread.
void RunPaintJobs(int AThreads, const std::function<void(int)>& AJob);

}  // namespace kw::platform
