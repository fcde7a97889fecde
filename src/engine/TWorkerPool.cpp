#include "engine/TWorkerPool.h"

#include <algorithm>

namespace velmora {

TWorkerPool::TWorkerPool(int threadCount) : FThreadCount(std::max(1, threadCount)) {
  FHelpers.reserve(static_cast<size_t>(FThreadCount - 1));
  for (int part = 1; part < FThreadCount; ++part) FHelpers.emplace_back([this, part] { HelperLoop(part); });
}

TWorkerPool::~TWorkerPool() {
  FStopping.store(true, std::memory_order_release);
  FGeneration.fetch_add(1, std::memory_order_acq_rel);
  FGeneration.notify_all();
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
  FJob = job;
  FContext = context;
  FPending.store(FThreadCount - 1, std::memory_order_relaxed);
  // The release of the new generation publishes the job to the helpers.
  FGeneration.fetch_add(1, std::memory_order_release);
  FGeneration.notify_all();
  job(context, 0);
  for (int left = FPending.load(std::memory_order_acquire); left != 0;
       left = FPending.load(std::memory_order_acquire)) {
    FPending.wait(left, std::memory_order_acquire);
  }
}

void TWorkerPool::HelperLoop(int part) {
  uint32_t seen = 0;  // the generation at construction, before any Run
  for (;;) {
    FGeneration.wait(seen, std::memory_order_acquire);
    uint32_t now = FGeneration.load(std::memory_order_acquire);
    if (now == seen) continue;  // spurious wake
    seen = now;
    if (FStopping.load(std::memory_order_acquire)) return;
    FJob(FContext, part);
    if (FPending.fetch_sub(1, std::memory_order_acq_rel) == 1) FPending.notify_one();
  }
}

}  // namespace velmora
