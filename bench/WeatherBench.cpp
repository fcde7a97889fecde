// What rain, snow and the clock add to a 1920 x 1080 frame: one Step (move and
// draw every particle) or one clock overlay (grab, render, copy back) per
// iteration, next to the frame copy that every composed frame makes anyway.
#include <benchmark/benchmark.h>

#include "engine/TClock.h"
#include "engine/TRain.h"
#include "engine/TSnow.h"

using namespace velmora;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

TBitmap32 Frame() {
  TBitmap32 frame(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) frame.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 128));
  return frame;
}

}  // namespace

static void BM_FrameCopy1920x1080(benchmark::State& state) {
  TBitmap32 source = Frame(), target(kWidth, kHeight);
  for (auto _ : state) {
    source.CopyRectTo(target, 0, 0, source.BoundsRect());
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_FrameCopy1920x1080)->Unit(benchmark::kMicrosecond);

// Arg: the largest flake size (4 is the default: 3 to 12 pixels; 8 draws discs).
static void BM_Snow1000(benchmark::State& state) {
  TBitmap32 frame = Frame();
  TSnow snow(1);
  snow.Bitmap = &frame;
  snow.SetCount(1000);
  snow.Reset();
  snow.Elapsed = 32;
  snow.SpeedIndex = 10;
  snow.SpeedPercent = 100;
  snow.Opacity = 9;
  snow.MaxSize = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    snow.Step();
    benchmark::DoNotOptimize(frame.Bits());
  }
}
BENCHMARK(BM_Snow1000)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// Arg: the weather's SizeOrAngle (90 vertical, 60 slanted).
static void BM_Rain1000(benchmark::State& state) {
  TBitmap32 frame = Frame();
  TRain rain(1);
  rain.Bitmap = &frame;
  rain.SetCount(1000);
  rain.Reset();
  rain.Elapsed = 32;
  rain.SpeedIndex = 10;
  rain.SpeedPercent = 100;
  rain.Opacity = 6;
  rain.StreakLength = 10;
  rain.Angle = 180 - static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    rain.Step();
    benchmark::DoNotOptimize(frame.Bits());
  }
}
BENCHMARK(BM_Rain1000)->Arg(90)->Arg(60)->Unit(benchmark::kMicrosecond);

// The clock of a 1920-wide picture (240 x 240) in the bottom right corner.
static void BM_Clock1920(benchmark::State& state) {
  TBitmap32 frame = Frame();
  TManualClock time;
  time.SetTimeOfDay({10, 8, 37, 0});
  engine::TClock clock(time);
  clock.SetSize(kWidth / 8, kWidth / 8);
  clock.ClockPos = 3;
  for (auto _ : state) {
    const auto at = clock.Position(kWidth, kHeight);
    clock.GrabBackground(frame, at.X, at.Y);
    clock.Render().CopyRectTo(frame, at.X, at.Y, clock.Bitmap().BoundsRect());
    benchmark::DoNotOptimize(frame.Bits());
  }
}
BENCHMARK(BM_Clock1920)->Unit(benchmark::kMicrosecond);
