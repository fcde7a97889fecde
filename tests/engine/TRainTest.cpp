/*
 * Tests how TRain moves its drops and how it draws them as two-part streaks. The tests give the
 * effect a bitmap, a count and a Reset, in that order, then set the public frame values such as
 * Elapsed, Angle and SpeedIndex, call Step and inspect the drop list or the bitmap. Drops gives
 * access to the live list, so tests overwrite drops before a step and take a copy to compare with
 * afterwards. Tests on a StreakCanvas keep Elapsed at 0, so a streak appears exactly where its
 * drop was put.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/TRain.h"
#include "platform/Blend.h"

using namespace velmora;

namespace {

// A rain effect on a bitmap, with the values the engine would hand over for a
// 50 ms frame at normal speed and vertical rain.
struct RainFixture {
  // The bitmap has to be set before Reset, which spreads the drops over its width and height. Rain
  // keeps a pointer to the Target member, so a copied fixture would still draw on the first one's
  // bitmap.
  explicit RainFixture(int w = 200, int h = 100, int count = 50, uint32_t seed = 1) : Target(w, h), Rain(seed) {
    Rain.Bitmap = &Target;
    Rain.SetCount(count);
    Rain.Reset();
    Rain.Elapsed = 50;
    Rain.SpeedIndex = 10;
    Rain.SpeedPercent = 100;
    Rain.Angle = 90;
    Rain.StreakLength = 10;
    Rain.Opacity = 10;
  }
  TBitmap32 Target;
  TRain Rain;
};

}  // namespace

TEST(TRain, SetCountCapsAtAThousandAndGivesNoDropsForANegativeCount) {
  struct Case { int32_t in, out; };
  for (Case c : {Case{5000, 1000}, {1000, 1000}, {37, 37}, {0, 0}, {-5, 0}}) {
    RainFixture f(100, 100, c.in);
    EXPECT_EQ(f.Rain.Count(), c.out) << c.in;
    EXPECT_EQ(f.Rain.Drops().size(), static_cast<size_t>(c.out)) << c.in;
    f.Rain.Step();  // and a step with no drops is harmless
  }
}

// With 1000 drops it is practically certain that each of the three depths and four length factors
// turns up. Comparing whole sets also catches a value outside those ranges.
TEST(TRain, ResetPlacesDropsOnTheBitmapWithEveryDepthAndLength) {
  RainFixture f(64, 32, 1000);
  std::set<int> depths, lengths;
  for (const auto& d : f.Rain.Drops()) {
    ASSERT_GE(d.X, 0);
    ASSERT_LT(d.X, 64);
    ASSERT_GE(d.Y, 0);
    ASSERT_LT(d.Y, 32);
    ASSERT_EQ(d.X, std::floor(d.X));
    depths.insert(d.Depth);
    lengths.insert(d.LengthFactor);
  }
  EXPECT_EQ(depths, (std::set<int>{2, 3, 4}));
  EXPECT_EQ(lengths, (std::set<int>{1, 2, 3, 4}));
}

TEST(TRain, FallsThreeTimesItsDepthPerFiftyMillisecondsScaledBySpeed) {
  struct Case { int32_t speedIndex, speedPercent, elapsed; double perDepth; };
  // The fall is Depth x 3 x Elapsed / 50 x SpeedPercent / 100 x a factor of SpeedIndex: 0.1 at 0,
  // 1 at 10 and 5 at 20. An index outside 0..20 acts like the nearer end, so -4 gives 0.3 and 99
  // gives 15.
  for (Case c : {Case{10, 100, 50, 3.0}, {10, 100, 25, 1.5}, {0, 100, 50, 0.3}, {20, 100, 50, 15.0},
                 {10, 200, 50, 6.0}, {-4, 100, 50, 0.3}, {21, 100, 50, 15.0}, {99, 100, 50, 15.0}}) {
    // The largest fall here is 4 x 15 = 60 rows from row 0, so on 200 rows no drop restarts and
    // the difference in Y is the fall alone.
    RainFixture f(100, 200, 20);
    for (auto& d : f.Rain.Drops()) d.Y = 0;
    auto before = f.Rain.Drops();
    f.Rain.SpeedIndex = c.speedIndex;
    f.Rain.SpeedPercent = c.speedPercent;
    f.Rain.Elapsed = c.elapsed;
    f.Rain.Step();
    for (size_t i = 0; i < before.size(); ++i)
      ASSERT_NEAR(f.Rain.Drops()[i].Y - before[i].Y, before[i].Depth * c.perDepth, 1e-9) << c.speedIndex;
  }
}

TEST(TRain, VerticalRainKeepsItsColumnAndRestartsAboveTheTop) {
  RainFixture f(100, 60, 200);
  auto start = f.Rain.Drops();
  bool restarted = false;
  // The slowest drops, at depth 2, fall 6 rows a frame, so 100 frames take every drop past the 60
  // rows at least once.
  for (int frame = 0; frame < 100; ++frame) {
    auto before = f.Rain.Drops();
    f.Rain.Step();
    for (size_t i = 0; i < start.size(); ++i) {
      const auto& d = f.Rain.Drops()[i];
      ASSERT_EQ(std::lround(d.X), std::lround(start[i].X));
      if (d.Y < before[i].Y) {  // passed below the picture
        restarted = true;
        // A restart is only right if this frame's fall, 3 rows per unit of depth, carried the drop
        // beyond row 60. The new row lies in -99..0, which spreads the drops' return over several
        // frames.
        ASSERT_GT(before[i].Y + before[i].Depth * 3, 60);
        ASSERT_GT(d.Y, -100);
        ASSERT_LE(d.Y, 0);
      }
    }
  }
  EXPECT_TRUE(restarted);
}

TEST(TRain, SlantedRainDriftsByTheCosinePerPixelOfFall) {
  RainFixture f(1000, 100, 20);
  f.Rain.Angle = 180 - 60;  // SizeOrAngle 60 drifts to the left by half the fall
  // Column 500 of 1000 is far from both sides, so no wrap disturbs the drift. At depth 4 a drop
  // falls 12 rows and moves to 500 + 12 x cos 120 = 494.
  for (auto& d : f.Rain.Drops()) d = {500, 0, d.Depth, d.LengthFactor};
  auto before = f.Rain.Drops();
  f.Rain.Step();
  for (size_t i = 0; i < before.size(); ++i) {
    const double fall = f.Rain.Drops()[i].Y - before[i].Y;
    ASSERT_NEAR(f.Rain.Drops()[i].X, 500 - 0.5 * fall, 1e-9);
  }
}

TEST(TRain, DropsLeavingSidewaysComeInOnTheOtherSide) {
  // Out on the right: put back at -99..0 at once.
  {
    RainFixture f(100, 100, 300);
    f.Rain.Angle = 0;  // moves right by its full fall
    // One step adds 6 to 12 columns, so every drop ends at 126 or more, over 20 columns beyond the
    // right edge.
    for (auto& d : f.Rain.Drops()) d = {120, 0, d.Depth, d.LengthFactor};
    f.Rain.Step();
    for (const auto& d : f.Rain.Drops()) {
      ASSERT_GT(d.X, -100);
      ASSERT_LE(d.X, 0);
    }
  }
  // Out on the left: put at W + 0..99, and back to -99..0 unless within 20 of the edge.
  RainFixture f(100, 100, 1000);
  f.Rain.Angle = 180;
  // One step takes the drops to -25..-31, more than 20 columns beyond the left edge. Of the 100
  // possible offsets on the right, 0..20 stay and the others are sent back to -99..0 in the same
  // step.
  for (auto& d : f.Rain.Drops()) d = {-19, 0, d.Depth, d.LengthFactor};
  f.Rain.Step();
  int right = 0, left = 0;
  for (const auto& d : f.Rain.Drops()) {
    if (d.X >= 100) {
      ASSERT_LE(d.X, 120);
      ++right;
    } else {
      ASSERT_GT(d.X, -100);
      ASSERT_LE(d.X, 0);
      ++left;
    }
  }
  // About 210 and 790 of the 1000 drops are expected, so the limits leave wide room for chance.
  EXPECT_GT(right, 100);  // about 21 in 100
  EXPECT_GT(left, 600);
}

TEST(TRain, NothingMovesWhenNoTimePassed) {
  RainFixture f(100, 100, 100);
  // A slanted angle, so that a sideways drift without elapsed time would show as well.
  f.Rain.Angle = 30;
  auto before = f.Rain.Drops();
  f.Rain.Elapsed = 0;
  f.Rain.Step();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(f.Rain.Drops()[i].X, before[i].X);
    EXPECT_EQ(f.Rain.Drops()[i].Y, before[i].Y);
  }
}

TEST(TRain, SameSeedSameRain) {
  RainFixture a(300, 200, 500, 9), b(300, 200, 500, 9);
  // In 50 steps even a depth 2 drop falls 300 rows on a bitmap of 200, so every drop restarts and
  // the random numbers taken by restarts are compared too.
  for (int i = 0; i < 50; ++i) {
    a.Rain.Step();
    b.Rain.Step();
  }
  for (size_t i = 0; i < a.Rain.Drops().size(); ++i) {
    ASSERT_EQ(a.Rain.Drops()[i].X, b.Rain.Drops()[i].X);
    ASSERT_EQ(a.Rain.Drops()[i].Y, b.Rain.Drops()[i].Y);
  }
}

// ---- Drawing -----------------------------------------------------------------

namespace {

constexpr TColor32 kDark = 0xFF000000;

// One drop on a black 40 x 40 bitmap. Elapsed 0 makes Step draw without moving, so a test can work
// out the exact pixels from the drop it puts in.
struct StreakCanvas {
  StreakCanvas() : Target(40, 40), Rain(1) {
    Target.Fill(kDark);
    Rain.Bitmap = &Target;
    Rain.SetCount(1);
    Rain.Reset();
    Rain.Elapsed = 0;
    Rain.SpeedIndex = 10;
    Rain.SpeedPercent = 100;
    Rain.Angle = 90;
    Rain.StreakLength = 10;
  }
  TBitmap32 Target;
  TRain Rain;
};

int CountChanged(const TBitmap32& b) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) != kDark;
  return n;
}

}  // namespace

TEST(TRainDrawing, TailAndHeadAlphasByDepthAndOpacity) {
  struct Case { int32_t opacity, depth; uint8_t grey, tail, head; };
  // At opacity 10 the tail alpha is 50 + 20 x depth and the head alpha 155 + 20 x depth; both
  // scale with opacity / 10, and an opacity above 10 counts as 10. Depth 3 at opacity 6 gives 110
  // x 0.6 = 66 and 215 x 0.6 = 129.
  for (Case c : {Case{10, 2, 218, 90, 195}, {10, 3, 227, 110, 215}, {10, 4, 255, 130, 235},
                 {6, 2, 218, 54, 117}, {6, 3, 227, 66, 129}, {6, 4, 255, 78, 141},
                 {11, 4, 255, 130, 235}, {200, 2, 218, 90, 195}}) {
    StreakCanvas canvas;
    canvas.Rain.Opacity = c.opacity;
    canvas.Rain.Drops()[0] = TRain::TDrop{10, 5, c.depth, 4};
    canvas.Rain.Step();
    // A vertical streak of 4 x depth pixels from row 5; the head is its last quarter.
    const int y1 = 5 + 4 * c.depth, ym = 5 + 3 * c.depth;
    const TColor32 tail = BlendOver(Color32(c.grey, c.grey, c.grey, c.tail), kDark);
    const TColor32 head = BlendOver(Color32(c.grey, c.grey, c.grey, c.head), kDark);
    for (int y = 5; y < ym; ++y) ASSERT_EQ(canvas.Target.Pixel(10, y), tail) << c.opacity << " " << c.depth << " " << y;
    for (int y = ym; y < y1; ++y) ASSERT_EQ(canvas.Target.Pixel(10, y), head) << c.opacity << " " << c.depth << " " << y;
    // The end row is not part of the streak; the next check shows that the streak is one pixel
    // wide.
    EXPECT_EQ(canvas.Target.Pixel(10, y1), kDark);
    EXPECT_EQ(CountChanged(canvas.Target), 4 * c.depth);
  }
}

TEST(TRainDrawing, StreakLengthScalesTheStreakAndZeroDrawsNothing) {
  struct Case { int32_t streakLength; int pixels; };
  // The length is depth x length factor x StreakLength / 10, here 8 x StreakLength / 10.
  // StreakLength 1 gives 0.8, rounded to one pixel, and -10 still lights 8 pixels.
  for (Case c : {Case{0, 0}, {10, 8}, {20, 16}, {5, 4}, {1, 1}, {-10, 8}}) {
    StreakCanvas canvas;
    canvas.Rain.Drops()[0] = TRain::TDrop{10, 20, 2, 4};
    canvas.Rain.StreakLength = c.streakLength;
    canvas.Rain.Step();
    EXPECT_EQ(CountChanged(canvas.Target), c.pixels) << c.streakLength;
  }
  TBitmap32 target(300, 200);
  target.Fill(kDark);
  TRain rain(5);
  rain.Bitmap = &target;
  rain.SetCount(1000);
  rain.Reset();
  rain.StreakLength = 0;
  rain.Angle = 60;
  rain.Elapsed = 40;
  for (int i = 0; i < 5; ++i) rain.Step();
  EXPECT_EQ(CountChanged(target), 0);
}

TEST(TRainDrawing, VerticalStreaksStayInTheirDropsColumns) {
  TBitmap32 target(300, 200);
  target.Fill(kDark);
  TRain rain(3);
  rain.Bitmap = &target;
  rain.SetCount(40);
  rain.Reset();
  rain.Angle = 90;
  rain.Elapsed = 50;
  std::set<int> columns;
  for (const auto& d : rain.Drops()) columns.insert(static_cast<int>(std::lround(d.X)));
  for (int i = 0; i < 30; ++i) rain.Step();
  for (int y = 0; y < target.Height(); ++y)
    for (int x = 0; x < target.Width(); ++x)
      if (target.Pixel(x, y) != kDark) {
        ASSERT_EQ(columns.count(x), 1u) << x << "," << y;
      }
  // More than four pixels per drop on average, so the column check above has had real streaks to
  // look at.
  EXPECT_GT(CountChanged(target), 40 * 4);
}

TEST(TRainDrawing, SlantedStreaksFollowTheMotion) {
  StreakCanvas canvas;
  canvas.Rain.Angle = 45;  // SizeOrAngle 135 drifts right as it falls
  canvas.Rain.Drops()[0] = TRain::TDrop{10, 5, 4, 4};
  canvas.Rain.Step();
  // (10, 5) to (Round(10 + 16 cos 45), 21) = (21, 21); split at (Round(10 + 11 x 6 / 8), 17) = (18, 17).
  const TColor32 tail = BlendOver(Color32(255, 255, 255, 130), kDark);
  const TColor32 head = BlendOver(Color32(255, 255, 255, 235), kDark);
  EXPECT_EQ(canvas.Target.Pixel(10, 5), tail);
  EXPECT_EQ(canvas.Target.Pixel(18, 17), head);
  EXPECT_EQ(canvas.Target.Pixel(21, 21), kDark);
  // The streak spans 16 rows but only 11 columns, so it has one pixel per row, and the end point
  // (21, 21) is left out.
  EXPECT_EQ(CountChanged(canvas.Target), 16);
}

TEST(TRainDrawing, DropsOffTheBitmapAreClipped) {
  StreakCanvas canvas;
  // Only rows 0..5 of the 16 are visible, in the last column. The split stays at -10 + 12 = 2,
  // worked out from the whole streak and not from its visible part.
  canvas.Rain.Drops()[0] = TRain::TDrop{39, -10, 4, 4};  // rows -10..5: tail to row 1, head from row 2
  canvas.Rain.Step();
  EXPECT_EQ(CountChanged(canvas.Target), 6);
  EXPECT_EQ(canvas.Target.Pixel(39, 1), BlendOver(Color32(255, 255, 255, 130), kDark));
  EXPECT_EQ(canvas.Target.Pixel(39, 2), BlendOver(Color32(255, 255, 255, 235), kDark));
}
