#pragma once
// The worker of one object: while resumed it calls the object's Tick (under
// the object's lock) and then sleeps 5 ms without holding any lock.
//
// The thread is created paused. Pause takes effect between two ticks: a tick
// under way completes before Pause returns and none starts until Resume.
// Terminate ends the body and joins it. An exception from Tick ends this
// worker only.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmora {

class TAnimObject;

class TObjectThread {
public:
  explicit TObjectThread(TAnimObject& object);
  ~TObjectThread();
  TObjectThread(const TObjectThread&) = delete;
  TObjectThread& operator=(const TObjectThread&) = delete;

  void Resume();
  void Pause();
  void Terminate();
  bool Paused() const;
  // Ticks done since construction (for tests and measurements).
  uint64_t TickCount() const;

  static constexpr int SleepMs = 5;

private:
  void Execute();

  TAnimObject& FObject;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FIdle;
  bool FPaused = true;
  bool FTerminated = false;
  bool FInTick = false;
  uint64_t FTickCount = 0;
  std::thread FThread;  // started at the first Resume
};

}  // namespace velmora
