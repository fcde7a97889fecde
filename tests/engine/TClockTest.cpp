#include <gtest/gtest.h>

#include "engine/TClock.h"

using namespace velmora;
using Point = engine::TClock::TPoint;

namespace {

struct ClockFixture {
  explicit ClockFixture(int side = 160) : Clock(Time) { Clock.SetSize(side, side); }
  void SetTime(int h, int m, int s) { Time.SetTimeOfDay(TTimeOfDay{h, m, s, 0}); }
  TManualClock Time;
  engine::TClock Clock;
};

}  // namespace

TEST(TClock, StartsAtAHundredPixelsSquare) {
  TManualClock time;
  engine::TClock clock(time);
  EXPECT_EQ(clock.Width(), 100);
  EXPECT_EQ(clock.Bitmap().Width(), 100);
  EXPECT_EQ(clock.Bitmap().Height(), 100);
  EXPECT_EQ(clock.Radius(), 40);
}

TEST(TClock, TickMarksOfAClockForA1280PictureRunFrom60And66To70) {
  ClockFixture f(160);
  EXPECT_EQ(f.Clock.Radius(), 70);
  // Hour marks: twelve, three, six, nine run over the outer 15 % (60 to 70).
  EXPECT_EQ(f.Clock.OuterPoint(60), (Point{80, 10}));
  EXPECT_EQ(f.Clock.InnerPoint(60), (Point{80, 20}));
  EXPECT_EQ(f.Clock.OuterPoint(15), (Point{150, 80}));
  EXPECT_EQ(f.Clock.InnerPoint(15), (Point{140, 80}));
  EXPECT_EQ(f.Clock.OuterPoint(30), (Point{80, 150}));
  EXPECT_EQ(f.Clock.InnerPoint(30), (Point{80, 140}));
  EXPECT_EQ(f.Clock.InnerPoint(45), (Point{20, 80}));
  // One o'clock at 30 degrees: sin 30 x 60 = 30, cos 30 x 60 = 51.96.
  EXPECT_EQ(f.Clock.OuterPoint(5), (Point{115, 19}));
  EXPECT_EQ(f.Clock.InnerPoint(5), (Point{110, 28}));
  // Minute marks over the outer 5 % (Round(66.5) = 66 to 70), e.g. at 6 and 354 degrees.
  EXPECT_EQ(f.Clock.OuterPoint(1), (Point{87, 10}));
  EXPECT_EQ(f.Clock.InnerPoint(1), (Point{87, 14}));
  EXPECT_EQ(f.Clock.InnerPoint(59), (Point{73, 14}));
  EXPECT_EQ(f.Clock.InnerPoint(14), (Point{146, 73}));  // 84 degrees: 65.64, 6.90
}

TEST(TClock, HandsAre64And40Long) {
  ClockFixture f(160);
  auto hands = f.Clock.HandPoints({3, 0, 45});
  EXPECT_EQ(hands.Hour, (Point{120, 80}));
  EXPECT_EQ(hands.Minute, (Point{80, 16}));
  EXPECT_EQ(hands.Second, (Point{16, 80}));
}

TEST(TClock, PositionSitsTenPixelsInsideTheChosenCorner) {
  ClockFixture f(160);
  struct Case { uint8_t pos; Point at; };
  for (Case c : {Case{0, {10, 10}}, {1, {1110, 10}}, {2, {10, 630}}, {3, {1110, 630}}, {4, {1110, 630}},
                 {255, {1110, 630}}}) {
    f.Clock.ClockPos = c.pos;
    EXPECT_EQ(f.Clock.Position(1280, 800), c.at) << int(c.pos);
  }
}

TEST(TClock, ReadsTheHourOfTheTwelveHourClock) {
  ClockFixture f(160);
  struct Case { int h, m, s, hour; };
  for (Case c : {Case{12, 30, 0, 12}, {0, 0, 0, 12}, {0, 59, 59, 12}, {1, 5, 9, 1}, {11, 0, 0, 11},
                 {13, 5, 9, 1}, {23, 59, 59, 11}}) {
    f.SetTime(c.h, c.m, c.s);
    auto t = f.Clock.ReadTime();
    EXPECT_EQ(t.Hour, c.hour) << c.h;
    EXPECT_EQ(t.Minute, c.m);
    EXPECT_EQ(t.Second, c.s);
  }
}

TEST(TClock, AtHalfPastTwelveTheHourHandPointsHalfwayToOne) {
  ClockFixture f(160);
  f.SetTime(12, 30, 0);
  auto t = f.Clock.ReadTime();
  EXPECT_EQ(engine::TClock::HourAngle(t), 375.0L);
  auto hands = f.Clock.HandPoints(t);
  EXPECT_EQ(hands.Hour, (Point{90, 41}));  // 15 degrees at radius 40
  EXPECT_EQ(hands.Minute, (Point{80, 144}));
}
