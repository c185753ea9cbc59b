#pragma once
// Running drawing work on several threads. Plain C++: the engine includes it.
#include <functional>

namespace kw::platform {

// Makes sure the runtime that text drawing needs exists (offscreen when no
// display is there). Call it on the main thread before any drawing thread
// starts. False when it cannot be started.
bool EnsurePaintRuntime();

// Runs AJob(worker) for worker = 0 .. AThreads - 1, each on its own thread of
// the drawing library's shared pool, and returns when all have finished.
// Painting inside such a task keeps the library's own helpers on that thread
// (they would otherwise queue behind the other painters). The first exception
// thrown by a job is rethrown here after all have finished.
void RunPaintJobs(int AThreads, const std::function<void(int)>& AJob);

}  // namespace kw::platform
