#include "platform/TClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace velmora {

uint32_t TSystemClock::Ticks() const {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(ms);
}

TTimeOfDay TSystemClock::LocalTime() const {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return TTimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms)};
}

void TSystemClock::SleepMs(uint32_t ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TSystemClock& TSystemClock::Instance() {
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
