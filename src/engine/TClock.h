#pragma once
// The analog clock overlay: 60 tick marks and three hands, no digits, drawn
// semi-transparently in one corner of the frame. Each frame the clock copies
// the piece of the frame it covers, draws over that copy and is copied back.
//
// This is the engine's clock face; the time source it reads is the platform
// clock (velmora::TClock in platform/TClock.h), hence its own namespace.
#include <array>
#include <cstdint>

#include "platform/Polygon32.h"
#include "platform/TBitmap32.h"
#include "platform/TClock.h"

namespace velmora::engine {

class TClock {
public:
  struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
  };

  // The local time is read from timeSource, which must outlive the clock.
  explicit TClock(const velmora::TClock& timeSource);

  uint8_t ClockPos = 1;          // 0 top left, 1 top right, 2 bottom left, 3 (and above) bottom right
  TColor32 Colour = 0x00FFFFFF;  // marks and hands, without alpha
  int32_t Alpha = 180;           // alpha of marks and hands

  // Sizes the bitmap and computes the tick points.
  void SetSize(int w, int h);
  int Width() const { return FW; }
  int Height() const { return FH; }
  // The dial's radius; a clock whose radius is 0 or less is not drawn.
  int Radius() const { return FH / 2 - 10; }
  bool Drawable() const { return Radius() > 0; }

  // Top-left corner of the clock inside an area of the given size, 10 pixels from its edges.
  TPoint Position(int areaW, int areaH) const;
  // Copies the rectangle (x, y, W, H) of target into Bitmap at (0, 0).
  void GrabBackground(const TBitmap32& target, int x, int y);
  // Draws dial and hands over the grabbed background; returns Bitmap.
  const TBitmap32& Render();
  void DrawDial();
  void DrawHands();
  // An anti-aliased line of half-width w: two quadrilaterals, each blended on its own.
  void ThickLine(int x1, int y1, int x2, int y2, TColor32 colour, int w);

  TBitmap32& Bitmap() { return FBitmap; }
  const TBitmap32& Bitmap() const { return FBitmap; }
  // Outer and inner ends of tick mark i, 1..60.
  TPoint OuterPoint(int i) const { return FOuterPoints[static_cast<size_t>(i - 1)]; }
  TPoint InnerPoint(int i) const { return FInnerPoints[static_cast<size_t>(i - 1)]; }

  // The point at angle degrees clockwise from twelve and radius rho around (cx, cy).
  static TPoint PointAt(int cx, int cy, long double degrees, long double rho);

  // The time as the hands read it: hour 1..12 of the 12-hour clock, minute, second.
  struct THandTime {
    int Hour = 12;
    int Minute = 0;
    int Second = 0;
  };
  THandTime ReadTime() const;
  // Angles in degrees of the three hands for a reading.
  static long double HourAngle(const THandTime& t) { return 30.0L * t.Hour + t.Minute / 2.0L; }
  static long double MinuteAngle(const THandTime& t) { return 6.0L * t.Minute; }
  static long double SecondAngle(const THandTime& t) { return 6.0L * t.Second; }
  // Outer ends of the hands: minute and second on the long radius, hour on the short one.
  struct THandPoints {
    TPoint Hour, Minute, Second;
  };
  THandPoints HandPoints(const THandTime& t) const;

private:
  TColor32 DrawingColour() const;
  void ThinLine(TPoint from, TPoint to, TColor32 colour);
  void Hub(int cx, int cy);

  const velmora::TClock& FTimeSource;
  TBitmap32 FBitmap;
  int FW = 0;
  int FH = 0;
  std::array<TPoint, 60> FOuterPoints{};
  std::array<TPoint, 60> FInnerPoints{};
  TPolygon32 FPolygon;  // reused by every ThickLine
};

}  // namespace velmora::engine
