#pragma once
// One timer thread that ticks the workers of every started object and paints
// the frames of every playing GIF when they are due. Its rounds keep to a
// 5 ms grid (late rounds are made up by starting the next ones sooner, at
// least 2.5 ms apart); between rounds it sleeps with no lock held, and with no
// client running it sleeps until one is resumed. The process shares one
// timer: it is made for the first client that runs and ends when the last
// one lets it go.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

// What the timer ticks. ClaimTick is asked under the timer's lock at every
// round: Tick to have RunTick called now (with no lock of the timer held),
// Wait when the client runs but nothing is due, Idle when it does not run.
class TTickClient {
public:
  enum class TClaim { Idle, Wait, Tick };
  using TTime = std::chrono::steady_clock::time_point;
  virtual TClaim ClaimTick(TTime now) = 0;
  virtual void RunTick(TTime now) = 0;

protected:
  ~TTickClient() = default;
};

class TTickTimer {
public:
  static constexpr std::chrono::milliseconds Period{5};
  static constexpr std::chrono::milliseconds MaxBacklog{40};

  // The shared timer, made if there is none.
  static std::shared_ptr<TTickTimer> Shared();

  TTickTimer();
  ~TTickTimer();
  TTickTimer(const TTickTimer&) = delete;
  TTickTimer& operator=(const TTickTimer&) = delete;

  // A client joins the rounds; Wake tells the timer that a client may have
  // become runnable. A client must be removed before it is destroyed; Remove
  // waits for nothing (the client waits for its own tick under way).
  void Add(TTickClient& client);
  void Remove(TTickClient& client);
  void Wake();

  // Rounds done (for tests and measurements).
  uint64_t Rounds() const;

private:
  void Execute();
  bool TickRound(std::unique_lock<std::mutex>& lock);

  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<TTickClient*> FClients;  // a removed client leaves a null until the round ends
  bool FWoken = false;
  bool FStop = false;
  bool FInRound = false;
  uint64_t FRounds = 0;
  std::thread FThread;
};

}  // namespace velmora
