// Rain, snow and the clock as the engine composes them into its frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/TAnimEngine.h"
#include "engine/TRain.h"
#include "engine/TSnow.h"
#include "objects/TAnimObjects.h"
#include "platform/TClock.h"
#include "project/TProject.h"

using namespace velmora;

namespace {

// A project of one flat colour without water, driven by a manual clock.
struct WeatherScene {
  // The mask has the size of the background and is never painted, and the design size equals both,
  // so picture coordinates in the tests are those of the background.
  WeatherScene(int w, int h) {
    Project.Background.SetSize(w, h);
    Project.Background.Fill(0xFF204060);
    Project.AreaMask.SetSize(w, h);
    Project.DesignWidth = w;
    Project.DesignHeight = h;
    // A fixed time of day keeps the clock hands in the same place in every run.
    Time.SetTimeOfDay({10, 8, 37, 0});
  }
  // Options are passed on here, so a test sets ShowClock and ClockPos before this call;
  // Project.Weather may still change afterwards.
  void Start(bool weather) {
    Options.Weather = weather;
    Engine.Start(Project, Options);
  }
  // Returns the engine's own bitmap, not a copy, so a caller that keeps a picture beyond the scene
  // has to copy it.
  const TBitmap32& Frame() {
    Time.Advance(32);
    Engine.RenderFrame();
    return Engine.OutputBitmap();
  }
  // Pixels of the frame that differ from the plain background, and their bounds.
  int Changed(const TBitmap32& frame, TRect* bounds = nullptr) const {
    int n = 0;
    // The box starts inside out, so the first differing pixel sets all four edges. Right and
    // Bottom are exclusive: one pixel at (5, 7) gives {5, 7, 6, 8}. With no difference the box
    // stays inside out.
    TRect box{frame.Width(), frame.Height(), 0, 0};
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x)
        if (frame.Pixel(x, y) != Project.Background.Pixel(x, y)) {
          ++n;
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
        }
    if (bounds) *bounds = box;
    return n;
  }

  // Time must be declared before Engine, whose initialiser takes it; members are destroyed in
  // reverse order, so the engine also goes before the clock and the project.
  TManualClock Time{5000};
  TProject Project;
  TAnimEngine Engine{Time, 7u};
  TAnimEngine::TStartOptions Options;
};

}  // namespace

TEST(WeatherInFrame, TheClockSitsInItsCornerOfThePicture) {
  struct Case { uint8_t pos; TRect box; };
  // The boxes are 160 wide and lie 10 pixels from the edges: 1280 - 10 - 160 = 1110 and 800 - 10 -
  // 160 = 630. Positions 3 and 7 share the lower right corner.
  for (Case c : {Case{3, {1110, 630, 1270, 790}}, {7, {1110, 630, 1270, 790}}, {0, {10, 10, 170, 170}},
                 {1, {1110, 10, 1270, 170}}}) {
    WeatherScene scene(1280, 800);
    scene.Options.ShowClock = true;
    scene.Options.ClockPos = c.pos;
    scene.Start(false);
    const TBitmap32& frame = scene.Frame();
    TRect drawn;
    // This count is needed beside the edge checks, because the inside-out box of an unchanged
    // frame would pass all four of them.
    EXPECT_GT(scene.Changed(frame, &drawn), 1000);
    // Marks and shadows reach from 10 to 151 pixels inside the 160-pixel square.
    EXPECT_GE(drawn.Left, c.box.Left) << int(c.pos);
    EXPECT_GE(drawn.Top, c.box.Top) << int(c.pos);
    EXPECT_LE(drawn.Right, c.box.Right) << int(c.pos);
    EXPECT_LE(drawn.Bottom, c.box.Bottom) << int(c.pos);
    EXPECT_EQ(frame.Pixel(c.box.Left + 80, c.box.Top + 80), 0xFFFFFFFFu);  // the hub
  }
}

TEST(WeatherInFrame, AClockTooSmallForARadiusIsNotDrawn) {
  WeatherScene scene(171, 120);  // a 21-pixel clock: radius 0
  scene.Options.ShowClock = true;
  scene.Start(false);
  // The clock still has its width of 21, although the next check finds nothing of it in the frame.
  EXPECT_EQ(scene.Engine.Clock().Width(), 21);
  EXPECT_EQ(scene.Changed(scene.Frame()), 0);
  WeatherScene larger(176, 120);  // 22 pixels: radius 1
  larger.Options.ShowClock = true;
  larger.Start(false);
  EXPECT_GT(larger.Changed(larger.Frame()), 0);
}

TEST(WeatherInFrame, WeatherValuesAreHandedOverOnEveryFrame) {
  WeatherScene scene(320, 200);
  scene.Project.Weather = TWeatherParam{1, 300, 10, 4, 0, 9};
  scene.Start(true);
  EXPECT_GT(scene.Changed(scene.Frame()), 300);
  // Only the project is changed, with no second Start, so the engine has to pick the value up
  // while rendering.
  scene.Project.Weather.Opacity = 0;  // invisible from the next frame on
  EXPECT_EQ(scene.Changed(scene.Frame()), 0);
  scene.Project.Weather.Opacity = 9;
  scene.Project.Weather.SizeOrAngle = 8;  // discs from the next frame on
  scene.Frame();
  for (const auto& flake : dynamic_cast<const TSnow*>(scene.Engine.WeatherEffect())->Flakes()) {
    ASSERT_GE(flake.Size, 6);
    ASSERT_LE(flake.Size, 8);
  }
}

TEST(WeatherInFrame, RainFallsStraightForSizeOrAngle90AndDropLength0DrawsNothing) {
  WeatherScene scene(320, 200);
  scene.Project.Weather = TWeatherParam{2, 5000, 10, 90, 10, 6};
  scene.Start(true);
  ASSERT_NE(dynamic_cast<const TRain*>(scene.Engine.WeatherEffect()), nullptr);
  // The 5000 in the project ends up as 1000 drops.
  EXPECT_EQ(dynamic_cast<const TRain*>(scene.Engine.WeatherEffect())->Count(), 1000);
  std::vector<double> columns;
  // The columns are noted before the first frame, and 21 frames follow before they are compared. A
  // drop that drifted, or came back in another column, would fail.
  for (const auto& d : dynamic_cast<const TRain*>(scene.Engine.WeatherEffect())->Drops()) columns.push_back(d.X);
  EXPECT_GT(scene.Changed(scene.Frame()), 1000);
  for (int i = 0; i < 20; ++i) scene.Frame();
  for (size_t i = 0; i < columns.size(); ++i) ASSERT_NEAR(dynamic_cast<const TRain*>(scene.Engine.WeatherEffect())->Drops()[i].X, columns[i], 1e-9);
  scene.Project.Weather.DropLength = 0;
  EXPECT_EQ(scene.Changed(scene.Frame()), 0);
}

TEST(WeatherInFrame, WeatherAndClockAreTheSameForTheSameSeedAndTime) {
  // Each call builds a fresh scene with the same seed, start time and time of day, so nothing
  // carries over from the first rendering to the second.
  auto render = [] {
    WeatherScene scene(400, 300);
    scene.Project.Weather = TWeatherParam{2, 400, 12, 70, 15, 8};
    scene.Options.ShowClock = true;
    scene.Start(true);
    for (int i = 0; i < 10; ++i) scene.Frame();
    // The scene and its engine end with the lambda, so the pixels are copied out first.
    TBitmap32 copy;
    copy.Assign(scene.Engine.OutputBitmap());
    return copy;
  };
  const TBitmap32 a = render(), b = render();
  ASSERT_EQ(a.Width(), b.Width());
  EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * a.Height(), b.Bits()));
}
