#include "objects/TObjectThread.h"

#include "objects/TAnimObject.h"

namespace velmora {

TObjectThread::TObjectThread(TAnimObject& object) : FObject(object) {}

TObjectThread::~TObjectThread() { Terminate(); }

void TObjectThread::Resume() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FTerminated) return;
    FPaused = false;
  }
  // The timer is joined at the first resume: an object that is never started
  // (or is stepped by hand) costs nothing.
  if (!FTimer) {
    FTimer = TTickTimer::Shared();
    FTimer->Add(*this);
  } else {
    FTimer->Wake();
  }
}

void TObjectThread::Pause() {
  std::unique_lock<std::mutex> lock(FMutex);
  FPaused = true;
  FIdle.wait(lock, [this] { return !FInTick; });
}

void TObjectThread::Terminate() {
  {
    std::unique_lock<std::mutex> lock(FMutex);
    FTerminated = true;
    FIdle.wait(lock, [this] { return !FInTick; });
  }
  if (FTimer) {
    FTimer->Remove(*this);
    FTimer.reset();
  }
}

bool TObjectThread::Paused() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FPaused;
}

uint64_t TObjectThread::TickCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FTickCount;
}

TTickClient::TClaim TObjectThread::ClaimTick(TTime) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FPaused || FTerminated || FFailed) return TClaim::Idle;
  FInTick = true;
  return TClaim::Tick;
}

void TObjectThread::RunTick(TTime) {
  bool failed = false;
  try {
    FObject.LockedTick();
  } catch (...) {
    failed = true;  // this object stops changing; the others go on
  }
  std::lock_guard<std::mutex> lock(FMutex);
  FInTick = false;
  FFailed = FFailed || failed;
  ++FTickCount;
  FIdle.notify_all();
}

}  // namespace velmora
