/*
 * Runs a job once per part number: the caller takes part 0, lasting helper threads the others, and
 * Run returns once the pending count is zero. The job and counters hold a single run, so calls to
 * Run must not overlap.
 */
#include "engine/TWorkerPool.h"

#include <algorithm>

namespace velmora {

TWorkerPool::TWorkerPool(int threadCount) : FThreadCount(std::max(1, threadCount)) {
  FHelpers.reserve(static_cast<size_t>(FThreadCount - 1));
  for (int part = 1; part < FThreadCount; ++part) FHelpers.emplace_back([this, part] { HelperLoop(part); });
}

TWorkerPool::~TWorkerPool() {
  {
    // Setting the flag under the lock keeps a helper from missing the wake-up between its check
    // and its sleep.
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
  }
  FStart.notify_all();
  for (std::thread& helper : FHelpers) helper.join();
}

int TWorkerPool::DefaultThreadCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

void TWorkerPool::Run(TJob job, void* context) {
  if (FThreadCount == 1) {
    job(context, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FJob = job;
    FContext = context;
    FPending = FThreadCount - 1;
    ++FGeneration;
  }
  FStart.notify_all();
  job(context, 0);
  std::unique_lock<std::mutex> lock(FMutex);
  FDone.wait(lock, [this] { return FPending == 0; });
}

void TWorkerPool::HelperLoop(int part) {
  uint32_t seen = 0;  // the generation at construction, before any Run
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    // Comparing generations lets a helper that was not yet waiting still find the new job, and
    // stops it from repeating an old one.
    FStart.wait(lock, [&] { return FStopping || FGeneration != seen; });
    if (FStopping) return;
    seen = FGeneration;
    TJob job = FJob;
    void* context = FContext;
    lock.unlock();
    job(context, part);
    lock.lock();
    if (--FPending == 0) FDone.notify_one();
  }
}

}  // namespace velmora
