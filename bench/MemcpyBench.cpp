// The scale against which every other figure is read: one plain copy of a
// 1920 x 1080 frame of 32-bit pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

static void BM_FrameMemcpy1920x1080(benchmark::State& state) {
  std::vector<uint32_t> src(1920 * 1080, 0x12345678u), dst(1920 * 1080);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_FrameMemcpy1920x1080)->Unit(benchmark::kMillisecond);
