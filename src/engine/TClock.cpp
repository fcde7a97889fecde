/*
 * Paints an analog clock face over a copy of the frame area it covers. SetSize fixes the bitmap
 * and works out the tick ends once, so a frame only has to read the time and blend lines. For each
 * frame the caller takes a corner from Position, passes it to GrabBackground, calls Render and
 * copies the returned bitmap back. The grab must come before every Render: the strokes are
 * translucent and would otherwise pile up on those of the last frame.
 */
#include "engine/TClock.h"

#include <algorithm>
#include <cmath>

#include "platform/Numerics.h"

namespace velmora::engine {

namespace {

constexpr int kMargin = 10;
constexpr TColor32 kHubPen = 0xFF707070;
constexpr TColor32 kShadow100 = 0x64000000;  // black at alpha 100
constexpr TColor32 kShadow80 = 0x50000000;   // black at alpha 80

}  // namespace

TClock::TClock(const velmora::TClock& timeSource) : FTimeSource(timeSource) { SetSize(100, 100); }

// Sine drives X and cosine is subtracted from Y because rows grow downwards, so 0 degrees points
// up and angles run clockwise. Around (50, 50) with rho 40, 90 degrees gives (90, 50).
TClock::TPoint TClock::PointAt(int cx, int cy, long double degrees, long double rho) {
  const long double a = degrees * Pi / 180.0L;
  return TPoint{static_cast<int32_t>(Round(std::sin(a) * rho) + cx),
                static_cast<int32_t>(cy - Round(std::cos(a) * rho))};
}

void TClock::SetSize(int w, int h) {
  FBitmap.SetSize(w, h);
  FW = w;
  FH = h;
  // The radius follows the height alone and must match Radius(). A 100 x 100 clock has r = 40,
  // short marks starting at 38 and long ones at 34.
  const int cx = w / 2, cy = h / 2, r = cy - 10;
  const long double shortInner = Round(19 * r / 20.0L);
  const long double longInner = Round(r * 8.5L / 10);
  for (int i = 1; i <= 60; ++i) {
    FOuterPoints[static_cast<size_t>(i - 1)] = PointAt(cx, cy, 6 * i, r);
    FInnerPoints[static_cast<size_t>(i - 1)] = PointAt(cx, cy, 6 * i, i % 5 == 0 ? longInner : shortInner);
  }
}

TClock::TPoint TClock::Position(int areaW, int areaH) const {
  // An area smaller than clock plus margin makes these negative; GrabBackground copes with such a
  // corner.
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
  // 13:05 reads as hour 1, which HourAngle turns into 32.5 degrees.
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
  // The clamp keeps Alpha within its byte; 180 with white gives 0xB4FFFFFF.
  return (static_cast<TColor32>(std::clamp(Alpha, 0, 255)) << 24) | (Colour & 0x00FFFFFF);
}

void TClock::GrabBackground(const TBitmap32& target, int x, int y) {
  const TRect source{x, y, x + FBitmap.Width(), y + FBitmap.Height()};
  // Parts outside the target are not copied; they start black rather than
  // keeping the last frame's drawing.
  if (source.Left < 0 || source.Top < 0 || source.Right > target.Width() || source.Bottom > target.Height())
    FBitmap.Fill(0xFF000000);
  target.CopyRectTo(FBitmap, 0, 0, source);
}

const TBitmap32& TClock::Render() {
  if (Drawable()) {
    DrawDial();
    DrawHands();
  }
  return FBitmap;
}

// Each shadow lies one pixel right and down and goes first, so the mark covers it. Every fifth
// mark is thick.
void TClock::DrawDial() {
  const TColor32 colour = DrawingColour();
  for (int i = 1; i <= 60; ++i) {
    const TPoint o = OuterPoint(i), in = InnerPoint(i);
    if (i % 5 != 0) {
      ThinLine({o.X + 1, o.Y + 1}, {in.X + 1, in.Y + 1}, kShadow100);
      ThinLine(o, in, colour);
    } else {
      ThickLine(o.X + 1, o.Y + 1, in.X + 1, in.Y + 1, kShadow100, 1);
      ThickLine(o.X, o.Y, in.X, in.Y, colour, 1);
    }
  }
}

void TClock::DrawHands() {
  // One reading serves all three hands, so they cannot disagree when a second passes.
  const THandPoints hands = HandPoints(ReadTime());
  const TColor32 colour = DrawingColour();
  const int cx = FBitmap.Width() / 2, cy = FBitmap.Height() / 2;
  const TPoint m = hands.Minute, h = hands.Hour, s = hands.Second;
  ThickLine(cx + 1, cy + 1, m.X + 1, m.Y + 1, kShadow80, 1);
  ThickLine(cx, cy, m.X, m.Y, colour, 1);
  ThickLine(cx + 1, cy + 1, h.X + 1, h.Y + 1, kShadow100, 1);
  ThickLine(cx, cy, h.X, h.Y, colour, 1);
  ThinLine({cx + 1, cy + 1}, {s.X + 1, s.Y + 1}, kShadow80);
  ThinLine({cx, cy}, s, colour);
  Hub(cx, cy);
}

// Two quadrilaterals are needed because each flattens in one direction: on a horizontal line the
// sideways one has no area, on a vertical line the other.
void TClock::ThickLine(int x1, int y1, int x2, int y2, TColor32 colour, int w) {
  // Widened sideways, then up and down; where both cover a pixel it is blended twice.
  FPolygon.Clear();
  FPolygon.Add(x1 - w, y1);
  FPolygon.Add(x1 + w, y1);
  FPolygon.Add(x2 + w, y2);
  FPolygon.Add(x2 - w, y2);
  FPolygon.Draw(FBitmap, colour);
  FPolygon.Clear();
  FPolygon.Add(x1, y1 + w);
  FPolygon.Add(x1, y1 - w);
  FPolygon.Add(x2, y2 - w);
  FPolygon.Add(x2, y2 + w);
  FPolygon.Draw(FBitmap, colour);
}

void TClock::ThinLine(TPoint from, TPoint to, TColor32 colour) {
  FBitmap.LineTS(from.X, from.Y, to.X, to.Y, colour, false);
}

void TClock::Hub(int cx, int cy) {
  // The one opaque element: grey outline, filled in the colour.
  FBitmap.Ellipse(cx - 4, cy - 4, cx + 4, cy + 4, kHubPen, 0xFF000000 | Colour);
}

}  // namespace velmora::engine
