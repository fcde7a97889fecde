#include "objects/TObjectThread.h"

#include <chrono>

#include "objects/TAnimObject.h"

namespace velmora {

TObjectThread::TObjectThread(TAnimObject& object) : FObject(object) {}

TObjectThread::~TObjectThread() { Terminate(); }

void TObjectThread::Resume() {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FTerminated) return;
  FPaused = false;
  // The system thread is made at the first resume: an object that is never
  // started (or is stepped by hand) costs no thread.
  if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
  FWake.notify_all();
}

void TObjectThread::Pause() {
  std::unique_lock<std::mutex> lock(FMutex);
  FPaused = true;
  FWake.notify_all();
  FIdle.wait(lock, [this] { return !FInTick; });
}

void TObjectThread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FTerminated = true;
    FWake.notify_all();
  }
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TObjectThread::Paused() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FPaused;
}

uint64_t TObjectThread::TickCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FTickCount;
}

void TObjectThread::Execute() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FTerminated || !FPaused; });
    if (FTerminated) break;
    FInTick = true;
    lock.unlock();
    bool failed = false;
    try {
      FObject.LockedTick();
    } catch (...) {
      failed = true;  // this object stops changing; the others go on
    }
    lock.lock();
    FInTick = false;
    ++FTickCount;
    FIdle.notify_all();
    if (failed) break;
    // Sleep with no lock held; a pause or termination wakes the worker early.
    FWake.wait_for(lock, std::chrono::milliseconds(SleepMs), [this] { return FTerminated || FPaused; });
  }
  FInTick = false;
  FIdle.notify_all();
}

}  // namespace velmora
