#pragma once
// A small seedable generator with the Random(n) / RandomRange(a, b) semantics
// the scene logic is written in. Each owner (engine, object, effect) holds its
// own, so a test or the render tool can seed it and get the same run again.
#include <cstdint>

namespace velmora {

class TRandom {
public:
  explicit TRandom(uint32_t seed = 0) : FSeed(seed) {}

  void Seed(uint32_t seed) { FSeed = seed; }
  uint32_t SeedValue() const { return FSeed; }

  // Uniform over 0 .. n-1; 0 for n <= 0.
  int32_t Random(int32_t n) {
    Next();
    if (n <= 0) return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(FSeed) * static_cast<uint32_t>(n)) >> 32);
  }

  // The smaller bound plus Random(|b - a|): the larger bound is never drawn.
  int32_t RandomRange(int32_t a, int32_t b) {
    int64_t lo = a < b ? a : b;
    int64_t span = a < b ? int64_t(b) - a : int64_t(a) - b;
    return static_cast<int32_t>(lo + Random(static_cast<int32_t>(span)));
  }

  // Uniform in [0, 1).
  double RandomFloat() {
    Next();
    return FSeed / 4294967296.0;
  }

  // A seed taken from the system clock, for the real program.
  static uint32_t ClockSeed();

private:
  void Next() { FSeed = FSeed * 134775813u + 1u; }
  uint32_t FSeed;
};

}  // namespace velmora
