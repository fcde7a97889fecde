#include "os/Clocks.h"

#include <windows.h>

namespace velmora {

int64_t MonotonicMs() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  // Seconds and the remainder apart, so that the product never overflows.
  const int64_t seconds = now.QuadPart / frequency.QuadPart;
  const int64_t rest = now.QuadPart % frequency.QuadPart;
  return seconds * 1000 + rest * 1000 / frequency.QuadPart;
}

TWallTime LocalWallTime() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return TWallTime{local.wHour, local.wMinute, local.wSecond, local.wMilliseconds};
}

}  // namespace velmora
