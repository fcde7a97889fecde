/*
 * Checks an analogue clock in two stages: first its geometry, as whole-pixel points for marks,
 * hands and corner placement, then the pixels it leaves on a bitmap. Time comes from a manually
 * set source, so a test sets it before it reads the time or draws. Drawing follows one order: size
 * the clock, grab the covered part of a frame into the clock's own bitmap, render over that, then
 * read pixels in the clock's coordinates.
 */
#include <gtest/gtest.h>

#include "engine/TClock.h"
#include "platform/Blend.h"

using namespace velmora;
using Point = engine::TClock::TPoint;

namespace {

struct ClockFixture {
  explicit ClockFixture(int side = 160) : Clock(Time) { Clock.SetSize(side, side); }
  void SetTime(int h, int m, int s) { Time.SetTimeOfDay(TTimeOfDay{h, m, s, 0}); }
  // Must stay declared before Clock: members are built in this order, and Clock is constructed
  // from Time and still reads it after later SetTime calls.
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
  // Half the side less a margin of ten: 100 / 2 - 10 = 40.
  EXPECT_EQ(clock.Radius(), 40);
}

TEST(TClock, TickMarksOfAClockForA1280PictureRunFrom60And66To70) {
  ClockFixture f(160);
  EXPECT_EQ(f.Clock.Radius(), 70);
  // Hour marks: twelve, three, six, nine run over the outer 15 % (60 to 70).
  EXPECT_EQ(f.Clock.OuterPoint(60), (Point{80, 10}));
  // 85 % of 70 is 59.5, which rounds to 60, so the mark starts at 80 - 60 = 20.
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
  // The hour hand is at 90 degrees with length 40, 80 + 40 = 120. The second hand is at 45 x 6 =
  // 270 degrees and shares the minute hand's length, 80 - 64 = 16.
  auto hands = f.Clock.HandPoints({3, 0, 45});
  EXPECT_EQ(hands.Hour, (Point{120, 80}));
  EXPECT_EQ(hands.Minute, (Point{80, 16}));
  EXPECT_EQ(hands.Second, (Point{16, 80}));
}

TEST(TClock, PositionSitsTenPixelsInsideTheChosenCorner) {
  ClockFixture f(160);
  struct Case { uint8_t pos; Point at; };
  // Right and bottom places subtract the clock and the margin: 1280 - 160 - 10 = 1110 and 800 -
  // 160 - 10 = 630. Values above 3 fall back to the bottom right corner.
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
  // 12 x 30 + 30 / 2 = 375: the angle is not reduced below 360, which sine and cosine do not mind.
  EXPECT_EQ(engine::TClock::HourAngle(t), 375.0L);
  auto hands = f.Clock.HandPoints(t);
  EXPECT_EQ(hands.Hour, (Point{90, 41}));  // 15 degrees at radius 40
  EXPECT_EQ(hands.Minute, (Point{80, 144}));
}

// ---- Drawing -----------------------------------------------------------------

namespace {

constexpr TColor32 kBlack = 0xFF000000;
constexpr TColor32 kGrey = 0xFF808080;

// A 160 x 160 clock rendered over a plain background at a fixed time.
struct RenderedClock {
  // The grab has to come before Render, which draws on top of it. The square from (100, 50) to
  // (260, 210) lies wholly inside the frame, so no pixel is filled in as outside.
  RenderedClock(int h, int m, int s, TColor32 background = kBlack) : f(160) {
    f.SetTime(h, m, s);
    TBitmap32 frame(400, 300);
    frame.Fill(background);
    f.Clock.GrabBackground(frame, 100, 50);
    f.Clock.Render();
  }
  TColor32 At(int x, int y) const { return f.Clock.Bitmap().Pixel(x, y); }
  ClockFixture f;
};

}  // namespace

TEST(TClockDrawing, TheSecondHandIsAThinLineWithoutItsLastPixel) {
  RenderedClock c(3, 0, 7);  // 42 degrees: the hand ends at (123, 32), clear of every mark
  EXPECT_EQ(c.f.Clock.HandPoints(c.f.Clock.ReadTime()).Second, (Point{123, 32}));
  // The line runs from the centre (80, 80), so this is its last drawn pixel; the end point itself
  // stays background.
  EXPECT_EQ(c.At(122, 33), BlendOver(0xB4FFFFFF, kBlack));  // white at alpha 180
  EXPECT_EQ(c.At(123, 32), kBlack);
  EXPECT_EQ(c.At(124, 31), kBlack);
}

TEST(TClockDrawing, MinuteMarksAreThinLinesOverAShadowOffsetByOnePixel) {
  // On grey both the white mark and the black shadow show; on black the shadow would vanish. Hands
  // at three, twelve and six keep clear of mark 1.
  RenderedClock c(3, 0, 30, kGrey);
  // Mark 1 runs from (87, 10) to (87, 14); its shadow from (88, 11) to (88, 15).
  const TColor32 mark = BlendOver(0xB4FFFFFF, kGrey), shadow = BlendOver(0x64000000, kGrey);
  for (int y = 10; y <= 13; ++y) EXPECT_EQ(c.At(87, y), mark) << y;
  for (int y = 11; y <= 14; ++y) EXPECT_EQ(c.At(88, y), shadow) << y;
  EXPECT_EQ(c.At(87, 14), kGrey);
  EXPECT_EQ(c.At(88, 15), kGrey);
  EXPECT_EQ(c.At(87, 9), kGrey);
}

TEST(TClockDrawing, HourMarksAreTwoPixelBarsOverTheirShadow) {
  RenderedClock c(6, 0, 30);  // hands at six and twelve, clear of the three o'clock mark
  // From (150, 80) to (140, 80): widened up and down to rows 79 and 80 over columns
  // 140..149; the shadow covers rows 80 and 81 over columns 141..150.
  const TColor32 mark = BlendOver(0xB4FFFFFF, kBlack);
  for (int x = 141; x <= 149; ++x) {
    EXPECT_EQ(c.At(x, 79), mark) << x;
    EXPECT_EQ(c.At(x, 80), mark) << x;  // over black the shadow leaves black
    EXPECT_EQ(c.At(x, 78), kBlack) << x;
  }
  EXPECT_EQ(c.At(151, 80), kBlack);
  EXPECT_EQ(c.At(139, 79), kBlack);
}

TEST(TClockDrawing, TheHubIsOpaqueAndOutlinedInGrey) {
  RenderedClock c(12, 30, 0);
  // All three hands pass through the centre, so the exact opaque colours show that the hub covers
  // them.
  EXPECT_EQ(c.At(80, 80), 0xFFFFFFFF);
  EXPECT_EQ(c.At(79, 79), 0xFFFFFFFF);
  EXPECT_EQ(c.At(76, 80), 0xFF707070);
  EXPECT_EQ(c.At(83, 79), 0xFF707070);
}

TEST(TClockDrawing, EachRenderStartsFromTheGrabbedBackground) {
  ClockFixture f(160);
  TBitmap32 frame(300, 200);
  frame.Fill(kGrey);
  f.SetTime(10, 10, 10);
  f.Clock.GrabBackground(frame, 20, 30);
  TBitmap32 first;
  // Kept as a copy, because the later renders draw into the clock's own bitmap.
  first.Assign(f.Clock.Render());
  // A different time in between would leave its hands behind if the next grab did not replace the
  // whole bitmap.
  f.SetTime(4, 40, 40);
  f.Clock.GrabBackground(frame, 20, 30);
  f.Clock.Render();
  f.SetTime(10, 10, 10);
  f.Clock.GrabBackground(frame, 20, 30);
  const TBitmap32& again = f.Clock.Render();
  ASSERT_EQ(again.Width(), 160);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_EQ(again.Pixel(x, y), first.Pixel(x, y)) << x << "," << y;
}

TEST(TClockDrawing, GrabBackgroundCopiesTheCoveredRectangle) {
  ClockFixture f(30);
  TBitmap32 frame(100, 80);
  // With x below 256, y << 8 | x gives every pixel its own colour, so a grab shifted by one pixel
  // is noticed.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) frame.SetPixel(x, y, 0xFF000000u | TColor32(y << 8 | x));
  f.Clock.GrabBackground(frame, 60, 40);
  EXPECT_EQ(f.Clock.Bitmap().Pixel(0, 0), frame.Pixel(60, 40));
  EXPECT_EQ(f.Clock.Bitmap().Pixel(29, 29), frame.Pixel(89, 69));
  // Partly outside: the rest is black.
  f.Clock.GrabBackground(frame, 80, 70);
  // From (80, 70) only 20 columns and 10 rows of the frame remain, so (19, 9) is its last pixel.
  // The earlier grab had put frame colours beyond it, so black there means they were overwritten.
  EXPECT_EQ(f.Clock.Bitmap().Pixel(19, 9), frame.Pixel(99, 79));
  EXPECT_EQ(f.Clock.Bitmap().Pixel(20, 9), kBlack);
  EXPECT_EQ(f.Clock.Bitmap().Pixel(0, 10), kBlack);
}

TEST(TClockDrawing, AClockWithoutRadiusIsNotDrawn) {
  // Half of 21 rounds down to 10, and the margin leaves no radius. Render must then return the
  // grabbed background unchanged; side 0 has no pixels to compare.
  for (int side : {21, 20, 1, 0}) {
    ClockFixture f(side);
    EXPECT_FALSE(f.Clock.Drawable()) << side;
    TBitmap32 frame(50, 50);
    frame.Fill(kGrey);
    f.Clock.GrabBackground(frame, 0, 0);
    const TBitmap32& out = f.Clock.Render();
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) ASSERT_EQ(out.Pixel(x, y), kGrey) << side;
  }
  // The first size with a radius: 22 / 2 - 10 = 1.
  ClockFixture smallest(22);
  EXPECT_TRUE(smallest.Clock.Drawable());
  EXPECT_EQ(smallest.Clock.Radius(), 1);
}
