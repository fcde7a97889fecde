#include "engine/TClock.h"

#include <algorithm>
#include <cmath>

#include "platform/Numerics.h"

namespace velmora::engine {

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr int kMargin = 10;
constexpr TColor32 kHubPen = 0xFF707070;

}  // namespace

TClock::TClock(const velmora::TClock& timeSource) : FTimeSource(timeSource) { SetSize(100, 100); }

TClock::TPoint TClock::PointAt(int cx, int cy, long double degrees, long double rho) {
  const long double a = degrees * kPi / 180.0L;
  return TPoint{static_cast<int32_t>(Round(std::sin(a) * rho) + cx),
                static_cast<int32_t>(cy - Round(std::cos(a) * rho))};
}

void TClock::SetSize(int w, int h) {
  FBitmap.SetSize(w, h);
  FW = w;
  FH = h;
  const int cx = w / 2, cy = h / 2, r = cy - 10;
  const long double shortInner = Round(19 * r / 20.0L);
  const long double longInner = Round(r * 8.5L / 10);
  for (int i = 1; i <= 60; ++i) {
    FOuterPoints[static_cast<size_t>(i - 1)] = PointAt(cx, cy, 6 * i, r);
    FInnerPoints[static_cast<size_t>(i - 1)] = PointAt(cx, cy, 6 * i, i % 5 == 0 ? longInner : shortInner);
  }
}

TClock::TPoint TClock::Position(int areaW, int areaH) const {
  const int right = areaW - FW - kMargin, bottom = areaH - FH - kMargin;
  switch (std::min<int>(ClockPos, 3)) {
    case 0: return {kMargin, kMargin};
    case 1: return {right, kMargin};
    case 2: return {kMargin, bottom};
    default: return {right, bottom};
  }
}

TClock::THandTime TClock::ReadTime() const {
  const TTimeOfDay now = FTimeSource.LocalTime();
  // The 12-hour clock: 0 and 12 both read 12.
  const int hour = now.Hour % 12;
  return THandTime{hour == 0 ? 12 : hour, now.Minute, now.Second};
}

TClock::THandPoints TClock::HandPoints(const THandTime& t) const {
  const int cx = FBitmap.Width() / 2, cy = FBitmap.Height() / 2;
  const long double longRadius = Round(cy * 8 / 10.0L);
  const long double shortRadius = Round(cy * 5 / 10.0L);
  return THandPoints{PointAt(cx, cy, HourAngle(t), shortRadius), PointAt(cx, cy, MinuteAngle(t), longRadius),
                     PointAt(cx, cy, SecondAngle(t), longRadius)};
}

TColor32 TClock::DrawingColour() const {
  return (static_cast<TColor32>(std::clamp(Alpha, 0, 255)) << 24) | (Colour & 0x00FFFFFF);
}

void TClock::GrabBackground(const TBitmap32& target, int x, int y) {
  (void)target;
  (void)x;
  (void)y;
}

const TBitmap32& TClock::Render() {
  if (Drawable()) {
    DrawDial();
    DrawHands();
  }
  return FBitmap;
}

void TClock::DrawDial() {}

void TClock::DrawHands() {}

void TClock::ThickLine(int x1, int y1, int x2, int y2, TColor32 colour, int w) {
  (void)x1;
  (void)y1;
  (void)x2;
  (void)y2;
  (void)colour;
  (void)w;
}

void TClock::ThinLine(TPoint from, TPoint to, TColor32 colour) {
  (void)from;
  (void)to;
  (void)colour;
}

void TClock::Hub(int cx, int cy) {
  (void)cx;
  (void)cy;
  (void)kHubPen;
}

}  // namespace velmora::engine
