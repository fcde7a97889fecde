/*
 * Checks that the rectangles a scene reports as changed are enough to update a screen. One
 * parameterized test opens a generated saver in a TSceneRunner, keeps its own copy of the first
 * frame, and from then on copies only the reported rectangles onto it. After each frame that copy
 * must equal the runner's full screen, so a change left unreported shows up as a differing pixel.
 * Damage() and Screen() are both read after the Frame() call they describe.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/SceneWriter.h"
#include "platform/TClock.h"
#include "saver/SaverFiles.h"
#include "scene/TSceneRunner.h"

using namespace velmora;

namespace {

struct TDamageCase {
  const char* Name;
  scenewriter::TSceneSpec Spec;
  bool Still = false;  // no water: the saver's own still picture
  TOutputKind Kind = TOutputKind::okFullScreen;
  int Width = 400, Height = 260;  // the output; the scenes are 320 x 200
  bool Stretch = false;
  bool Clock = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails,
// instead of the struct's raw bytes.
void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.Name; }

class SceneDamageTest : public ::testing::TestWithParam<TDamageCase> {
protected:
  std::string Write(const TDamageCase& c) {
    if (!c.Still) return scenewriter::WriteSceneSaver(dir.Path().string(), c.Spec);
    saverfiles::TSaverSpec spec;
    spec.Background = saverfiles::Picture(dir.Path().string(), 320, 200);
    return saverfiles::WriteSaver(dir / "Still.scr", spec);
  }

  testsupport::TempDir dir;
  testsupport::TempDir temp;
};

// Fills where only when the answer is false: "size" when the dimensions differ, else the x,y of
// the first differing pixel, searched row by row from the top.
bool Same(const TBitmap32& a, const TBitmap32& b, std::string& where) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return where = "size", false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return where = std::to_string(x) + "," + std::to_string(y), false;
  return true;
}

// The screen before, with only the reported rectangles of the new frame
// copied onto it, is the new frame, frame after frame.
TEST_P(SceneDamageTest, TheReportedRectanglesOnTheFrameBeforeGiveTheFrame) {
  const TDamageCase& c = GetParam();
  // Time stands still except when the test advances it, and the seed is fixed, so a failing frame
  // can be reproduced.
  TManualClock clock(0);
  TSceneRunner::TOptions options;
  options.Clock = &clock;
  options.Seed = 3;
  options.ProgramFileName = "SceneDamageTest";
  options.TempFolder = temp.Path().string();
  TSceneRunner scene(options);
  scene.Open(Write(c));
  TSceneSettings settings;
  settings.Stretch = c.Stretch;
  settings.ShowClock = c.Clock;
  scene.SetSettings(settings);
  scene.Reshape(c.Kind, c.Width, c.Height);
  scene.Start();

  clock.Advance(TSceneRunner::FramePeriodMs);
  scene.Frame();
  TBitmap32 shown;
  // The copy must be separate from the runner's screen; otherwise the comparison below would hold
  // whatever the rectangles say.
  shown.Assign(scene.Screen());
  ASSERT_EQ(scene.Damage().size(), 1u) << "the first frame is shown whole";
  size_t damagedRows = 0;
  for (int n = 2; n <= 20; ++n) {
    SCOPED_TRACE(n);
    // Time of day moves with the frames, so the clock's hand moves too.
    clock.Advance(TSceneRunner::FramePeriodMs * 40);
    // The third field runs from 4 to 40 over the loop, so it stays below 60 without wrapping.
    clock.SetTimeOfDay(TTimeOfDay{10, 8, n * 2, 0});
    scene.Frame();
    const TBitmap32& frame = scene.Screen();
    for (const TRect& r : scene.Damage()) {
      ASSERT_FALSE(r.Empty());
      ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= frame.Width() && r.Bottom <= frame.Height());
      frame.CopyRectTo(shown, r.Left, r.Top, r);
      // Heights are summed per rectangle, so two rectangles side by side count their shared rows
      // twice; a sum of 0 still means that nothing was reported.
      damagedRows += size_t(r.Height());
    }
    std::string where;
    ASSERT_TRUE(Same(shown, frame, where)) << "first difference at " << where;
  }
  // A still scene with the clock is left out because its moving hand does cause damage.
  if (c.Still && !c.Clock) {
    EXPECT_EQ(damagedRows, 0u) << "a still picture changes nothing";
  }
  if (c.Kind == TOutputKind::okWindowed) {
    // Frames 2 to 20 make 19 updates, so at a height of 300 the sum must be 5700 rows; the first
    // frame is not counted.
    EXPECT_EQ(damagedRows, 19u * size_t(c.Height)) << "a stretched window is shown whole";
  }
  EXPECT_TRUE(scene.Close());
}

scenewriter::TSceneSpec Spec(int objects, int weather = 0, bool columns = false) {
  scenewriter::TSceneSpec spec;
  spec.Objects = objects;
  spec.WeatherKind = weather;
  spec.WeatherCount = 200;
  spec.ColumnWaves = columns;
  return spec;
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. The picture case passes a size of 0 x 0, which works with the checks above because
// they take their bounds from the frame itself.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfScene, SceneDamageTest,
    ::testing::Values(TDamageCase{"still", {}, true}, TDamageCase{"waves", Spec(0)},
                      TDamageCase{"columnwaves", Spec(0, 0, true)}, TDamageCase{"objects", Spec(3)},
                      TDamageCase{"snow", Spec(0, 1)}, TDamageCase{"rain", Spec(0, 2)},
                      TDamageCase{"clock", {}, true, TOutputKind::okFullScreen, 400, 260, false, true},
                      TDamageCase{"everything", Spec(3, 1, true), false, TOutputKind::okFullScreen, 400, 260, false,
                                  true},
                      TDamageCase{"stretched", Spec(3, 2), false, TOutputKind::okFullScreen, 400, 260, true},
                      TDamageCase{"window", Spec(3, 1), false, TOutputKind::okWindowed, 500, 300, true},
                      TDamageCase{"picture", Spec(3, 1), false, TOutputKind::okPicture, 0, 0}),
    [](const ::testing::TestParamInfo<TDamageCase>& info) { return std::string(info.param.Name); });

}  // namespace
