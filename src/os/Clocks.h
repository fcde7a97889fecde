#pragma once
// The system's clocks: a monotonic count for measuring time and the local
// wall-clock time of day.
#include <cstdint>

namespace velmora {

struct TWallTime {
  int Hour = 0;  // 0..23
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// Milliseconds since some fixed point in the past; never goes back.
int64_t MonotonicMs();
// The local time of day (the system's time zone).
TWallTime LocalWallTime();

}  // namespace velmora
