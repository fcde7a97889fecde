/*
 * Answers the clock interface from the operating system's monotonic and wall time, and keeps the
 * hand-set time of day.
 */
#include "platform/TClock.h"

#include <chrono>
#include <thread>

#include "os/Clocks.h"

namespace velmora {

// The cast keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
uint32_t TSystemClock::Ticks() const { return static_cast<uint32_t>(MonotonicMs()); }

TTimeOfDay TSystemClock::LocalTime() const {
  const TWallTime now = LocalWallTime();
  return TTimeOfDay{now.Hour, now.Minute, now.Second, now.Millisecond};
}

void TSystemClock::SleepMs(uint32_t ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TSystemClock& TSystemClock::Instance() {
  // Constructed on the first call; C++ makes that initialisation thread-safe.
  static TSystemClock clock;
  return clock;
}

TTimeOfDay TManualClock::LocalTime() const {
  return TTimeOfDay{FHour.load(), FMinute.load(), FSecond.load(), FMillisecond.load()};
}

void TManualClock::SetTimeOfDay(const TTimeOfDay& time) {
  FHour = time.Hour;
  FMinute = time.Minute;
  FSecond = time.Second;
  FMillisecond = time.Millisecond;
}

}  // namespace velmora
