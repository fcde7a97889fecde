#include "engine/TRain.h"

#include <algorithm>

#include "platform/Numerics.h"
#include "project/CommonConst.h"

namespace velmora {

namespace {

// The fall speed percentage; an index outside the table takes its nearest end.
int32_t SpeedEntry(int32_t index) {
  return SpeedTable[static_cast<size_t>(std::clamp<int32_t>(index, 0, SpeedTable.size() - 1))];
}

}  // namespace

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
  const double slope = DegCos(Angle);
  for (const TDrop& drop : FDrops) DrawDrop(drop, slope);
}

void TRain::DrawDrop(const TDrop& drop, double slope) {
  (void)drop;
  (void)slope;
}

}  // namespace velmora
