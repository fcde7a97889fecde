#include "engine/TSnow.h"

#include <algorithm>
#include <cmath>

#include "platform/Numerics.h"
#include "project/CommonConst.h"

namespace velmora {

namespace {

// The fall speed percentage; an index outside the table takes its nearest end.
int32_t SpeedEntry(int32_t index) {
  return SpeedTable[static_cast<size_t>(std::clamp<int32_t>(index, 0, SpeedTable.size() - 1))];
}

}  // namespace

void TSnow::SetCount(int32_t n) { FCount = std::clamp(n, 0, MaxCount); }

void TSnow::Reset() {
  const int w = BitmapWidth(), h = BitmapHeight();
  FFlakes.assign(static_cast<size_t>(FCount), TFlake{});
  for (TFlake& flake : FFlakes) {
    flake.X = FRandom.Random(w);
    flake.Y = FRandom.Random(h);
    flake.Drift = 1 - FRandom.Random(3);
    flake.Size = MaxSize - FRandom.Random(3);
  }
}

void TSnow::Step() {
  Move();
  Draw();
}

void TSnow::Move() {
  const int w = BitmapWidth(), h = BitmapHeight();
  // Pixels of fall per unit of size: 1 for a 70 ms frame at normal speed.
  const long double s = Elapsed / 70.0L * SpeedEntry(SpeedIndex) / 100.0L * SpeedPercent / 100.0L;
  for (TFlake& flake : FFlakes) {
    flake.Y = static_cast<double>(flake.Y + flake.Size * s);
    flake.X = static_cast<double>(flake.X + flake.Drift * s);
    if (FRandom.Random(20) == 0) flake.Size += FRandom.Random(3) - 1;
    // Out on the left: in again on the right; out on the right (also a flake
    // just put there past the edge): in again on the left.
    if (flake.X < 0) flake.X = w + FRandom.Random(50);
    if (flake.X > w) flake.X = -FRandom.Random(50);
    if (flake.Size < MaxSize - 2) flake.Size = MaxSize - 2;
    if (flake.Size > MaxSize) flake.Size = MaxSize;
    if (flake.Y > h - 1) flake.Y = -FRandom.Random(100);
  }
}

void TSnow::Draw() {
  if (!Bitmap || Bitmap->Empty()) return;
  for (const TFlake& flake : FFlakes)
    DrawFlake(static_cast<int>(Round(flake.X)), static_cast<int>(Round(flake.Y)), flake.Size);
}

void TSnow::DrawFlake(int x, int y, int32_t size) {
  (void)x;
  (void)y;
  (void)size;
}

void TSnow::FillDisc(int x, int y, int r, TColor32 colour) {
  (void)x;
  (void)y;
  (void)r;
  (void)colour;
}

void TSnow::BlendPixel(int x, int y, TColor32 colour) {
  (void)x;
  (void)y;
  (void)colour;
}

}  // namespace velmora
