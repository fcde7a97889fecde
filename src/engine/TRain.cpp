#include "engine/TRain.h"

#include <algorithm>

#include "platform/Numerics.h"
#include "project/CommonConst.h"

namespace velmora {

void TRain::SetCount(int32_t n) { FCount = std::clamp(n, 0, MaxCount); }

void TRain::Reset() {
  const int w = BitmapWidth(), h = BitmapHeight();
  FDrops.assign(static_cast<size_t>(FCount), TDrop{});
  for (TDrop& drop : FDrops) {
    drop.X = FRandom.Random(w);
    drop.Y = FRandom.Random(h);
    drop.Depth = FRandom.Random(3) + 2;
    drop.LengthFactor = FRandom.Random(4) + 1;
  }
}

void TRain::Reset(TBitmap32& target, int32_t count) {
  Bitmap = &target;
  SetCount(count);
  Reset();
}

void TRain::Advance(const TWeatherParam& weather, int32_t elapsed, int32_t speedPercent) {
  Elapsed = elapsed;
  SpeedPercent = speedPercent;
  SpeedIndex = weather.SpeedIndex;
  StreakLength = weather.DropLength;
  Opacity = weather.Opacity;
  Angle = 180 - weather.SizeOrAngle;
  Move();
}

void TRain::Step() {
  Move();
  Draw();
}

void TRain::Move() {
  const int w = BitmapWidth(), h = BitmapHeight();
  // Pixels of fall per unit of depth: 1 for a 50 ms frame at normal speed.
  const long double s = Elapsed / 50.0L * SpeedEntry(SpeedIndex) / 100.0L * SpeedPercent / 100.0L;
  const long double slope = DegCos(Angle);
  for (TDrop& drop : FDrops) {
    const double y0 = drop.Y;
    drop.Y = static_cast<double>(drop.Y + drop.Depth * s * 3);
    drop.X = static_cast<double>(drop.X + slope * (drop.Y - y0));
    // Out on the left: in again on the right; out on the right (also a drop
    // just put there more than 20 pixels out): in again on the left.
    if (drop.X < -20) drop.X = w + FRandom.Random(100);
    if (drop.X > w + 20) drop.X = -FRandom.Random(100);
    if (drop.Y > h) drop.Y = -FRandom.Random(100);
  }
}

void TRain::Draw() {
  if (!Bitmap || Bitmap->Empty()) return;
  // Colours of tail and head by depth: grey 218, 227 or 255; alphas scaled by the opacity.
  const int32_t opacity = std::clamp(Opacity, 0, 10);
  for (int32_t d = MinDepth; d <= MaxDepth; ++d) {
    const auto grey = static_cast<uint8_t>(55 / (5 - d) + 200);
    const auto tail = static_cast<uint8_t>(Round((150 - 20 * (5 - d)) * opacity * 10 / 100.0L));
    const auto head = static_cast<uint8_t>(Round((255 - 20 * (5 - d)) * opacity * 10 / 100.0L));
    FTailColour[d - MinDepth] = Color32(grey, grey, grey, tail);
    FHeadColour[d - MinDepth] = Color32(grey, grey, grey, head);
  }
  const double slope = DegCos(Angle);
  // Bounded so that every streak end stays well inside int; any length near the
  // bound already runs far past every picture.
  const long double lengthScale = std::clamp(StreakLength, -100'000'000, 100'000'000) / 10.0L;
  for (const TDrop& drop : FDrops) DrawDrop(drop, slope, lengthScale);
}

void TRain::DrawDrop(const TDrop& drop, double slope, long double lengthScale) {
  const int32_t d = std::clamp(drop.Depth, MinDepth, MaxDepth);
  const auto x0 = static_cast<int>(Round(drop.X));
  const auto y0 = static_cast<int>(Round(drop.Y));
  // The streak runs down from its top end, slanted like the motion.
  const auto y1 = static_cast<int>(Round(d * drop.LengthFactor * lengthScale + y0));
  const auto x1 = static_cast<int>(Round(slope * (y1 - y0) + x0));
  // The faint tail takes the first three quarters, the bright head the rest.
  const auto xm = static_cast<int>(Round(x0 + (x1 - x0) * 6 / 8.0L));
  const auto ym = static_cast<int>(Round(y0 + (y1 - y0) * 6 / 8.0L));
  Bitmap->LineTS(x0, y0, xm, ym, FTailColour[d - MinDepth], false);
  Bitmap->LineTS(xm, ym, x1, y1, FHeadColour[d - MinDepth], false);
}

}  // namespace velmora
