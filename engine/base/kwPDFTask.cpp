/*
 * Forwards the parallel loop unchanged to the platform task pool's ParallelFor.
 */
#include "engine/base/kwPDFTask.h"

#include "platform/kwTaskPool.h"

namespace kw {

void TkwPDFTask::ForEach(int64_t AStartIndex, int64_t ACount, const std::function<void(int64_t)>& AAction) {
  platform::TaskPool::ParallelFor(AStartIndex, ACount, AAction);
}

}  // namespace kw
