#include "objects/TTickTimer.h"

#include <algorithm>


namespace velmora {

std::shared_ptr<TTickTimer> TTickTimer::Shared() {
  static std::mutex guard;
  static std::weak_ptr<TTickTimer> shared;
  std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<TTickTimer> timer = shared.lock();
  if (!timer) {
    timer = std::make_shared<TTickTimer>();
    shared = timer;
  }
  return timer;
}

TTickTimer::TTickTimer() { FThread = std::thread([this] { Execute(); }); }

TTickTimer::~TTickTimer() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
    FWake.notify_all();
  }
  FThread.join();
}

void TTickTimer::Add(TTickClient& client) {
  std::lock_guard<std::mutex> lock(FMutex);
  FClients.push_back(&client);
  FWoken = true;
  FWake.notify_all();
}

void TTickTimer::Remove(TTickClient& client) {
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = std::find(FClients.begin(), FClients.end(), &client);
  if (it == FClients.end()) return;
  // During a round the slot is emptied, so the round's index stays valid.
  if (FInRound) {
    *it = nullptr;
  } else {
    FClients.erase(it);
  }
}

void TTickTimer::Wake() {
  std::lock_guard<std::mutex> lock(FMutex);
  FWoken = true;
  FWake.notify_all();
}

uint64_t TTickTimer::Rounds() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FRounds;
}

// Ticks every client that has something due; the timer's lock is let go
// during each tick, so clients may be added, removed, paused or resumed
// meanwhile. True when some client runs.
bool TTickTimer::TickRound(std::unique_lock<std::mutex>& lock) {
  FInRound = true;
  bool running = false;
  const TTickClient::TTime now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < FClients.size(); ++i) {
    TTickClient* client = FClients[i];
    if (client == nullptr) continue;
    const TTickClient::TClaim claim = client->ClaimTick(now);
    running = running || claim != TTickClient::TClaim::Idle;
    if (claim != TTickClient::TClaim::Tick) continue;
    lock.unlock();
    client->RunTick(now);
    lock.lock();
  }
  FClients.erase(std::remove(FClients.begin(), FClients.end(), nullptr), FClients.end());
  FInRound = false;
  ++FRounds;
  return running;
}

// The rounds keep to a grid of one period: rounds that start late (a busy
// machine wakes the timer late) are made up by starting the next ones
// sooner, but never sooner than half a period after the one before, so the
// objects keep their pace; a stall of more than MaxBacklog is not made up.
void TTickTimer::Execute() {
  using clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(FMutex);
  clock::time_point due = clock::now();
  while (!FStop) {
    FWoken = false;
    const clock::time_point start = clock::now();
    if (start - due > MaxBacklog) due = start;
    if (!TickRound(lock)) {
      // Nobody runs: sleep until a worker is resumed.
      FWake.wait(lock, [this] { return FStop || FWoken; });
      due = clock::now();
      continue;
    }
    due += Period;
    FWake.wait_until(lock, std::max(due, start + Period / 2), [this] { return FStop; });
  }
}

}  // namespace velmora
