/*
 * Turns the calling thread's processor clock into milliseconds, keeping the fraction.
 */
#include "os/CpuTime.h"

#include <time.h>

namespace velmora {

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace velmora
