/*
 * Adds the kernel and user time of the calling thread.
 */
#include "os/CpuTime.h"

#include <windows.h>

namespace velmora {

double ThreadCpuMs() {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user)) return 0.0;
  // FILETIME counts 100 ns steps.
  auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  // 10000 steps make a millisecond: 25000 steps give 2.5.
  return double(ticks(kernel) + ticks(user)) / 1e4;
}

}  // namespace velmora
