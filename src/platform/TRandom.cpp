#include "platform/TRandom.h"

#include <atomic>
#include <chrono>

namespace velmora {

uint32_t TRandom::ClockSeed() {
  // Generators created in the same nanosecond still differ.
  static std::atomic<uint32_t> counter{0};
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(now) ^ static_cast<uint32_t>(now >> 32) ^ (counter.fetch_add(1) * 0x9E3779B9u);
}

}  // namespace velmora
