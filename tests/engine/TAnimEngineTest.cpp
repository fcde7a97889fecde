#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/TAnimEngine.h"
#include "engine/TSnow.h"
#include "objects/TAnimObject.h"
#include "objects/TAnimObjects.h"
#include "platform/TClock.h"
#include "project/AreaMask.h"
#include "project/TProject.h"

using namespace velmora;

namespace {

// An object that paints a solid square at its place, and can report whether
// its lock was held while it drew.
class TSquareObject final : public TAnimObject {
public:
  TSquareObject(int left, int top, int size, TColor32 colour, bool shown)
      : FLeft(left), FTop(top), FSize(size), FColour(colour), FShown(shown) {}
  ~TSquareObject() override { EndWorker(); }

  void Initialize(const TObjectGuard& guard) override { State(guard).Displayed = FShown; }
  void Draw(TBitmap32& target, const TObjectGuard&) override {
    ++Draws;
    // Another thread must not get the lock while the engine draws.
    std::thread probe([this] {
      if (Lock().try_lock()) {
        Lock().unlock();
        LockFreeWhileDrawing = true;
      }
    });
    probe.join();
    target.FillRect(FLeft, FTop, FLeft + FSize, FTop + FSize, FColour);
    FLeft += Step;
  }

  int Draws = 0;
  int Step = 0;  // pixels to the right after each draw
  bool LockFreeWhileDrawing = false;

private:
  int FLeft, FTop, FSize;
  TColor32 FColour;
  bool FShown;
};

// A project with a picture whose pixels are all different, a mask with one
// rippling band in the middle, and no objects or weather.
struct EngineFixture {
  explicit EngineFixture(int w = 64, int h = 48, uint32_t startTicks = 1000) : Clock(startTicks) {
    Project.Background.SetSize(w, h);
    Project.AreaMask.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Project.Background.SetPixel(x, y, 0xFF000000u | TColor32(y << 12) | TColor32(x));
        if (y >= h / 4 && y < 3 * h / 4) Project.AreaMask.SetPixel(x, y, MaskIndexToColor(1));
      }
    Project.DesignWidth = w;
    Project.DesignHeight = h;
    TWaveParam& wave = Project.WaveParams[0];
    wave = TWaveParam::ReaderDefaults();
    wave.Amplitude = 4;
    wave.Frequency = 5;
    wave.Perspective = false;
    Project.Objects->SetClock(Clock);
    Project.Objects->SetManualStepping(true, startTicks);
  }
  TSquareObject& AddSquare(int left, int top, int size, TColor32 colour, bool shown = true) {
    auto object = std::make_unique<TSquareObject>(left, top, size, colour, shown);
    TSquareObject& result = *object;
    Project.Objects->Add(std::move(object));
    return result;
  }
  // Starts without the weather, as an owner whose weather is off.
  void Start() {
    Options.Weather = false;
    Engine.Start(Project, Options);
  }

  TManualClock Clock;
  TProject Project;
  TAnimEngine Engine{Clock, 5u};
  TAnimEngine::TStartOptions Options;
};

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  return std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * a.Height(), b.Bits());
}

}  // namespace

TEST(AnimEngine, WaterAloneIsTheFrameWithNothingToPutBack) {
  EngineFixture f;
  f.Start();
  f.Clock.Advance(32);
  f.Engine.RenderFrame();
  EXPECT_EQ(&f.Engine.OutputBitmap(), &f.Engine.WaveBitmap());
  EXPECT_EQ(f.Engine.Underlay().SavedPixels(), 0u);
  EXPECT_FALSE(SamePixels(f.Engine.OutputBitmap(), f.Project.Background));  // the band moved
}

TEST(AnimEngine, HiddenObjectsDrawNothing) {
  EngineFixture f;
  TSquareObject& square = f.AddSquare(2, 2, 10, 0xFFFF0000u, false);
  f.Start();
  f.Clock.Advance(32);
  f.Engine.RenderFrame();
  EXPECT_EQ(square.Draws, 0);
  EXPECT_EQ(f.Engine.Underlay().SavedPixels(), 0u);
}

TEST(AnimEngine, LaterObjectsCoverEarlierOnesAndEachIsDrawnUnderItsLock) {
  EngineFixture f;
  TSquareObject& first = f.AddSquare(4, 4, 10, 0xFFFF0000u);
  TSquareObject& second = f.AddSquare(8, 8, 10, 0xFF00FF00u);
  f.Start();
  f.Clock.Advance(32);
  f.Engine.RenderFrame();
  const TBitmap32& frame = f.Engine.OutputBitmap();
  EXPECT_EQ(frame.Pixel(5, 5), 0xFFFF0000u);
  EXPECT_EQ(frame.Pixel(9, 9), 0xFF00FF00u);   // overlap: the later one
  EXPECT_EQ(frame.Pixel(17, 17), 0xFF00FF00u);
  EXPECT_EQ(frame.Pixel(30, 2), f.Project.Background.Pixel(30, 2));
  EXPECT_GT(first.Draws, 0);
  EXPECT_FALSE(first.LockFreeWhileDrawing);
  EXPECT_FALSE(second.LockFreeWhileDrawing);
}

TEST(AnimEngine, StartSetsTheObjectsOutputAndDesignSizeAndStartsThem) {
  EngineFixture f(80, 40);
  f.Project.DesignWidth = 160;
  f.Project.DesignHeight = 100;
  TSquareObject& square = f.AddSquare(0, 0, 1, 0xFFFFFFFFu);
  f.Start();
  EXPECT_EQ(square.Sizes.OutputWidth, 80);
  EXPECT_EQ(square.Sizes.OutputHeight, 40);
  EXPECT_EQ(square.Sizes.DesignWidth, 160);
  EXPECT_EQ(square.Sizes.DesignHeight, 100);
  EXPECT_TRUE(square.Running());
}

TEST(AnimEngine, FirstFrameAfterStartIsComposedFromThePlainBackground) {
  EngineFixture f;
  f.Project.WaveParams[0].WaveSpeed = 0;  // the same wave in every frame
  f.Start();
  // Start's own frame moved the band, then the background was put back.
  EXPECT_TRUE(SamePixels(f.Engine.WaveBitmap(), f.Project.Background));
  f.Engine.RenderFrame();
  // Outside the band nothing is ever written.
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(f.Engine.WaveBitmap().Pixel(x, 0), f.Project.Background.Pixel(x, 0));
    EXPECT_EQ(f.Engine.WaveBitmap().Pixel(x, 47), f.Project.Background.Pixel(x, 47));
  }
}

TEST(AnimEngine, ElapsedTimeAcrossTheTickWrapIsTheSmallDifference) {
  EngineFixture f(16, 16, 0xFFFFFFF0u);
  f.Project.WaveParams[0].WaveSpeed = 25;  // 25 * 32 / 50 = 16 degrees
  f.Project.WaveParams[0].Direction = 1;
  f.Start();
  const int32_t phase = f.Engine.Waves().Phase(0);  // after Prepare's frame (elapsed 0)
  f.Clock.Advance(32);                               // wraps to 0x10
  f.Engine.RenderFrame();
  EXPECT_EQ(f.Engine.Waves().Phase(0), phase + 16);
  EXPECT_EQ(f.Engine.LastTick(), 0x10u);
}

TEST(AnimEngine, SpeedIsCopiedAtStart) {
  EngineFixture f(16, 16);
  f.Project.WaveParams[0].WaveSpeed = 25;
  f.Project.SetSpeed(200);
  f.Start();
  f.Project.SetSpeed(50);  // reaches the engine only through another Start
  f.Clock.Advance(32);
  f.Engine.RenderFrame();
  EXPECT_EQ(f.Engine.Speed(), 200);
  EXPECT_EQ(f.Engine.Waves().Phase(0), 32);
}

TEST(AnimEngine, ClockSideIsAnEighthOfTheWidthRoundedToEven) {
  for (auto [width, side] : {std::pair{1012, 126}, std::pair{1020, 128}}) {
    EngineFixture f(width, 200);
    f.Options.ShowClock = true;
    f.Start();
    EXPECT_EQ(f.Engine.Clock().Width(), side);
    EXPECT_EQ(f.Engine.Clock().Height(), side);
  }
}

TEST(AnimEngine, SetWeatherCreatesTheProjectsEffectAndRecreatesItOnEveryCall) {
  EngineFixture f;
  f.Project.Weather.Kind = 1;
  f.Project.Weather.Count = 50;
  f.Project.Weather.SizeOrAngle = 4;
  f.Project.Weather.Opacity = 9;
  f.Project.Weather.SpeedIndex = 10;
  f.Start();
  EXPECT_EQ(dynamic_cast<const TSnow*>(f.Engine.WeatherEffect()), nullptr);  // not switched on
  f.Engine.SetWeather(true);
  ASSERT_NE(dynamic_cast<const TSnow*>(f.Engine.WeatherEffect()), nullptr);
  auto before = dynamic_cast<const TSnow*>(f.Engine.WeatherEffect())->Flakes();
  f.Engine.SetWeather(true);
  ASSERT_NE(dynamic_cast<const TSnow*>(f.Engine.WeatherEffect()), nullptr);
  bool moved = false;
  for (size_t i = 0; i < before.size(); ++i) moved = moved || before[i].X != dynamic_cast<const TSnow*>(f.Engine.WeatherEffect())->Flakes()[i].X;
  EXPECT_TRUE(moved);
  f.Clock.Advance(32);
  f.Engine.RenderFrame();
  EXPECT_GT(f.Engine.Underlay().SavedPixels(), 0u);  // the flakes
  f.Engine.SetWeather(false);
  EXPECT_EQ(dynamic_cast<const TSnow*>(f.Engine.WeatherEffect()), nullptr);
}

TEST(AnimEngine, WeatherKindWithoutEffectShowsTheWaves) {
  EngineFixture f, plain;
  f.Project.Weather.Kind = 0;
  f.Start();
  plain.Start();
  f.Engine.SetWeather(true);  // an owner would not, but the frame stays sound
  for (EngineFixture* e : {&f, &plain}) {
    e->Clock.Advance(32);
    e->Engine.RenderFrame();
  }
  EXPECT_TRUE(SamePixels(f.Engine.OutputBitmap(), plain.Engine.OutputBitmap()));
}

TEST(AnimEngine, EmptyBackgroundGivesFramesWithoutRowsAndPhasesStillAdvance) {
  TManualClock clock(0);
  TProject project;
  project.WaveParams[2].WaveSpeed = 50;
  project.WaveParams[2].Direction = 1;
  TAnimEngine engine(clock, 1u);
  engine.Start(project, TAnimEngine::TStartOptions{});
  clock.Advance(10);
  engine.RenderFrame();
  EXPECT_TRUE(engine.OutputBitmap().Empty());
  EXPECT_EQ(engine.Waves().Phase(2), 10);
}

TEST(AnimEngine, SameSeedAndClockGiveTheSameFrames) {
  EngineFixture a, b;
  for (EngineFixture* f : {&a, &b}) {
    f->Project.WaveParams[0].Jitter = 4;
    f->Project.WaveParams[0].Direction = 0;
    if (f == &b) f->Options.Threads = 2;
    f->Start();
  }
  for (int i = 0; i < 5; ++i) {
    a.Clock.Advance(32);
    b.Clock.Advance(32);
    a.Engine.RenderFrame();
    b.Engine.RenderFrame();
    ASSERT_TRUE(SamePixels(a.Engine.OutputBitmap(), b.Engine.OutputBitmap())) << i;
  }
}

// The frame is composed on the wave bitmap, and what is drawn over the waves
// is put back before the next wave pass: outside what a frame drew, it shows
// exactly the waves of an engine that draws nothing over them, frame after
// frame, while squares, flakes and the clock move over jittered waves (a
// pixel left behind by any of them would show once it has moved on).
TEST(AnimEngineThreads, WhatIsDrawnOverTheWavesNeverReachesThem) {
  // Snow (flakes up to 9 pixels: discs) and slanted rain (lines).
  const TWeatherParam snow{1, 120, 6, 9, 0, 8}, rain{2, 80, 6, 20, 12, 8};
  for (auto [threads, weather] : {std::pair{1, snow}, std::pair{2, snow}, std::pair{1, rain}, std::pair{2, rain}}) {
    EngineFixture busy(97, 64), plain(97, 64);
    for (EngineFixture* f : {&busy, &plain}) {
      TWaveParam& wave = f->Project.WaveParams[0];
      wave.Jitter = 9;
      wave.Direction = 0;
      wave.WaveSpeed = 40;
      f->Options.Threads = threads;
    }
    busy.AddSquare(0, 10, 12, 0xFFFF0000u).Step = 5;
    busy.AddSquare(60, 20, 20, 0x80FFFF00u).Step = -3;  // blended over the red one when they meet
    busy.Project.Weather = weather;
    busy.Options.ShowClock = true;
    busy.Options.ClockPos = 3;
    busy.Start();
    busy.Engine.SetWeather(true);
    plain.Start();
    for (int i = 0; i < 12; ++i) {
      for (EngineFixture* f : {&busy, &plain}) {
        f->Clock.Advance(32);
        f->Engine.RenderFrame();
      }
      // The rectangles drawn in this frame, as the underlay saved them.
      TBitmap32 drawn(97, 64);
      for (const TRect& r : busy.Engine.Underlay().Rects()) drawn.FillRect(r.Left, r.Top, r.Right, r.Bottom, 1);
      ASSERT_GT(busy.Engine.Underlay().SavedPixels(), 0u);
      int differing = 0, outside = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 97; ++x) {
          if (drawn.Pixel(x, y) != 0) continue;
          ++outside;
          differing += busy.Engine.OutputBitmap().Pixel(x, y) != plain.Engine.OutputBitmap().Pixel(x, y);
        }
      ASSERT_GT(outside, 97 * 64 / 3) << "frame " << i;
      ASSERT_EQ(differing, 0) << "weather " << weather.Kind << ", " << threads << " threads, frame " << i;
    }
  }
}
