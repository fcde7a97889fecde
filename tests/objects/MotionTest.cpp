/*
 * Checks how an animated object picks its starting place, moves, mirrors and converts its position
 * to output pixels. Each test builds a SteppedObject, changes its settings, calls Start and then
 * reads the resulting state through Snapshot. Settings have to be in place before Start, because
 * the bounds, start position, directions and step speed of the run are worked out there. Time
 * passes only through RunTo, one tick per 5 ms of a manual clock, and random draws come from a
 * fixed seed, so a run can be repeated exactly and checked tick by tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "platform/TRandom.h"

using namespace velmora;
using objecttest::SteppedObject;

TEST(ObjectMotion, BoundsByAreaRestrictionAndSize) {
  struct Case {
    int picW, picH, widthSize, heightSize;
    bool restrict;
    uint8_t areaType;
    TMotionBounds bounds;
  };
  for (const Case& c : {
           // The near bounds shift by half the plain picture size, the far bounds by that half
           // scaled with WidthSize or HeightSize. In the second row MinX is 0 + 50 but MaxX is 800
           // - 50 x 200% = 700, and MaxY is 600 - 30 x 50% = 585. Without the restriction the
           // shifts go outward, and area type 1 measures from MoveArea instead of the whole scene,
           // so MinX is 100 + 50. In the last row 7 / 2 gives 3 before scaling.
           Case{100, 60, 100, 100, true, 0, {50, 30, 750, 570}},
           Case{100, 60, 200, 50, true, 0, {50, 30, 700, 585}},
           Case{100, 60, 100, 100, false, 0, {-50, -30, 850, 630}},
           Case{100, 60, 100, 100, true, 1, {150, 80, 450, 370}},
           Case{7, 7, 150, 50, true, 0, {3, 3, 796, 598}},  // 4.5 and 1.5 round to the even 4 and 2
       }) {
    SteppedObject s;
    s.O.PicWidth = c.picW;
    s.O.PicHeight = c.picH;
    s.O.Settings.WidthSize = c.widthSize;
    s.O.Settings.HeightSize = c.heightSize;
    s.O.Settings.RestrictArea = c.restrict;
    s.O.Settings.MotionAreaType = c.areaType;
    s.O.Settings.MoveArea = {100, 50, 500, 400};
    s.Start();
    EXPECT_EQ(s.O.Snapshot().Bounds.MinX, c.bounds.MinX);
    EXPECT_EQ(s.O.Snapshot().Bounds.MinY, c.bounds.MinY);
    EXPECT_EQ(s.O.Snapshot().Bounds.MaxX, c.bounds.MaxX);
    EXPECT_EQ(s.O.Snapshot().Bounds.MaxY, c.bounds.MaxY);
  }
}

TEST(ObjectMotion, StartingPositionRules) {
  struct Case {
    uint8_t type;
    int right;  // the move area is (left, 0)-(right, 600) with a picture of no size
    int left;
    int expected;
  };
  // Type 1 takes the left bound, 2 the right one and 3 the middle, rounded down: 350.5 gives 350,
  // and -25.5 gives -26 where plain truncation would give -25. Types 0 and 9 both use the stored
  // PosLeft, which the fixture sets to 100, so an unknown type acts like 0.
  for (Case c : {Case{0, 701, 0, 100}, {1, 701, 0, 0}, {2, 701, 0, 701}, {3, 701, 0, 350}, {3, 0, -51, -26},
                 {9, 701, 0, 100}}) {
    SteppedObject s;
    s.O.Settings.MotionAreaType = 1;
    s.O.Settings.MoveArea = {c.left, 0, c.right, 600};
    s.O.Settings.PosLeftType = c.type;
    s.Start();
    EXPECT_EQ(s.O.Snapshot().StartLeft, c.expected) << int(c.type);
    EXPECT_EQ(s.O.Snapshot().X, c.expected);
  }
}

TEST(ObjectMotion, RandomStartStaysInRangeAndReturnsAtRedisplay) {
  // With no picture the bounds are the full 0 to 800, which is why the start is checked against
  // that range. The fixture has already switched on Redisplay and ResetPos, and the return to the
  // start depends on them.
  SteppedObject s(12345);
  s.O.Settings.PosLeftType = 4;
  s.O.Settings.DisplayDurationType = 1;
  s.O.Settings.DisplayDurationSec = 1;
  s.O.Settings.RedisplayDelay = 1;
  s.O.Settings.Motion = 2;
  s.Start();
  const int start = s.O.Snapshot().StartLeft;
  EXPECT_GE(start, 0);
  EXPECT_LT(start, 800);
  // Still inside the one-second display, so the object must have left its start by now. Without
  // this check the equality at 1000 ms would also hold for an object that never moved.
  s.RunTo(900);
  EXPECT_NE(s.O.Snapshot().X, start);
  s.RunTo(1000);  // the display ends; ResetPos brings it back
  EXPECT_EQ(s.O.Snapshot().X, start);
}

// The start position and step size of a run are the run's own: the settings
// and the definition written from them keep what was stored.
TEST(ObjectMotion, ARunLeavesTheStoredSettingsAlone) {
  SteppedObject s(12345);
  s.O.Settings.PosLeftType = 4;
  s.O.Settings.PosLeft = 77;
  s.O.Settings.StepSpeed = 55;
  s.O.Settings.Motion = 2;
  s.Start();
  s.RunTo(500);
  // Type 4 draws the start at random, so this relies on seed 12345 not drawing 77 itself.
  EXPECT_NE(s.O.Snapshot().StartLeft, 77);
  EXPECT_EQ(s.O.Snapshot().StepSpeed, 100);  // MotionSpeed 10 x 10
  EXPECT_EQ(s.O.Settings.PosLeft, 77);
  const std::string text = s.O.WriteDefinition();
  // The line breaks on both sides make the search match a whole line. Without them PosLeft=770
  // would pass, and so would a longer key that ends in Speed.
  EXPECT_NE(text.find("\r\nPosLeft=77\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSpeed=55\r\n"), std::string::npos) << text;
}

// PosLeftType 5 with MinX 0 and MaxX 800: the draw r gives -r below the middle,
// 1600 - r from it on. Seeds are searched whose draw is 100 and 500.
TEST(ObjectMotion, PosLeftTypeFiveFoldsTheDrawOutside) {
  // Repeats the object's own draws in the same order and with the same ranges, so the fourth
  // result is the one the start position will use. If Start draws more, fewer or different numbers
  // before that, this list has to change with it.
  auto drawOf = [](uint32_t seed) {
    TRandom r(seed);
    r.Random(300);  // Initialize's three draws come first
    r.Random(1000);
    r.Random(1000);
    return r.RandomRange(0, 800);
  };
  for (auto [draw, expected] : {std::pair{100, -100}, std::pair{500, 1100}}) {
    // The search has no upper limit, so each draw listed above must be one that RandomRange(0,
    // 800) can return, or the loop never ends. With the middle at 400, 100 folds to -100 and 500
    // to 1600 - 500 = 1100.
    uint32_t seed = 1;
    while (drawOf(seed) != draw) ++seed;
    SteppedObject s(seed);
    s.O.Settings.PosLeftType = 5;
    s.Start();
    EXPECT_EQ(s.O.Snapshot().StartLeft, expected) << "draw " << draw;
  }
}

TEST(ObjectMotion, InitialDirFixesTheNamedAxes) {
  struct Case {
    uint8_t dir;
    int dirX, dirY;  // 0: random
  };
  for (Case c : {Case{1, -1, 0}, {2, 1, 0}, {3, 0, -1}, {4, 0, 1}, {5, -1, -1}, {6, 1, -1}, {7, -1, 1},
                 {8, 1, 1}}) {
    // First index is the axis (0 for X, 1 for Y), second is whether the direction was positive. It
    // is filled for both axes but checked only for the one left random, where 40 seeds must
    // produce both signs.
    bool sawBoth[2][2] = {};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SteppedObject s(seed);
      s.O.Settings.InitialDir = c.dir;
      s.Start();
      if (c.dirX) {
        EXPECT_EQ(s.O.Snapshot().DirX, c.dirX) << int(c.dir);
      }
      if (c.dirY) {
        EXPECT_EQ(s.O.Snapshot().DirY, c.dirY) << int(c.dir);
      }
      sawBoth[0][s.O.Snapshot().DirX > 0] = true;
      sawBoth[1][s.O.Snapshot().DirY > 0] = true;
      // The starting direction is also copied for later use: the crossing motions compare DirX
      // with InitDirX to tell which leg they are on.
      EXPECT_EQ(s.O.Snapshot().InitDirX, s.O.Snapshot().DirX);
      EXPECT_EQ(s.O.Snapshot().WanderDirY, s.O.Snapshot().DirY);
    }
    if (!c.dirX) {
      EXPECT_TRUE(sawBoth[0][0] && sawBoth[0][1]) << int(c.dir);
    }
    if (!c.dirY) {
      EXPECT_TRUE(sawBoth[1][0] && sawBoth[1][1]) << int(c.dir);
    }
  }
}

TEST(ObjectMotion, EachKindMovesByItsCoordinate) {
  // Kind 7, the ellipse, has its own test. Kinds 0, 8, 10 and 200 fall to the default branch and
  // must stay at the stored position.
  for (uint8_t motion : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 200}) {
    SteppedObject s(99);
    s.O.PicWidth = s.O.PicHeight = 40;
    s.O.Settings.Motion = motion;
    s.O.Settings.MotionSpeed = 60;
    s.O.Settings.PosLeft = 400;
    s.O.Settings.PosTop = 300;
    s.Start();
    const TMotionBounds b = s.O.Snapshot().Bounds;
    // Comes to 6 pixels. The bounce coordinate may pass a bound by up to one step, so the range
    // checks below allow that much on either side.
    const double step = 1000 * 0.6 / 100;  // the largest bounce step
    for (int i = 0; i < 3000; ++i) {
      const TObjectState old = s.O.Snapshot();
      const double oldX = old.X, oldY = old.Y;
      s.RunTo(s.Elapsed() + 5);
      const TObjectState o = s.O.Snapshot();
      // The bounce coordinates are checked for every kind, because they must stay in range even
      // when the motion does not show them.
      ASSERT_GE(o.BounceX, b.MinX - step);
      ASSERT_LE(o.BounceX, b.MaxX + step);
      ASSERT_GE(o.BounceY, b.MinY - step);
      ASSERT_LE(o.BounceY, b.MaxY + step);
      switch (motion) {
        case 1: ASSERT_EQ(o.X, o.WanderX); ASSERT_EQ(o.Y, o.WanderY); break;
        case 2: ASSERT_EQ(o.X, o.BounceX); ASSERT_EQ(o.Y, o.BounceY); break;
        case 3: ASSERT_EQ(o.X, o.BounceX); ASSERT_EQ(o.Y, 300); break;
        case 4: ASSERT_EQ(o.Y, o.BounceY); ASSERT_EQ(o.X, 400); ASSERT_FALSE(o.Mirrored); break;
        case 5:
          // On the leg in the starting direction X is the bounce coordinate itself; on the way
          // back it is reflected, so the object keeps crossing the same way. With bounds 20 and
          // 780 and a start to the right, BounceX 700 on the return leg shows as 20 + 780 - 700 =
          // 100.
          ASSERT_EQ(o.X, (o.DirX > 0) == (o.InitDirX >= 0) ? o.BounceX : b.MinX + b.MaxX - o.BounceX);
          ASSERT_EQ(o.Y, 300);
          break;
        case 6:
          ASSERT_EQ(o.Y, (o.DirY > 0) == (o.InitDirY >= 0) ? o.BounceY : b.MinY + b.MaxY - o.BounceY);
          ASSERT_EQ(o.X, 400);
          break;
        case 9:
          // Kind 9 may move at most 2.4 pixels per axis in a tick; the tiny extra absorbs
          // floating-point error.
          ASSERT_LE(std::abs(o.X - oldX), 4 * 0.6 + 1e-9);
          ASSERT_LE(std::abs(o.Y - oldY), 4 * 0.6 + 1e-9);
          break;
        default: ASSERT_EQ(o.X, 400); ASSERT_EQ(o.Y, 300); break;
      }
    }
    EXPECT_EQ(s.O.Snapshot().StepCount, 3000) << int(motion);
  }
}

TEST(ObjectMotion, CrossingKeepsItsStartingDirectionAndJumpsBack) {
  SteppedObject s(5);
  s.O.PicWidth = s.O.PicHeight = 40;
  s.O.Settings.Motion = 5;
  s.O.Settings.MotionSpeed = 200;
  // Direction 2 heads right, so the drawn left edge can only shrink at the jump back.
  s.O.Settings.InitialDir = 2;
  s.O.Settings.DirFlip = true;
  s.O.Settings.ObjFacing = 1;
  s.Start();
  int jumps = 0;
  for (int i = 0; i < 4000; ++i) {
    const int oldLeft = s.DrawLeft();
    const bool wasMirrored = s.O.Snapshot().Mirrored;
    s.RunTo(s.Elapsed() + 5);
    const int left = s.DrawLeft();
    if (left < oldLeft) {
      // Only by the jump back to the left bound, which mirrors the picture.
      ASSERT_LT(s.O.Snapshot().X, s.O.Snapshot().Bounds.MinX + 25);
      ASSERT_GT(oldLeft - left, 500);
      ASSERT_TRUE(s.O.Snapshot().Mirrored);
      ++jumps;
    } else if (left == oldLeft) {
      // A tick too small to change the rounded position must leave the mirroring as it was.
      ASSERT_EQ(s.O.Snapshot().Mirrored, wasMirrored);
    } else {
      ASSERT_FALSE(s.O.Snapshot().Mirrored);
    }
  }
  EXPECT_GE(jumps, 2);
}

TEST(ObjectMotion, EllipseStartsAtTheBottomAndTurnsClockwise) {
  SteppedObject s;
  s.O.PicWidth = 100;
  s.O.PicHeight = 50;
  s.O.Settings.Motion = 7;
  s.O.Settings.MotionSpeed = 10;  // a tenth of a degree per step
  s.Start();
  const TMotionBounds b = s.O.Snapshot().Bounds;  // 50, 25, 750, 575
  // The centre is 400, 300. The radii lose another half picture beyond the bounds, giving 300 and
  // 250, so the path reaches X 100 at a quarter turn and Y 50 at a half turn.
  const int cx = b.MinX + (b.MaxX - b.MinX) / 2, cy = b.MinY + (b.MaxY - b.MinY) / 2;
  const int rx = (b.MaxX - b.MinX) / 2 - 50, ry = (b.MaxY - b.MinY) / 2 - 25;
  s.RunTo(5);
  EXPECT_NEAR(s.O.Snapshot().Y, cy + ry, 0.01);
  EXPECT_LT(s.O.Snapshot().X, cx);  // heading left along the bottom: clockwise on the screen
  // 900 ticks of 0.1 degree. The tolerance is tight enough to notice one missing tick, which would
  // put X about 0.0005 off.
  s.RunTo(900 * 5);      // 90 degrees
  EXPECT_NEAR(s.O.Snapshot().X, cx - rx, 1e-6);
  EXPECT_NEAR(s.O.Snapshot().Y, cy, 1e-6);
  s.RunTo(1800 * 5);
  EXPECT_NEAR(s.O.Snapshot().Y, cy - ry, 1e-6);
}

TEST(ObjectMotion, MirroringFollowsFacingAndDirFlip) {
  struct Case {
    uint8_t facing;
    bool dirFlip;
    uint8_t initialDir;
    bool mirrored;  // once it has moved in that direction
  };
  // Facing 1 is mirrored when moving left, facing 0 when moving right, and facing 2 in neither
  // direction. With DirFlip off the picture stays unmirrored even where facing 1 would turn it.
  for (Case c : {Case{1, true, 1, true}, {1, true, 2, false}, {0, true, 1, false}, {0, true, 2, true},
                 {2, true, 1, false}, {2, true, 2, false}, {1, false, 1, false}}) {
    SteppedObject s(3);
    s.O.Settings.Motion = 3;
    s.O.Settings.MotionSpeed = 100;
    s.O.Settings.PosLeft = 400;
    s.O.Settings.ObjFacing = c.facing;
    s.O.Settings.DirFlip = c.dirFlip;
    s.O.Settings.InitialDir = c.initialDir;
    s.Start();
    // Start alone does not mirror; that takes movement, even when the initial direction is already
    // known.
    EXPECT_FALSE(s.O.Snapshot().Mirrored);
    s.RunTo(200);  // 40 ticks: far from both bounds
    EXPECT_EQ(s.O.Snapshot().Mirrored, c.mirrored) << int(c.facing) << c.dirFlip << int(c.initialDir);
  }
}

TEST(ObjectMotion, SameSeedSameRunOtherSeedOtherRun) {
  auto run = [](uint32_t seed) {
    SteppedObject s(seed);
    s.O.Settings.Motion = 1;
    s.O.PicWidth = s.O.PicHeight = 20;
    s.Start();
    std::vector<double> xs;
    for (int i = 0; i < 500; ++i) {
      s.RunTo(s.Elapsed() + 5);
      xs.push_back(s.O.Snapshot().X);
    }
    return xs;
  };
  // Compares 500 positions for exact equality, which works because neither the clock nor the seed
  // differs between the two runs.
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

TEST(ObjectMotion, DrawPositionScalesAndRoundsHalvesToEven) {
  SteppedObject s;
  s.O.Sizes.OutputWidth = 1600;
  s.O.Sizes.OutputHeight = 300;
  s.O.PicWidth = 7;
  s.O.PicHeight = 4;
  s.O.Settings.WidthSize = 150;
  s.Start();
  TObjectGuard guard(s.O);
  // The left edge lies half the plain width from X, 100.25 - 3.5 = 96.75; WidthSize affects only
  // the width of the rectangle below, not this offset.
  s.O.SetX(guard, 100.25);  // 2 x 96.75 = 193.5
  s.O.SetY(guard, 12.0);    // 0.5 x 10 = 5
  EXPECT_EQ(s.O.DrawLeft(guard), 194);
  EXPECT_EQ(s.O.State(guard).LastDrawLeft, 194);
  EXPECT_EQ(s.O.DrawTop(guard), 5);
  const TRect r = s.O.DrawRect(guard);
  EXPECT_EQ(r.Right, 194 + 21);  // 7 x 2 x 1.5
  EXPECT_EQ(r.Bottom, 5 + 2);
}

TEST(ObjectMotion, NoDesignSizeMeansNoScaleAndNoFault) {
  SteppedObject s;
  // The scale is output size over design size, so zero here would mean dividing by zero; the scale
  // must become 0 instead, which puts the drawn position at 0.
  s.O.Sizes.DesignWidth = s.O.Sizes.DesignHeight = 0;
  s.O.Settings.Motion = 2;
  s.Start();
  s.RunTo(100);
  EXPECT_EQ(s.O.Snapshot().ScaleX, 0.0);
  EXPECT_EQ(s.DrawLeft(), 0);
}

// Values a definition may hold near the 32-bit limits: sums and widths that
// leave the int32 range stay at its nearest end instead of wrapping to the
// other side of the screen; values just inside the range are unchanged.
TEST(ObjectMotion, BoundsNearTheIntegerLimitsSaturate) {
  constexpr int32_t Max = INT32_MAX, Min = INT32_MIN;
  struct Case {
    TRect area;
    bool restrict;
    TMotionBounds bounds;
  };
  for (const Case& c : {
           // In the first two rows the area is narrower than the picture, so the near bound ends
           // up above the far one. The two are kept as computed, not swapped or merged.
           Case{{Max - 10, Max - 10, Max, Max}, true, {Max, Max, Max - 50, Max - 30}},
           Case{{Max - 50, Max - 30, Max, Max}, true, {Max, Max, Max - 50, Max - 30}},  // fits: exact
           Case{{Min, Min, Max, Max}, false, {Min, Min, Max, Max}},
           Case{{Min + 50, Min + 30, Max - 50, Max - 30}, false, {Min, Min, Max, Max}},  // fits: exact
       }) {
    SteppedObject s;
    s.O.PicWidth = 100;
    s.O.PicHeight = 60;
    s.O.Settings.RestrictArea = c.restrict;
    s.O.Settings.MotionAreaType = 1;
    s.O.Settings.MoveArea = c.area;
    s.Start();
    EXPECT_EQ(s.O.Snapshot().Bounds.MinX, c.bounds.MinX) << c.area.Left;
    EXPECT_EQ(s.O.Snapshot().Bounds.MinY, c.bounds.MinY) << c.area.Top;
    EXPECT_EQ(s.O.Snapshot().Bounds.MaxX, c.bounds.MaxX) << c.area.Right;
    EXPECT_EQ(s.O.Snapshot().Bounds.MaxY, c.bounds.MaxY) << c.area.Bottom;
  }
}

TEST(ObjectMotion, StartingPositionsAcrossTheWholeIntegerRange) {
  constexpr int32_t Max = INT32_MAX, Min = INT32_MIN;
  struct Case {
    uint8_t type;
    int32_t left, right;
    int32_t expected;
  };
  for (Case c : {
           // Min + Max is -1, and its half rounds down to -1, not up to 0. In the next row only
           // Max - 1 can be drawn, whatever the seed, and 2 x Max - (Max - 1) = Max + 1 is held at
           // Max.
           Case{3, Min, Max, -1},            // the middle of a range wider than int32
           Case{5, Max - 1, Max, Max},       // the draw Max - 1: 2 x MaxX - r is past the range
       }) {
    SteppedObject s;
    s.O.Settings.RestrictArea = false;
    s.O.Settings.MotionAreaType = 1;
    s.O.Settings.MoveArea = {c.left, 0, c.right, 600};
    s.O.Settings.PosLeftType = c.type;
    s.Start();
    EXPECT_EQ(s.O.Snapshot().StartLeft, c.expected) << int(c.type) << " " << c.left << ".." << c.right;
  }
}

TEST(ObjectMotion, SpeedAndEllipseFromExtremeValues) {
  struct Case {
    int32_t motionSpeed, stepSpeed;
  };
  // The step speed is ten times MotionSpeed. 214748364 still fits, while one more would give
  // 2147483650 and is held at INT32_MAX; the negative side works the same way.
  for (Case c : {Case{214748364, 2147483640}, {214748365, INT32_MAX}, {-214748364, -2147483640},
                 {INT32_MIN, INT32_MIN}}) {
    SteppedObject s;
    s.O.Settings.MotionSpeed = c.motionSpeed;
    s.Start();
    EXPECT_EQ(s.O.Snapshot().StepSpeed, c.stepSpeed) << c.motionSpeed;
  }
  // An ellipse over the whole integer range: its radius is half the full
  // width, so it starts at the bottom, near the top of the int32 range.
  SteppedObject s;
  s.O.Settings.Motion = 7;
  // Speed 0 keeps the angle at the bottom, so X is exactly the centre: INT32_MIN + 2147483647 =
  // -1. Y is that centre plus the radius 2147483647, one below INT32_MAX.
  s.O.Settings.MotionSpeed = 0;
  s.O.Settings.RestrictArea = false;
  s.O.Settings.MotionAreaType = 1;
  s.O.Settings.MoveArea = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  s.Start();
  s.RunTo(5);
  EXPECT_EQ(s.O.Snapshot().X, -1.0);
  EXPECT_EQ(s.O.Snapshot().Y, double(INT32_MAX) - 1.0);
}
