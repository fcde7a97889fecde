#include <gtest/gtest.h>

#include <set>

#include "engine/TSnow.h"

using namespace velmora;

namespace {

// A snow effect on a bitmap, with the values the engine would hand over for a
// 70 ms frame at normal speed.
struct SnowFixture {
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
  for (int i = 0; i < 200; ++i) f.Snow.Step();
  sizes.clear();
  for (const auto& flake : f.Snow.Flakes()) sizes.insert(flake.Size);
  EXPECT_EQ(sizes, (std::set<int>{2, 3, 4}));
}

TEST(TSnow, ASizeBelowTheRangeIsClampedInTheSameStep) {
  SnowFixture f(100, 100, 200);
  for (auto& flake : f.Snow.Flakes()) flake.Size = -3;
  f.Snow.MaxSize = 6;
  f.Snow.Step();
  for (const auto& flake : f.Snow.Flakes()) ASSERT_EQ(flake.Size, 4);
}

TEST(TSnow, FallsItsSizePerSeventyMillisecondsAndDriftsOnePerUnit) {
  struct Case { int32_t speedIndex, speedPercent, elapsed; double perUnit; };
  for (Case c : {Case{10, 100, 70, 1.0}, {10, 100, 35, 0.5}, {0, 100, 70, 0.1}, {15, 100, 70, 2.0},
                 {10, 50, 70, 0.5}, {-1, 100, 70, 0.1}, {40, 100, 70, 5.0}}) {
    SnowFixture f(200, 200, 30);
    for (auto& flake : f.Snow.Flakes()) flake.X = flake.Y = 100;
    auto before = f.Snow.Flakes();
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
    if (flake.Drift == 0) flake.Drift = 1;
    flake.X = flake.Drift < 0 ? 0.5 : 99.5;
  }
  auto before = f.Snow.Flakes();
  f.Snow.Step();
  int onTheRightEdge = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const double x = f.Snow.Flakes()[i].X;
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
