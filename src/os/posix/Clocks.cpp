/*
 * Reads the kernel's monotonic and real-time clocks and drops what is below a millisecond: 2 s and
 * 1999999 ns count as 2001.
 */
#include "os/Clocks.h"

#include <time.h>

namespace velmora {

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TWallTime LocalWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TWallTime{local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000)};
}

}  // namespace velmora
