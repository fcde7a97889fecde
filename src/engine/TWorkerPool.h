#pragma once
// A fixed set of helper threads that run one job split into parts, the caller
// taking part 0 itself. Dispatch and completion go through one mutex and two
// condition variables (no allocation), so a frame can use it on every call.
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
  // Everything below FMutex is read and written under it. std::atomic::wait
  // is not used: libstdc++ 12 without a futex (MinGW) can lose its wake-ups.
  std::mutex FMutex;
  std::condition_variable FStart;  // a new generation or the end
  std::condition_variable FDone;   // the last helper finished its part
  TJob FJob = nullptr;
  void* FContext = nullptr;
  uint32_t FGeneration = 0;
  int FPending = 0;
  bool FStopping = false;
  std::vector<std::thread> FHelpers;
};

}  // namespace velmora
