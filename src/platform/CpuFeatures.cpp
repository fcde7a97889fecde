#include "platform/CpuFeatures.h"

#include <algorithm>
#include <atomic>

namespace velmora {

namespace {

std::atomic<TVectorLevel> Cap{TVectorLevel::Avx512};

// __builtin_cpu_supports reports a feature only when the system also saves
// its registers.
TVectorLevel Detect() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512 ? TVectorLevel::Avx512 : TVectorLevel::Avx2;
  }
  if (__builtin_cpu_supports("sse2")) return TVectorLevel::Sse2;
  return TVectorLevel::Scalar;
}

}  // namespace

TVectorLevel DetectedVectorLevel() {
  static const TVectorLevel detected = Detect();
  return detected;
}

TVectorLevel VectorLevel() { return std::min(DetectedVectorLevel(), Cap.load(std::memory_order_relaxed)); }

void CapVectorLevel(TVectorLevel cap) { Cap.store(cap, std::memory_order_relaxed); }

}  // namespace velmora
