#pragma once
// A fixed set of helper threads that run one job split into parts, the caller
// taking part 0 itself. Dispatch and completion go through atomics (no mutex,
// no allocation), so a frame can use it on every call.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace velmora {

class TWorkerPool {
public:
  using TJob = void (*)(void* context, int part);

  // threadCount parts in all: the caller plus threadCount - 1 helpers.
  explicit TWorkerPool(int threadCount);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int ThreadCount() const { return FThreadCount; }

  // Runs job(context, part) for part 0 .. ThreadCount() - 1 and returns when
  // every part has finished. Not reentrant; one caller at a time.
  void Run(TJob job, void* context);

  // The default number of threads: the machine's cores.
  static int DefaultThreadCount();

private:
  void HelperLoop(int part);

  int FThreadCount;
  TJob FJob = nullptr;
  void* FContext = nullptr;
  std::atomic<uint32_t> FGeneration{0};
  std::atomic<int> FPending{0};
  std::atomic<bool> FStopping{false};
  std::vector<std::thread> FHelpers;
};

}  // namespace velmora
