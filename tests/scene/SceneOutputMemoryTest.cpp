// Frames composed straight in the output's memory (a window surface's
// pixels): the same frames as in the engine's own memory, however often the
// memory changes hands, and only where the frame covers the output unscaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/SceneWriter.h"
#include "platform/TClock.h"
#include "saver/SaverFiles.h"
#include "scene/TSceneRunner.h"

using namespace velmora;

namespace {

struct TOutputCase {
  const char* Name;
  scenewriter::TSceneSpec Spec;
  int Width, Height;  // the output; the scenes are 320 x 200
  bool Stretch;
  bool Covers;  // whether the frame can live in the output's memory
};

void PrintTo(const TOutputCase& c, std::ostream* os) { *os << c.Name; }

scenewriter::TSceneSpec Everything() {
  scenewriter::TSceneSpec spec;
  spec.Objects = 3;
  spec.WeatherKind = 1;
  spec.WeatherCount = 200;
  spec.ColumnWaves = true;
  return spec;
}

class SceneOutputMemoryTest : public ::testing::TestWithParam<TOutputCase> {
protected:
  std::unique_ptr<TSceneRunner> Play(const TOutputCase& c, TManualClock& clock, const std::string& name) {
    TSceneRunner::TOptions options;
    options.Clock = &clock;
    options.Seed = 5;
    options.ProgramFileName = name;
    options.TempFolder = temp.Path().string();
    auto scene = std::make_unique<TSceneRunner>(options);
    scene->Open(saver);
    TSceneSettings settings;
    settings.Stretch = c.Stretch;
    settings.ShowClock = true;
    scene->SetSettings(settings);
    scene->Reshape(TOutputKind::okFullScreen, c.Width, c.Height);
    scene->Start();
    return scene;
  }

  testsupport::TempDir dir;
  testsupport::TempDir temp;
  std::string saver;
};

// A frame in a block of words against the whole output as the runner shows it.
bool SameAsScreen(const std::vector<TColor32>& block, const TBitmap32& screen, std::string& where) {
  if (block.size() != size_t(screen.Width()) * size_t(screen.Height())) return where = "size", false;
  for (int y = 0; y < screen.Height(); ++y)
    for (int x = 0; x < screen.Width(); ++x)
      if (block[size_t(y) * size_t(screen.Width()) + size_t(x)] != screen.Pixel(x, y))
        return where = std::to_string(x) + "," + std::to_string(y), false;
  return true;
}

// Two runners with one seed and one clock's steps: one composes in its own
// memory, the other in "surfaces" that it is moved between (as when SDL
// makes a new one) and out of again. Each frame the shown rectangles of the
// second runner's output, kept apart like an X server's screen, equal the
// first runner's whole frame.
TEST_P(SceneOutputMemoryTest, FramesInTheOutputsMemoryAreTheFramesInTheEnginesOwn) {
  const TOutputCase& c = GetParam();
  saver = scenewriter::WriteSceneSaver(dir.Path().string(), c.Spec);
  TManualClock clockA(0), clockB(0);
  auto own = Play(c, clockA, "OwnMemory");
  auto direct = Play(c, clockB, "OutputMemory");
  EXPECT_EQ(direct->FrameIsOutput(), c.Covers);

  const size_t words = size_t(c.Width) * size_t(c.Height);
  constexpr TColor32 Untouched = 0x00ABCDEF;
  std::vector<TColor32> surfaces[2] = {std::vector<TColor32>(words, Untouched),
                                       std::vector<TColor32>(words, Untouched)};
  std::vector<TColor32> screen(words, 0);  // what the X server would show
  int current = -1;
  for (int n = 1; n <= 24; ++n) {
    SCOPED_TRACE(n);
    // Frames 1-2 in its own memory, 3-10 in one surface, 11-18 in another,
    // 19-20 back in its own, 21-24 in the first again.
    const int want = n <= 2 ? -1 : n <= 10 ? 0 : n <= 18 ? 1 : n <= 20 ? -1 : 0;
    if (want != current) {
      direct->RenderInto(want < 0 ? nullptr : surfaces[want].data());
      current = want;
    }
    for (TManualClock* clock : {&clockA, &clockB}) {
      clock->Advance(TSceneRunner::FramePeriodMs * 3);
      clock->SetTimeOfDay(TTimeOfDay{10, 8, n * 2, 0});
    }
    own->Frame();
    direct->Frame();
    EXPECT_EQ(direct->RendersIntoOutput(), c.Covers && current >= 0);
    const TPresentation shown = direct->Presentation();
    if (direct->RendersIntoOutput()) {
      ASSERT_EQ(shown.Bitmap->Bits(), surfaces[current].data());
      ASSERT_EQ(shown.X, 0);
      ASSERT_EQ(shown.Y, 0);
    }
    const TBitmap32& frame = direct->Screen();
    for (const TRect& r : direct->Damage())
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) screen[size_t(y) * size_t(c.Width) + size_t(x)] = frame.Pixel(x, y);
    std::string where;
    ASSERT_TRUE(SameAsScreen(screen, own->Screen(), where)) << "first difference at " << where;
  }
  if (!c.Covers) {
    for (const auto& surface : surfaces)
      EXPECT_EQ(std::count(surface.begin(), surface.end(), Untouched), std::ptrdiff_t(words))
          << "memory of an output the frame does not cover is left alone";
  }
  // The runner's end leaves the borrowed memory to its owner.
  EXPECT_TRUE(direct->Close());
  EXPECT_TRUE(own->Close());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SceneOutputMemoryTest,
    ::testing::Values(TOutputCase{"stretched", Everything(), 400, 260, true, true},
                      TOutputCase{"picture_of_the_screens_size", Everything(), 320, 200, false, true},
                      TOutputCase{"centred_on_black", Everything(), 400, 260, false, false},
                      TOutputCase{"larger_than_the_screen", Everything(), 300, 180, false, false}),
    [](const ::testing::TestParamInfo<TOutputCase>& info) { return std::string(info.param.Name); });

// The memory went away without notice (a surface freed before the frame
// could move out): nothing is read from it (the sanitizer pass would tell),
// the scene plays on in memory of its own and is shown whole.
TEST(SceneOutputMemory, MemoryGoneUnreadTheSceneStartsAgainShownWhole) {
  testsupport::TempDir dir, temp;
  TManualClock clock(0);
  TSceneRunner::TOptions options;
  options.Clock = &clock;
  options.Seed = 5;
  options.ProgramFileName = "GoneMemory";
  options.TempFolder = temp.Path().string();
  TSceneRunner scene(options);
  scene.Open(scenewriter::WriteSceneSaver(dir.Path().string(), Everything()));
  scene.Reshape(TOutputKind::okFullScreen, 320, 200);
  scene.Start();
  auto surface = std::make_unique<TColor32[]>(320 * 200);
  scene.RenderInto(surface.get());
  for (int n = 0; n < 3; ++n) {
    clock.Advance(TSceneRunner::FramePeriodMs);
    scene.Frame();
  }
  ASSERT_TRUE(scene.RendersIntoOutput());
  surface.reset();
  std::vector<TColor32> next(320 * 200, 0);
  scene.RenderInto(next.data(), TSceneRunner::TMemoryFate::mfGone);
  ASSERT_TRUE(scene.RendersIntoOutput());
  clock.Advance(TSceneRunner::FramePeriodMs);
  scene.Frame();
  ASSERT_EQ(scene.Damage().size(), 1u);
  EXPECT_EQ(scene.Damage()[0], (TRect{0, 0, 320, 200}));
  std::string where;
  EXPECT_TRUE(SameAsScreen(next, scene.Screen(), where)) << where;
  EXPECT_NE(std::count(next.begin(), next.end(), 0u), std::ptrdiff_t(next.size())) << "a frame was composed";
  EXPECT_TRUE(scene.Close());
}

}  // namespace
