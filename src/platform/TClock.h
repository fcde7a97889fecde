#pragma once
// Time as the scene sees it: a wrapping 32-bit millisecond tick and the local
// time of day. The real program reads the system; tests and the render tool
// use TManualClock and advance it themselves.
#include <atomic>
#include <cstdint>

namespace velmora {

struct TTimeOfDay {
  int Hour = 0;    // 0..23
  int Minute = 0;  // 0..59
  int Second = 0;  // 0..59
  int Millisecond = 0;
};

class TClock {
public:
  virtual ~TClock() = default;
  // Milliseconds since some fixed start, wrapping as an unsigned 32-bit count.
  virtual uint32_t Ticks() const = 0;
  virtual TTimeOfDay LocalTime() const = 0;
  // Sleeps for the given milliseconds of this clock's time (real clocks really
  // sleep; a manual clock returns at once).
  virtual void SleepMs(uint32_t ms) const = 0;
};

// The monotonic system clock and the local time of day.
class TSystemClock final : public TClock {
public:
  uint32_t Ticks() const override;
  TTimeOfDay LocalTime() const override;
  void SleepMs(uint32_t ms) const override;
  // The process-wide instance.
  static TSystemClock& Instance();
};

// A clock that moves only when told to. Safe to read from other threads.
class TManualClock final : public TClock {
public:
  explicit TManualClock(uint32_t start = 0) : FTicks(start) {}
  uint32_t Ticks() const override { return FTicks.load(std::memory_order_acquire); }
  TTimeOfDay LocalTime() const override;
  void SleepMs(uint32_t) const override {}

  void Advance(uint32_t ms) { FTicks.fetch_add(ms, std::memory_order_acq_rel); }
  void SetTicks(uint32_t ticks) { FTicks.store(ticks, std::memory_order_release); }
  void SetTimeOfDay(const TTimeOfDay& time);

private:
  std::atomic<uint32_t> FTicks;
  std::atomic<int> FHour{0}, FMinute{0}, FSecond{0}, FMillisecond{0};
};

}  // namespace velmora
