/*
 * Checks when an object is shown or hidden over time, and which master alpha its opacity and fades
 * give. Most tests fill in Settings, call Start and then move a manual clock with RunTo, reading
 * Displayed or MasterAlpha at chosen times. Settings go in before Start, and times count in
 * milliseconds from it. The clock moves in 5 ms ticks, so a pair such as 2995 and 3000 pins a
 * change to one tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"

using namespace velmora;
using objecttest::SteppedObject;

namespace {

// The shown/hidden phases of a run: the times (ms after Start) at which
// Displayed changed, starting with its value at Start.
std::vector<uint32_t> Changes(SteppedObject& s, uint32_t until) {
  // Holds only the times of the flips, so a caller checks the first state itself. Stepping by one
  // 5 ms tick keeps a short phase from being skipped.
  std::vector<uint32_t> changes;
  bool shown = s.O.Snapshot().Displayed;
  while (s.Elapsed() < until) {
    s.RunTo(s.Elapsed() + 5);
    if (s.O.Snapshot().Displayed != shown) {
      shown = s.O.Snapshot().Displayed;
      changes.push_back(s.Elapsed());
    }
  }
  return changes;
}

}  // namespace

// A delay of 0 shows the object within Start itself, before any tick has run.
TEST(ObjectSchedule, FirstDisplayWaitsDisplaySec) {
  SteppedObject s;
  s.O.Settings.DisplaySec = 0;
  s.Start();
  EXPECT_TRUE(s.O.Snapshot().Displayed);

  SteppedObject w;
  w.O.Settings.DisplaySec = 3;
  w.Start();
  EXPECT_FALSE(w.O.Snapshot().Displayed);
  w.RunTo(2995);
  EXPECT_FALSE(w.O.Snapshot().Displayed);
  w.RunTo(3000);
  EXPECT_TRUE(w.O.Snapshot().Displayed);
}

TEST(ObjectSchedule, TimedDisplaysWithAndWithoutRedisplay) {
  struct Case {
    bool redisplay;
    std::vector<uint32_t> changes;
  };
  // Five seconds shown and two hidden give 5000, 7000, 12000, 14000 and 19000; the next change, at
  // 21000, lies past the 20 s run.
  for (const Case& c : {Case{true, {5000, 7000, 12000, 14000, 19000}}, Case{false, {5000}}}) {
    SteppedObject s;
    s.O.Settings.DisplayDurationType = 1;
    s.O.Settings.DisplayDurationSec = 5;
    s.O.Settings.Redisplay = c.redisplay;
    s.O.Settings.RedisplayDelay = 2;
    s.Start();
    ASSERT_TRUE(s.O.Snapshot().Displayed);
    EXPECT_EQ(Changes(s, 20000), c.changes) << c.redisplay;
    // A StartTick of -1 marks a schedule that is over, which happens only without Redisplay.
    EXPECT_EQ(s.O.Snapshot().StartTick == -1, !c.redisplay);
  }
}

TEST(ObjectSchedule, TheScheduleFollowsTheClockAcrossItsWrap) {
  SteppedObject s;
  s.Clock.SetTicks(0xFFFFFC00u);  // 1024 ms before the wrap
  s.O.Settings.DisplaySec = 2;
  s.Start();
  // 399 ticks make 1995 ms, one tick short of the 2 s delay. The clock wraps on the way, at 1024
  // ms, so the display falls due at tick value 976, numerically below the start value.
  for (int i = 0; i < 399; ++i) {
    s.Clock.Advance(5);
    s.O.LockedTick();
  }
  EXPECT_FALSE(s.O.Snapshot().Displayed);
  s.Clock.Advance(5);
  s.O.LockedTick();
  EXPECT_TRUE(s.O.Snapshot().Displayed);
}

TEST(ObjectSchedule, UntilOffScreenEndsOnlyForKindsThatLeave) {
  struct Case {
    uint8_t motion;
    bool ends;
  };
  // Duration type 2 ends a display once the object has left the scene. Of the motions tried only 3
  // gets there; the others must still be shown after 20 s.
  for (Case c : {Case{3, true}, Case{0, false}, Case{7, false}, Case{8, false}, Case{9, false}}) {
    SteppedObject s;
    s.O.PicWidth = 40;
    s.O.PicHeight = 40;
    s.O.Settings.Motion = c.motion;
    s.O.Settings.MotionSpeed = 100;  // a pixel every two ticks or so
    s.O.Settings.DisplayDurationType = 2;
    s.O.Settings.RestrictArea = false;
    s.O.Settings.OffScreenEdges = oeRight;
    s.O.Settings.InitialDir = 2;
    s.O.Settings.PosLeft = 700;
    s.O.Settings.Redisplay = false;
    s.Start();
    s.RunTo(20000);
    EXPECT_EQ(!s.O.Snapshot().Displayed, c.ends) << int(c.motion);
    if (c.ends) {
      // It left completely past the right edge moving right.
      EXPECT_GE(s.O.Snapshot().BounceX, s.O.Snapshot().Bounds.MaxX);
      // The bound lies 20 pixels, half the picture's width of 40, beyond 800.
      EXPECT_EQ(s.O.Snapshot().Bounds.MaxX, 800 + 20);
    }
  }
}

TEST(ObjectFades, FadeInValuesByOpacity) {
  struct Case {
    int opacity;
    uint32_t at;
    int alpha;
  };
  // Half of a 2 s fade gives 255 / 2 = 127.5, rounded to 128, and a quarter gives 63.75, rounded
  // to 64. The fade ends at the opacity's own alpha, so opacity 3 stops at 76.
  for (Case c : {Case{10, 1000, 128}, Case{5, 1000, 64}, Case{10, 500, 64}, Case{10, 2000, 255}, Case{3, 2000, 76}}) {
    SteppedObject s;
    s.O.Settings.Opacity = c.opacity;
    s.O.Settings.AppearEffect = 1;
    s.O.Settings.AppearEffectDur = 2;
    s.Start();
    // Ticks without moving the clock, so the fade is read at elapsed time 0.
    s.O.LockedTick();
    EXPECT_EQ(s.O.MasterAlpha(), 0) << "at the start of the display";
    s.RunTo(c.at);
    EXPECT_EQ(s.O.MasterAlpha(), c.alpha) << c.opacity << " at " << c.at;
  }
}

TEST(ObjectFades, FadeInRunsAgainAtEveryRedisplay) {
  SteppedObject s;
  s.O.Settings.DisplayDurationType = 1;
  s.O.Settings.DisplayDurationSec = 3;
  s.O.Settings.RedisplayDelay = 1;
  s.O.Settings.AppearEffect = 1;
  s.O.Settings.AppearEffectDur = 2;
  s.Start();
  // 3 s shown plus 1 s hidden. The fade counts from the start of the current display, so 5000 is
  // again its midpoint.
  s.RunTo(4000);  // the second display begins
  ASSERT_TRUE(s.O.Snapshot().Displayed);
  EXPECT_EQ(s.O.MasterAlpha(), 0);
  s.RunTo(5000);
  EXPECT_EQ(s.O.MasterAlpha(), 128);
}

TEST(ObjectFades, BothFadesOverlapAndTheFadeInDecides) {
  struct Case {
    uint32_t at;
    int alpha;
  };
  // A 3 s display, 2 s fade in, 2 s fade out.
  for (Case c : {Case{900, 115}, Case{1200, 153}, Case{2500, 64}, Case{2980, 3}}) {
    SteppedObject s;
    s.O.Settings.DisplayDurationType = 1;
    s.O.Settings.DisplayDurationSec = 3;
    s.O.Settings.AppearEffect = 1;
    s.O.Settings.AppearEffectDur = 2;
    s.O.Settings.DisappearEffect = 1;
    s.O.Settings.DisappearEffectDur = 2;
    s.O.Settings.Redisplay = false;
    s.Start();
    s.RunTo(c.at);
    EXPECT_EQ(s.O.MasterAlpha(), c.alpha) << c.at;
  }
}

TEST(ObjectFades, FadeOutEndsAtZeroAndOnlyForTimedDisplays) {
  // Only type 1 has an end known beforehand from which a fade-out can be counted back.
  for (uint8_t type : {0, 1, 2}) {
    SteppedObject s;
    s.O.Settings.DisplayDurationType = type;
    s.O.Settings.DisplayDurationSec = 3;
    s.O.Settings.DisappearEffect = 1;
    s.O.Settings.DisappearEffectDur = 2;
    s.O.Settings.Redisplay = false;
    s.Start();
    s.RunTo(2000);
    EXPECT_EQ(s.O.MasterAlpha(), type == 1 ? 128 : 255) << int(type);
    s.RunTo(3000);
    EXPECT_EQ(s.O.MasterAlpha(), type == 1 ? 0 : 255) << int(type);
  }
}

TEST(ObjectFades, RedisplayWithoutFadeInStartsAtTheOpacityValue) {
  SteppedObject s;
  s.O.Settings.Opacity = 8;
  s.O.Settings.DisplayDurationType = 1;
  s.O.Settings.DisplayDurationSec = 3;
  s.O.Settings.DisappearEffect = 1;
  s.O.Settings.DisappearEffectDur = 2;
  s.O.Settings.RedisplayDelay = 1;
  s.Start();
  // With 5 of 2000 ms left the alpha is almost 0. The next display must not inherit that value: it
  // starts at 4000 with opacity 8, 8 * 25.5 = 204.
  s.RunTo(2995);
  EXPECT_LT(s.O.MasterAlpha(), 5);
  s.RunTo(4005);
  ASSERT_TRUE(s.O.Snapshot().Displayed);
  EXPECT_EQ(s.O.MasterAlpha(), 204);
}

TEST(ObjectFades, DurationsOfZeroOrBelowJumpToTheEndValue) {
  for (int duration : {0, -3}) {
    SteppedObject in;
    in.O.Settings.AppearEffect = 1;
    in.O.Settings.AppearEffectDur = duration;
    in.Start();
    in.RunTo(5);
    EXPECT_EQ(in.O.MasterAlpha(), 255) << duration;

    SteppedObject out;
    out.O.Settings.DisplayDurationType = 1;
    out.O.Settings.DisplayDurationSec = 2;
    out.O.Settings.DisappearEffect = 1;
    out.O.Settings.DisappearEffectDur = duration;
    out.O.Settings.Redisplay = false;
    out.Start();
    // The last tick before the end is still at full alpha, so a fade-out without length takes
    // nothing from the display.
    out.RunTo(1995);
    EXPECT_EQ(out.O.MasterAlpha(), 255) << duration;
    out.RunTo(2000);
    EXPECT_EQ(out.O.MasterAlpha(), 0) << duration;
  }
}

TEST(ObjectFades, AppearEffectOtherThanOneIsNone) {
  SteppedObject s;
  s.O.Settings.AppearEffect = 2;
  s.Start();
  s.RunTo(500);
  EXPECT_EQ(s.O.MasterAlpha(), 255);
}

TEST(ObjectOpacity, OpacityToMasterAlphaTable) {
  // Each step is worth 25.5, and halves round to the even number: 25.5 becomes 26 but 76.5 becomes
  // 76. Values outside 0 to 10 are clamped.
  const int expected[] = {0, 26, 51, 76, 102, 128, 153, 178, 204, 230, 255};
  TAnimObject o;
  for (int opacity = 0; opacity <= 10; ++opacity) {
    o.Settings.Opacity = opacity;
    EXPECT_EQ(o.OpacityAlpha(), expected[opacity]) << opacity;
  }
  o.Settings.Opacity = 12;
  EXPECT_EQ(o.OpacityAlpha(), 255);
  o.Settings.Opacity = -1;
  EXPECT_EQ(o.OpacityAlpha(), 0);
}

// A display that ended some 68 years before it began: the fade-out
// percentage is far beyond any integer, the alpha is simply 0.
TEST(ObjectFades, FadeOutOfADisplayEndedLongAgoIsZero) {
  SteppedObject s;
  // About -2.1e12 once in milliseconds, which does not fit 32 bits.
  s.O.Settings.DisplaySec = INT32_MIN;
  s.O.Settings.DisplayDurationType = 1;
  s.O.Settings.DisplayDurationSec = 0;
  s.O.Settings.DisappearEffect = 1;
  s.O.Settings.DisappearEffectDur = 1;
  // Clamped like any opacity above 10, so it cannot lift the faded alpha above 0.
  s.O.Settings.Opacity = INT32_MAX;
  s.O.Settings.Redisplay = false;
  s.Start();
  s.RunTo(5);
  EXPECT_FALSE(s.O.Snapshot().Displayed);
  EXPECT_EQ(s.O.MasterAlpha(), 0);
}
