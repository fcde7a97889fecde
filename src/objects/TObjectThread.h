#pragma once
// The worker of one object: while resumed, the shared tick timer calls the
// object's Tick (under the object's lock) about every 5 ms; between ticks no
// lock of the object is held.
//
// The worker is created paused. Pause takes effect between two ticks: a tick
// under way completes before Pause returns and none starts until Resume.
// Terminate waits for a tick under way and leaves the timer for good. An
// exception from Tick ends this worker only.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "objects/TTickTimer.h"

namespace velmora {

class TAnimObject;

class TObjectThread final : public TTickClient {
public:
  explicit TObjectThread(TAnimObject& object);
  ~TObjectThread();
  TObjectThread(const TObjectThread&) = delete;
  TObjectThread& operator=(const TObjectThread&) = delete;

  // Resume, Pause and Terminate are called by the object's owner (one thread).
  void Resume();
  void Pause();
  void Terminate();
  bool Paused() const;
  // Ticks done since construction (for tests and measurements).
  uint64_t TickCount() const;

  static constexpr int SleepMs = 5;

  // For the timer: a running worker claims a tick at every round.
  TClaim ClaimTick(TTime now) override;
  void RunTick(TTime now) override;

private:
  TAnimObject& FObject;
  mutable std::mutex FMutex;
  std::condition_variable FIdle;
  bool FPaused = true;
  bool FTerminated = false;
  bool FInTick = false;
  bool FFailed = false;
  uint64_t FTickCount = 0;
  std::shared_ptr<TTickTimer> FTimer;  // joined at the first resume
};

}  // namespace velmora
