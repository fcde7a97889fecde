#include "engine/TSnow.h"

#include <algorithm>
#include <cmath>

#include "platform/Numerics.h"
#include "project/CommonConst.h"

namespace velmora {

namespace {

constexpr TColor32 kWhite = 0x00FFFFFF;

}  // namespace

void TSnow::SetCount(int32_t n) { FCount = std::clamp(n, 0, MaxCount); }

void TSnow::Reset() {
  const int w = BitmapWidth(), h = BitmapHeight();
  FFlakes.assign(static_cast<size_t>(FCount), TFlake{});
  for (TFlake& flake : FFlakes) {
    flake.X = FRandom.Random(w);
    flake.Y = FRandom.Random(h);
    flake.Drift = 1 - FRandom.Random(3);
    flake.Size = static_cast<int32_t>(std::max<int64_t>(int64_t{MaxSize} - FRandom.Random(3), INT32_MIN));
  }
}

void TSnow::Reset(TBitmap32& target, int32_t count) {
  Bitmap = &target;
  SetCount(count);
  Reset();
}

void TSnow::Advance(const TWeatherParam& weather, int32_t elapsed, int32_t speedPercent) {
  Elapsed = elapsed;
  SpeedPercent = speedPercent;
  SpeedIndex = weather.SpeedIndex;
  Opacity = weather.Opacity;
  MaxSize = weather.SizeOrAngle;
  Move();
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
    // Sizes are worked in 64 bits so that no MaxSize from a project overflows them.
    int64_t size = flake.Size;
    if (FRandom.Random(20) == 0) size += FRandom.Random(3) - 1;
    // Out on the left: in again on the right; out on the right (also a flake
    // just put there past the edge): in again on the left.
    if (flake.X < 0) flake.X = w + FRandom.Random(50);
    if (flake.X > w) flake.X = -FRandom.Random(50);
    if (size < int64_t{MaxSize} - 2) size = int64_t{MaxSize} - 2;
    if (size > MaxSize) size = MaxSize;
    flake.Size = static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
    if (flake.Y > h - 1) flake.Y = -FRandom.Random(100);
  }
}

TSnow::TFlakeAlphas TSnow::Alphas(int64_t k) const {
  // All products are integers before the division by 100. Beyond these bounds
  // of k every alpha is already 0 or 255.
  k = std::clamp<int64_t>(k, -10, 10);
  const int64_t o = std::clamp(Opacity, 0, 10);
  auto alpha = [](int64_t product) {
    return static_cast<TColor32>(std::clamp<int64_t>(Round(product / 100.0L), 0, 255)) << 24;
  };
  return TFlakeAlphas{kWhite | alpha((250 - 60 * k) * o * 10), kWhite | alpha((180 - 60 * k) * o * 10),
                      kWhite | alpha(o * 800), kWhite | alpha(o * 2000), kWhite | alpha(o * 600)};
}

void TSnow::Draw() {
  if (!Bitmap || Bitmap->Empty()) return;
  // After the clamps of Move every size is MaxSize - 2 .. MaxSize.
  const TFlakeAlphas byK[3] = {Alphas(0), Alphas(1), Alphas(2)};
  for (const TFlake& flake : FFlakes) {
    const int64_t k = int64_t{MaxSize} - flake.Size;
    DrawFlake(static_cast<int>(Round(flake.X)), static_cast<int>(Round(flake.Y)), flake.Size,
              k >= 0 && k <= 2 ? byK[k] : Alphas(k));
  }
}

void TSnow::DrawFlake(int x, int y, int32_t size) {
  if (!Bitmap) return;
  DrawFlake(x, y, size, Alphas(int64_t{MaxSize} - size));
}

void TSnow::DrawFlake(int x, int y, int32_t size, const TFlakeAlphas& a) {
  TBitmap32& b = *Bitmap;
  b.SetPixelTS(x, y, a.Main);
  if (size == 2) {
    b.SetPixelTS(x + 1, y, a.Size2Side);
    b.SetPixelTS(x, y + 1, a.Size2Side);
  } else if (size == 3) {
    b.SetPixelTS(x - 1, y, a.Size3Side);
    b.SetPixelTS(x, y - 1, a.Size3Side);
    b.SetPixelTS(x + 1, y, a.Size3Side);
    b.SetPixelTS(x, y + 1, a.Size3Side);
    b.SetPixelTS(x - 1, y - 1, a.Size3Diagonal);
    b.SetPixelTS(x - 1, y + 1, a.Size3Diagonal);
    b.SetPixelTS(x + 1, y - 1, a.Size3Diagonal);
    b.SetPixelTS(x + 1, y + 1, a.Size3Diagonal);
  } else if (size == 4) {
    // With the centre: the 4 x 4 square from (x - 1, y - 1) without its corners.
    b.SetPixelTS(x - 1, y, a.Main);
    b.SetPixelTS(x - 1, y + 1, a.Main);
    b.SetPixelTS(x, y - 1, a.Main);
    b.SetPixelTS(x, y + 1, a.Main);
    b.SetPixelTS(x, y + 2, a.Main);
    b.SetPixelTS(x + 1, y - 1, a.Main);
    b.SetPixelTS(x + 1, y, a.Main);
    b.SetPixelTS(x + 1, y + 1, a.Main);
    b.SetPixelTS(x + 1, y + 2, a.Main);
    b.SetPixelTS(x + 2, y, a.Main);
    b.SetPixelTS(x + 2, y + 1, a.Main);
  } else if (size > 4) {
    FillDisc(x, y, size / 2, a.Rim);
    FillDisc(x, y, size / 2 - 1, a.Main);
  }
}

void TSnow::FillDisc(int x, int y, int r, TColor32 colour) {
  if (!Bitmap) return;
  auto halfWidth = [r](int64_t i) {
    return static_cast<int>(Round(std::sqrt(static_cast<long double>(r) * r - static_cast<long double>(i) * i)));
  };
  // Rows y + i and y - i (i > 0) for i = 0..r; each row is drawn once, so only
  // the rows inside the bitmap need visiting.
  const int64_t h = Bitmap->Height();
  for (int64_t i = std::max<int64_t>(0, -int64_t{y}); i <= std::min<int64_t>(r, h - 1 - y); ++i) {
    const int e = halfWidth(i);
    Bitmap->HorzLineTS(x - e, static_cast<int>(y + i), x + e, colour);
  }
  for (int64_t i = std::max<int64_t>(1, y - (h - 1)); i <= std::min<int64_t>(r, y); ++i) {
    const int e = halfWidth(i);
    Bitmap->HorzLineTS(x - e, static_cast<int>(y - i), x + e, colour);
  }
}

}  // namespace velmora
