/*
 * Tests how TSnow moves, resizes and draws its flakes. A Step moves each flake by the size it has
 * on entry, may let that size wander by one, clamps it to MaxSize - 2..MaxSize and draws the flake
 * at its rounded position. The movement tests build a SnowFixture, edit the live Flakes list and
 * compare it with a copy taken before the step. The drawing tests start from a black FlakeCanvas
 * and either call DrawFlake and FillDisc directly or run a Step with Elapsed 0, then compare the
 * lit pixels with an expected map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/TSnow.h"
#include "platform/Blend.h"

using namespace velmora;

namespace {

// A snow effect on a bitmap, with the values the engine would hand over for a
// 70 ms frame at normal speed.
struct SnowFixture {
  // MaxSize is set after Reset on purpose of the tests below: the flakes start with sizes 6..8
  // from the value the constructor left, and 4 only takes effect in the first Step.
  explicit SnowFixture(int w = 200, int h = 100, int count = 50, uint32_t seed = 1) : Target(w, h), Snow(seed) {
    Snow.Bitmap = &Target;
    Snow.SetCount(count);
    Snow.Reset();
    Snow.Elapsed = 70;
    Snow.SpeedIndex = 10;
    Snow.SpeedPercent = 100;
    Snow.Opacity = 9;
    Snow.MaxSize = 4;
  }
  TBitmap32 Target;
  TSnow Snow;
};

}  // namespace

TEST(TSnow, SetCountCapsAtAThousandAndGivesNoFlakesForANegativeCount) {
  struct Case { int32_t in, out; };
  for (Case c : {Case{2000, 1000}, {1000, 1000}, {12, 12}, {0, 0}, {-1, 0}}) {
    SnowFixture f(100, 100, c.in);
    EXPECT_EQ(f.Snow.Count(), c.out) << c.in;
    EXPECT_EQ(f.Snow.Flakes().size(), static_cast<size_t>(c.out)) << c.in;
    f.Snow.Step();
  }
}

TEST(TSnow, ResetUsesTheCreationMaxSizeOfEight) {
  TBitmap32 target(50, 40);
  TSnow snow(3);
  // MaxSize is left as constructed, so the sizes show its starting value: 8 - 2..8.
  snow.Bitmap = &target;
  snow.SetCount(1000);
  snow.Reset();
  std::set<int> sizes;
  std::set<double> drifts;
  for (const auto& f : snow.Flakes()) {
    ASSERT_GE(f.X, 0);
    ASSERT_LT(f.X, 50);
    ASSERT_GE(f.Y, 0);
    ASSERT_LT(f.Y, 40);
    sizes.insert(f.Size);
    drifts.insert(f.Drift);
  }
  EXPECT_EQ(sizes, (std::set<int>{6, 7, 8}));
  EXPECT_EQ(drifts, (std::set<double>{-1, 0, 1}));
}

TEST(TSnow, TheFirstStepBringsEverySizeIntoRange) {
  SnowFixture f(100, 100, 1000);  // sizes 6..8 from the creation MaxSize
  f.Snow.MaxSize = 4;
  f.Snow.Step();
  std::set<int> sizes;
  for (const auto& flake : f.Snow.Flakes()) sizes.insert(flake.Size);
  EXPECT_EQ(sizes, (std::set<int>{4}));  // 6 wandering down to 5 is still above the range
  // The size changes only when a draw from 20 numbers gives 0, so each flake changes about ten
  // times in 200 steps, enough for all three sizes to appear among 1000 flakes.
  for (int i = 0; i < 200; ++i) f.Snow.Step();
  sizes.clear();
  for (const auto& flake : f.Snow.Flakes()) sizes.insert(flake.Size);
  EXPECT_EQ(sizes, (std::set<int>{2, 3, 4}));
}

TEST(TSnow, ASizeBelowTheRangeIsClampedInTheSameStep) {
  SnowFixture f(100, 100, 200);
  // A wander of one step from -3 is still below the range 4..6, so only a clamp in the same step
  // can give 4 for every flake.
  for (auto& flake : f.Snow.Flakes()) flake.Size = -3;
  f.Snow.MaxSize = 6;
  f.Snow.Step();
  for (const auto& flake : f.Snow.Flakes()) ASSERT_EQ(flake.Size, 4);
}

TEST(TSnow, ExtremeSizesFromAProjectStayInRangeWithoutOverflow) {
  for (int32_t maxSize : {INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
    SnowFixture f(50, 50, 40);
    f.Snow.MaxSize = maxSize;
    for (int i = 0; i < 10; ++i) f.Snow.Step();
    for (const auto& flake : f.Snow.Flakes()) {
      ASSERT_LE(flake.Size, maxSize);
      // The lower limit is worked out in 64 bits, because INT32_MIN - 2 does not fit in an
      // int32_t. For MaxSize INT32_MIN both limits meet and the only size allowed is INT32_MIN
      // itself.
      ASSERT_GE(int64_t{flake.Size}, std::max<int64_t>(int64_t{maxSize} - 2, INT32_MIN));
    }
  }
}

TEST(TSnow, FallsItsSizePerSeventyMillisecondsAndDriftsOnePerUnit) {
  struct Case { int32_t speedIndex, speedPercent, elapsed; double perUnit; };
  // A unit is Elapsed / 70 x SpeedPercent / 100 x the factor of SpeedIndex: 0.1 at 0, 1 at 10, 2
  // at 15 and 5 from 20 up. A flake of size 7 at index 15 falls 14 rows and drifts at most 2
  // columns.
  for (Case c : {Case{10, 100, 70, 1.0}, {10, 100, 35, 0.5}, {0, 100, 70, 0.1}, {15, 100, 70, 2.0},
                 {10, 50, 70, 0.5}, {-1, 100, 70, 0.1}, {40, 100, 70, 5.0}}) {
    SnowFixture f(200, 200, 30);
    // From the middle of a 200 x 200 bitmap the largest fall is 8 x 5 = 40 rows, so nothing wraps
    // or restarts.
    for (auto& flake : f.Snow.Flakes()) flake.X = flake.Y = 100;
    auto before = f.Snow.Flakes();
    // Keeps the sizes 6..8 in range. The fall is checked against the size before the step, as a
    // flake moves before its size can wander.
    f.Snow.MaxSize = 8;
    f.Snow.SpeedIndex = c.speedIndex;
    f.Snow.SpeedPercent = c.speedPercent;
    f.Snow.Elapsed = c.elapsed;
    f.Snow.Step();
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_NEAR(f.Snow.Flakes()[i].Y - before[i].Y, before[i].Size * c.perUnit, 1e-9) << c.speedIndex;
      ASSERT_NEAR(f.Snow.Flakes()[i].X - before[i].X, before[i].Drift * c.perUnit, 1e-9) << c.speedIndex;
    }
  }
}

TEST(TSnow, AFlakeWithoutDriftNeverWrapsSideways) {
  SnowFixture f(30, 20, 300);
  for (auto& flake : f.Snow.Flakes()) flake.Drift = 0;
  auto start = f.Snow.Flakes();
  bool restarted = false;
  // Even at size 2 a flake falls 400 rows in 200 frames, so on 20 rows every flake restarts, and X
  // has to survive that unchanged.
  for (int frame = 0; frame < 200; ++frame) {
    auto before = f.Snow.Flakes();
    f.Snow.Step();
    for (size_t i = 0; i < start.size(); ++i) {
      ASSERT_EQ(f.Snow.Flakes()[i].X, start[i].X);
      if (f.Snow.Flakes()[i].Y < before[i].Y) {
        restarted = true;
        ASSERT_GT(f.Snow.Flakes()[i].Y, -100);
        ASSERT_LE(f.Snow.Flakes()[i].Y, 0);
      }
    }
  }
  EXPECT_TRUE(restarted);
}

TEST(TSnow, FlakesLeavingSidewaysComeInOnTheOtherSide) {
  SnowFixture f(100, 100, 1000);
  for (auto& flake : f.Snow.Flakes()) {
    flake.Y = 0;
    // Every flake needs a drift to cross an edge: in one step 0.5 becomes -0.5 and 99.5 becomes
    // 100.5.
    if (flake.Drift == 0) flake.Drift = 1;
    flake.X = flake.Drift < 0 ? 0.5 : 99.5;
  }
  auto before = f.Snow.Flakes();
  f.Snow.Step();
  int onTheRightEdge = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const double x = f.Snow.Flakes()[i].X;
    // A flake leaving on the left is put at the width plus a random offset. Any offset above 0
    // lies past the right edge, so the check for that side moves it on to -49..0 in the same step.
    if (x == 100) {
      ASSERT_LT(before[i].Drift, 0);  // only a flake put on the right with offset 0 stays there
      ++onTheRightEdge;
    } else {
      ASSERT_GT(x, -50);
      ASSERT_LE(x, 0);
    }
  }
  EXPECT_GT(onTheRightEdge, 0);
}

TEST(TSnow, NothingMovesWhenNoTimePassedButSizesMayStillWander) {
  SnowFixture f(100, 100, 1000);
  // With the range at 6..8 the clamp has nothing to correct, so each change counted below comes
  // from the wander, which does not depend on Elapsed.
  f.Snow.MaxSize = 8;
  auto before = f.Snow.Flakes();
  f.Snow.Elapsed = 0;
  int changed = 0;
  f.Snow.Step();
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(f.Snow.Flakes()[i].X, before[i].X);
    ASSERT_EQ(f.Snow.Flakes()[i].Y, before[i].Y);
    ASSERT_LE(std::abs(f.Snow.Flakes()[i].Size - before[i].Size), 1);
    changed += f.Snow.Flakes()[i].Size != before[i].Size;
  }
  EXPECT_GT(changed, 0);
}

// ---- Drawing -----------------------------------------------------------------

namespace {

constexpr TColor32 kNight = 0xFF000000;

// White blended by m over opaque black leaves m in each colour byte.
using PixelMap = std::map<std::pair<int, int>, int>;
// Maps each changed pixel to its red byte, which equals the alpha of a white pixel drawn once over
// black. A pixel drawn with alpha 0 stays out, and comparing whole maps also catches stray pixels.
PixelMap LitPixels(const TBitmap32& b) {
  PixelMap lit;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != kNight) lit[{x, y}] = RedOf(b.Pixel(x, y));
  return lit;
}

// Has no flakes until a test calls SetCount and Reset; DrawFlake and FillDisc work without them.
struct FlakeCanvas {
  explicit FlakeCanvas(int32_t maxSize, int32_t opacity = 9) : Target(40, 40), Snow(1) {
    Target.Fill(kNight);
    Snow.Bitmap = &Target;
    Snow.MaxSize = maxSize;
    Snow.Opacity = opacity;
  }
  TBitmap32 Target;
  TSnow Snow;
};

}  // namespace

TEST(TSnowDrawing, SmallFlakesAreThreeNineAndTwelvePixelsWithTheirAlphas) {
  {
    FlakeCanvas c(4);
    // With k = MaxSize - size the centre alpha is (250 - 60 x k) x Opacity / 10. Here k = 2 and
    // Opacity 9 give 130 x 0.9 = 117.
    c.Snow.DrawFlake(10, 10, 2);
    EXPECT_EQ(LitPixels(c.Target), (PixelMap{{{10, 10}, 117}, {{11, 10}, 72}, {{10, 11}, 72}}));
  }
  {
    FlakeCanvas c(4);
    c.Snow.DrawFlake(10, 10, 3);
    EXPECT_EQ(LitPixels(c.Target), (PixelMap{{{10, 10}, 171},
                                             {{9, 10}, 180}, {{10, 9}, 180}, {{11, 10}, 180}, {{10, 11}, 180},
                                             {{9, 9}, 54}, {{9, 11}, 54}, {{11, 9}, 54}, {{11, 11}, 54}}));
  }
  {
    FlakeCanvas c(4);
    c.Snow.DrawFlake(10, 10, 4);
    PixelMap expected;
    // Size 4 is a 4 x 4 block without its corners. It is not centred: it reaches one pixel left
    // and up from (10, 10) but two right and down.
    for (int y = 9; y <= 12; ++y)
      for (int x = 9; x <= 12; ++x)
        if (!((x == 9 || x == 12) && (y == 9 || y == 12))) expected[{x, y}] = 225;
    EXPECT_EQ(expected.size(), 12u);
    EXPECT_EQ(LitPixels(c.Target), expected);
  }
  for (int32_t size : {1, 0, -5}) {  // the centre pixel only, at k = MaxSize - size
    FlakeCanvas c(2);
    c.Snow.DrawFlake(10, 10, size);
    const int k = 2 - size;
    // Sizes 1 and 0 give 171 and 117. For size -5, k = 7 makes the value negative, the clamp turns
    // it into 0 and no pixel lights up.
    const int a = std::clamp(static_cast<int>(std::nearbyint((250 - 60 * k) * 90 / 100.0)), 0, 255);
    EXPECT_EQ(LitPixels(c.Target), (a ? PixelMap{{{10, 10}, a}} : PixelMap{})) << size;
  }
}

TEST(TSnowDrawing, OpacityScalesEveryAlphaAndIsTreatedAsAtMostTen) {
  struct Case { int32_t opacity; int centre, side; };
  for (Case c : {Case{10, 190, 200}, {15, 190, 200}, {1000, 190, 200}, {5, 95, 100}, {1, 19, 20},
                 {0, 0, 0}, {-3, 0, 0}}) {
    FlakeCanvas canvas(4, c.opacity);
    canvas.Snow.DrawFlake(10, 10, 3);
    EXPECT_EQ(RedOf(canvas.Target.Pixel(10, 10)), c.centre) << c.opacity;
    EXPECT_EQ(RedOf(canvas.Target.Pixel(11, 10)), c.side) << c.opacity;
  }
}

TEST(TSnowDrawing, LargeFlakesAreTwoDiscsOverTheCentrePixel) {
  // Half-widths of the disc rows 0, 1, 2, ... from the centre: Round(sqrt(r^2 - i^2)).
  const std::map<int, std::vector<int>> halfWidths = {{2, {2, 2, 0}}, {3, {3, 3, 2, 0}}, {4, {4, 4, 3, 3, 0}}};
  // The row is compared with the table's length first, so a dy outside the disc never indexes past
  // its end.
  auto inDisc = [&](int r, int dx, int dy) {
    const auto& rows = halfWidths.at(r);
    return std::abs(dy) < static_cast<int>(rows.size()) && std::abs(dx) <= rows[static_cast<size_t>(std::abs(dy))];
  };
  struct Case { int32_t size; int outer, inner, main, rim; };
  // The outer radius is size / 2 rounded down and the inner one is one less. The rim alpha is (180
  // - 60 x k) x 0.9, so size 7 has k = 1 and 120 x 0.9 = 108.
  for (Case c : {Case{8, 4, 3, 225, 162}, {7, 3, 2, 171, 108}, {6, 3, 2, 117, 54}}) {
    FlakeCanvas canvas(8);
    canvas.Snow.DrawFlake(20, 20, c.size);
    PixelMap expected;
    for (int dy = -5; dy <= 5; ++dy)
      for (int dx = -5; dx <= 5; ++dx) {
        TColor32 p = kNight;
        const TColor32 main = (TColor32(c.main) << 24) | 0xFFFFFF, rim = (TColor32(c.rim) << 24) | 0xFFFFFF;
        // The layers add up: the centre pixel gets main, rim and main again, the rest of the inner
        // disc rim and main, and the outer ring rim alone. Blending in the same order keeps the
        // byte rounding equal.
        if (dx == 0 && dy == 0) p = BlendOver(main, p);
        if (inDisc(c.outer, dx, dy)) p = BlendOver(rim, p);
        if (inDisc(c.inner, dx, dy)) p = BlendOver(main, p);
        if (p != kNight) expected[{20 + dx, 20 + dy}] = RedOf(p);
      }
    EXPECT_EQ(LitPixels(canvas.Target), expected) << c.size;
  }
}

TEST(TSnowDrawing, DiscsAreClippedAndANegativeRadiusDrawsNothing) {
  FlakeCanvas canvas(8);
  canvas.Snow.FillDisc(10, 10, -1, 0xFFFFFFFF);
  EXPECT_TRUE(LitPixels(canvas.Target).empty());
  canvas.Snow.FillDisc(0, 39, 3, 0xFFFFFFFF);  // a quarter inside
  EXPECT_EQ(LitPixels(canvas.Target).size(), 12u);  // rows 39, 38, 37, 36: 4 + 4 + 3 + 1
  canvas.Snow.FillDisc(-100, 10, 50, 0xFFFFFFFF);  // wholly outside
  // The radius squared is 4,000,000,000,000, far beyond 32 bits, so the half-widths need wider
  // arithmetic to cover all 40 rows.
  canvas.Snow.FillDisc(10, 1000000, 2000000, 0xFFFFFFFF);  // covers everything
  EXPECT_EQ(LitPixels(canvas.Target).size(), 40u * 40u);
}

TEST(TSnowDrawing, ASizeBelowTheRangeIsDrawnAtTheClampedSize) {
  FlakeCanvas canvas(4);
  canvas.Snow.SetCount(1);
  canvas.Snow.Reset();
  // At size -7 the alpha would be clamped to 0 and nothing would show, so the three pixels
  // expected below prove that the clamp comes before the drawing.
  canvas.Snow.Flakes()[0] = TSnow::TFlake{10, 10, -7, 0};
  canvas.Snow.Elapsed = 0;
  canvas.Snow.Step();
  EXPECT_EQ(canvas.Snow.Flakes()[0].Size, 2);
  EXPECT_EQ(LitPixels(canvas.Target), (PixelMap{{{10, 10}, 117}, {{11, 10}, 72}, {{10, 11}, 72}}));
}

TEST(TSnowDrawing, AStepDrawsEveryFlakeAtItsRoundedPosition) {
  FlakeCanvas canvas(4);
  canvas.Snow.SetCount(2);
  canvas.Snow.Reset();
  canvas.Snow.Flakes()[0] = TSnow::TFlake{5.5, 7.5, 4, 0};   // halves to even: (6, 8)
  canvas.Snow.Flakes()[1] = TSnow::TFlake{20.5, 30.4, 4, 0};  // (20, 30)
  canvas.Snow.Elapsed = 0;
  canvas.Snow.Random().Seed(2);  // no size change for either flake on this seed
  // Repeats the draws that Step makes, one Random(20) per flake where 0 means a size change. If
  // the generator's sequence changes, the test stops here and not at a puzzling pixel count.
  TRandom probe(2);
  ASSERT_NE(probe.Random(20), 0);
  ASSERT_NE(probe.Random(20), 0);
  canvas.Snow.Step();
  const auto lit = LitPixels(canvas.Target);
  // Two flakes of 12 pixels that do not overlap. The one at (6, 8) covers columns 5..8 and rows
  // 7..10, so (8, 10) is a missing corner and (4, 8) lies just outside.
  EXPECT_EQ(lit.size(), 24u);
  EXPECT_EQ(lit.count({6, 8}), 1u);
  EXPECT_EQ(lit.count({8, 9}), 1u);
  EXPECT_EQ(lit.count({8, 10}), 0u);
  EXPECT_EQ(lit.count({5, 8}), 1u);
  EXPECT_EQ(lit.count({4, 8}), 0u);
  EXPECT_EQ(lit.count({20, 30}), 1u);
  EXPECT_EQ(lit.count({22, 31}), 1u);
}
