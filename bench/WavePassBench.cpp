// The wave pass on a 1920 x 1080 picture whose mask puts six layers with
// perspective, jitter and reflection over the lower 60 % of the picture: the
// mixed scenes (row waves only, two layers along the columns), then one
// scene per choice authors make (every direction; jitter, HorzShift, a
// WaveLength below 360 and reflection with row and with column waves).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/TWavePass.h"
#include "platform/TRandom.h"
#include "project/AreaMask.h"

using namespace velmora;

namespace {

// Overrides for all six layers; -1 keeps the mixed scene's value.
struct TChoice {
  const char* Name;
  int Direction, Jitter, HorzShift, Reflection, WaveLength;
};

// The first six rows change only the direction. Each plain row switches jitter, shift and
// reflection off, and the rows after it change one setting from there, so the difference from
// plain is that setting's cost. The array is static, so the registered benchmarks can refer to its
// elements.
constexpr TChoice Choices[] = {
    {"dir0", 0, -1, -1, -1, -1},        {"dir1", 1, -1, -1, -1, -1},
    {"dir2", 2, -1, -1, -1, -1},        {"dir3", 3, -1, -1, -1, -1},
    {"dir4", 4, -1, -1, -1, -1},        {"dir5", 5, -1, -1, -1, -1},
    {"dir1-plain", 1, 0, 0, 0, -1},     {"dir1-jitter", 1, 8, 0, 0, -1},
    {"dir1-horzshift", 1, 0, 1, 0, -1}, {"dir1-wavelength90", 1, 0, 0, 0, 90},
    {"dir1-reflection", 1, 0, 0, 1, -1}, {"dir3-plain", 3, 0, 0, 0, -1},
    {"dir3-horzshift", 3, 0, 1, 0, -1}, {"dir3-wavelength90", 3, 0, 0, 0, 90},
    {"dir3-reflection", 3, 0, 0, 1, -1},
};

// Keeps pictures, parameters and pass together: RenderWaves takes no pictures and its result is
// read from Wave, so the bitmaps must live as long as the pass is used.
struct TWaveScene {
  explicit TWaveScene(bool columnWaves, const TChoice* choice = nullptr) : Background(1920, 1080), Mask(1920, 1080), Wave(1920, 1080) {
    // A fixed seed gives the same scene every run; Build goes on with the same generator.
    TRandom random(3);
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1920; ++x) {
        Background.SetPixel(x, y, 0xFF000000u | TColor32(random.Random(0x1000000)));
        // Bends the layer borders by at most 21.6 + 10.8 = 32.4 rows either way.
        const double sway = 21.6 * std::sin(x * 0.013) + 10.8 * std::sin(x * 0.051 + 1.0);
        // v runs from 0 at row 432 (40 % of the height) to 1 at row 1080, before the sway. With no
        // sway, row 756 gives 324 / 648 = 0.5 and so layer int(3.0) + 1 = 4.
        const double v = (y - 432 - sway) / 648.0;
        // Where the sway is negative v can pass 1 near the bottom: row 1079 with a sway of -32
        // would give layer 7, hence the limit of 6.
        Mask.SetPixel(x, y, v < 0 ? 0 : MaskIndexToColor(std::min(6, int(v * 6) + 1)));
      }
    // Only the third and sixth records change between the row and the column scene.
    const int d2 = columnWaves ? 3 : 1, d5 = columnWaves ? 5 : 0;
    const std::array<std::array<int, 6>, 8> records = {{// amplitude, frequency, speed, direction, jitter, reflection
                                                        {4, 17, 15, 1, 6, 0},
                                                        {6, 12, 12, 0, 4, 1},
                                                        {6, 20, 18, d2, 8, 0},
                                                        {8, 9, 10, 0, 5, 1},
                                                        {10, 14, 20, 1, 7, 0},
                                                        {12, 8, 9, d5, 3, 1},
                                                        {6, 17, 15, 1, 0, 0},
                                                        {6, 17, 15, 1, 0, 0}}};
    TWavePass::TWaveParams pointers;
    for (size_t i = 0; i < 8; ++i) {
      TWaveParam& p = Params[i];
      // Starts from the defaults so that fields absent from the table, such as WaveLength, have a
      // value.
      p = TWaveParam::ReaderDefaults();
      p.Amplitude = records[i][0];
      p.Frequency = records[i][1];
      p.WaveSpeed = records[i][2];
      p.Direction = records[i][3];
      p.Jitter = records[i][4];
      p.Reflection = records[i][5] != 0;
      p.HorzShift = i == 1 || i == 4;
      if (choice != nullptr && i < 6) {
        // Zero is a real choice, as in dir0, so only negative values mean keep.
        if (choice->Direction >= 0) p.Direction = choice->Direction;
        if (choice->Jitter >= 0) p.Jitter = choice->Jitter;
        if (choice->HorzShift >= 0) p.HorzShift = choice->HorzShift != 0;
        if (choice->Reflection >= 0) p.Reflection = choice->Reflection != 0;
        if (choice->WaveLength >= 0) p.WaveLength = choice->WaveLength;
      }
      pointers[i] = &Params[i];
    }
    // Runs last, when the pictures, all eight parameters and their pointers are filled in.
    Pass.Build(Background, Mask, pointers, Wave, random);
  }
  TBitmap32 Background, Mask, Wave;
  std::array<TWaveParam, 8> Params;
  TWavePass Pass;
};

void RunWaves(benchmark::State& state, bool columnWaves, const TChoice* choice = nullptr) {
  TWaveScene scene(columnWaves, choice);
  // The benchmark's argument is the thread count; building the scene stays outside the timed loop.
  scene.Pass.SetThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.Pass.RenderWaves(32, 100);
    benchmark::DoNotOptimize(scene.Wave.Bits());
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

void BM_WavePassRowWaves1920x1080(benchmark::State& state) { RunWaves(state, false); }
void BM_WavePassColumnWaves1920x1080(benchmark::State& state) { RunWaves(state, true); }

}  // namespace

// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_WavePassRowWaves1920x1080)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WavePassColumnWaves1920x1080)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// Initialising this constant runs the lambda before main, so the benchmarks are registered by the
// time the runner looks for them.
const bool ChoicesRegistered = [] {
  for (const TChoice& choice : Choices) {
    benchmark::RegisterBenchmark((std::string("BM_WavePass1920x1080/") + choice.Name).c_str(),
                                 [&choice](benchmark::State& state) { RunWaves(state, false, &choice); })
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
