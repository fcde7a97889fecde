// The drawing layer's hot paths: stretched draws with a custom combine, blended
// lines, a clock's worth of anti-aliased polygons, the project resizes. Read
// them against BM_FrameMemcpy1920x1080 of the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/Blend.h"
#include "platform/Polygon32.h"
#include "platform/Resize.h"
#include "platform/TBitmap32.h"

namespace velmora {
namespace {

// Times the bitmap layer's drawing operations. The benchmarks build their source pictures and
// target bitmaps before the timed loop, so setup costs stay out of the figures. TObjectLike
// supplies the combine and alpha callbacks; the picture gets them with the object's address, so
// the object has to outlive the draws. Apart from the clock, which is refilled every iteration,
// targets keep what earlier iterations drew.
TBitmap32 Picture(int w, int h) {
  TBitmap32 b(w, h);
  // Since 7 and 11 share no factor, one pixel in any eleven neighbours of a row gets the key
  // colour: x = 0, 11, 22 in row 0 and x = 6, 17, 28 in row 1 (6 * 7 + 13 = 55). The other pixels
  // have 90 as their last component, so they cannot equal the key.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, (x * 7 + y * 13) % 11 == 0 ? 0xFFFFFF00 : Color32(uint8_t(x), uint8_t(y), 90));
  return b;
}

// An image object's combine and alpha query, per pixel, as its class would
// write them.
struct TObjectLike {
  // Equals the key colour that Picture scatters, so the combine's skip branch is taken too.
  TColor32 Key = 0xFFFFFF00;
  std::vector<uint8_t> Alpha;
  int Width = 0;
  int Master = 200;
  void Combine(TColor32 F, TColor32& B, TColor32 M) const {
    if (F == Key) return;
    // The low byte of M serves as both of the last two arguments.
    B = BlendRGB(F, B, M & 0xFF, M & 0xFF);
  }
  // Static, so that a plain function pointer can hold it; the object comes back through context,
  // which must therefore point to a TObjectLike.
  static void CombineSpan(void* context, const TColor32* F, TColor32* B, const TColor32* M, int count) {
    BlendRGBSpan(F, B, M, count, true, static_cast<TObjectLike*>(context)->Key);
  }
  // Row-major lookup without a bounds check, scaled by Master: 180 * 200 / 255 gives 141.
  TColor32 PixelAlpha(int column, int row) const { return Alpha[size_t(row * Width + column)] * Master / 255; }
};

// The values double as benchmark arguments, read back through state.range(0).
enum TCombineKind { PerPixel, Span, SpanWithAlphaQuery };

void BM_StretchCustom256To512(benchmark::State& state) {
  TObjectLike object;
  object.Width = 256;
  // One entry for each of the 256 x 256 source pixels, as PixelAlpha indexes by row * Width +
  // column.
  object.Alpha.assign(256 * 256, 180);
  TBitmap32 picture = Picture(256, 256);
  picture.SetDrawMode(TDrawMode::dmCustom);
  picture.SetMasterAlpha(200);
  if (state.range(0) == PerPixel)
    picture.SetPixelCombine(MakePixelCombine<&TObjectLike::Combine>(&object));
  else
    picture.SetPixelCombine({&TObjectLike::CombineSpan, &object});
  if (state.range(0) == SpanWithAlphaQuery) picture.SetPixelAlpha(MakePixelAlpha<&TObjectLike::PixelAlpha>(&object));
  TBitmap32 frame(1920, 1080);
  frame.Fill(0xFF336699);
  for (auto _ : state) {
    // The target is 512 x 512, twice the source each way, and lies wholly inside the frame.
    picture.DrawTo(frame, TRect{300, 200, 812, 712});
    benchmark::ClobberMemory();
  }
  // Counts target pixels, not the 256 * 256 source pixels.
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_StretchCustom256To512)->Arg(PerPixel)->Arg(Span)->Arg(SpanWithAlphaQuery)->Unit(benchmark::kMicrosecond);

void BM_StretchDraft512To200(benchmark::State& state) {
  TBitmap32 picture = Picture(512, 512);
  // Alpha and Width can stay unset: no alpha query is registered, and CombineSpan reads only Key.
  TObjectLike object;
  picture.SetDrawMode(TDrawMode::dmCustom);
  picture.SetPixelCombine({&TObjectLike::CombineSpan, &object});
  picture.SetStretchFilter(TStretchFilter::sfDraft);
  TBitmap32 frame(1920, 1080);
  for (auto _ : state) {
    // Shrinks by 512 / 200 = 2.56 source pixels per target pixel each way.
    picture.DrawTo(frame, TRect{100, 100, 300, 300});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 200 * 200);
}
BENCHMARK(BM_StretchDraft512To200)->Unit(benchmark::kMicrosecond);

void BM_OpaqueFrameCopy1920x1080(benchmark::State& state) {
  TBitmap32 wave = Picture(1920, 1080), frame(1920, 1080);
  for (auto _ : state) {
    wave.CopyRectTo(frame, 0, 0, wave.BoundsRect());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_OpaqueFrameCopy1920x1080)->Unit(benchmark::kMillisecond);

// 1000 rain drops: two blended lines each, without their last pixel.
void BM_RainLines1000(benchmark::State& state) {
  TBitmap32 frame(1920, 1080);
  frame.Fill(0xFF204060);
  struct TLine {
    int X0, Y0, X1, Y1;
  };
  std::vector<TLine> lines;
  for (int i = 0; i < 1000; ++i) {
    // The multipliers scatter the drops repeatably: i = 1 gives x = 149, y = 219, length = 16.
    // Starts range from -10 to 1929 and from -10 to 1089, so some lines lie partly or wholly
    // outside the frame.
    int x = (i * 7919) % 1940 - 10, y = (i * 104729) % 1100 - 10, length = 8 + i % 4 * 8;
    // The joint sits at six eighths of the length: for i = 1 it is (153, 231), and the drop ends
    // at (154, 235).
    int xm = x + length * 6 / 8 / 3, ym = y + length * 6 / 8;
    lines.push_back({x, y, xm, ym});
    lines.push_back({xm, ym, x + length / 3, y + length});
  }
  for (auto _ : state) {
    for (size_t i = 0; i < lines.size(); i += 2) {
      // The last pixel is left out, so the joint is blended once, by the second line.
      frame.LineTS(lines[i].X0, lines[i].Y0, lines[i].X1, lines[i].Y1, 0x6EE3E3E3, false);
      frame.LineTS(lines[i + 1].X0, lines[i + 1].Y0, lines[i + 1].X1, lines[i + 1].Y1, 0xD7E3E3E3, false);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RainLines1000)->Unit(benchmark::kMicrosecond);

// A 160 x 160 clock: 56 anti-aliased quadrilaterals (28 thick lines) and 98
// one-pixel lines, as every frame draws them.
void BM_ClockPolygonsAndLines(benchmark::State& state) {
  TBitmap32 clock(160, 160);
  TPolygon32 polygon;
  const int cx = 80, cy = 80, r = 70;
  // Angles run clockwise from twelve o'clock, and y is subtracted because rows grow downwards: 90
  // degrees at radius 70 gives (150, 80).
  auto at = [&](double degrees, double radius) {
    double a = degrees * M_PI / 180;
    return std::pair<int, int>{int(std::lround(std::sin(a) * radius)) + cx, cy - int(std::lround(std::cos(a) * radius))};
  };
  // Draws one quadrilateral widened sideways and one widened up and down. The first has no area
  // for a horizontal line and the second none for a vertical one, so both are needed.
  auto thick = [&](int x1, int y1, int x2, int y2, TColor32 color) {
    polygon.Clear();
    polygon.Add(x1 - 1, y1);
    polygon.Add(x1 + 1, y1);
    polygon.Add(x2 + 1, y2);
    polygon.Add(x2 - 1, y2);
    polygon.Draw(clock, color);
    polygon.Clear();
    polygon.Add(x1, y1 + 1);
    polygon.Add(x1, y1 - 1);
    polygon.Add(x2, y2 - 1);
    polygon.Add(x2, y2 + 1);
    polygon.Draw(clock, color);
  };
  for (auto _ : state) {
    // Without the refill the translucent lines would pile up from one iteration to the next.
    clock.Fill(0xFF305070);
    for (int i = 1; i <= 60; ++i) {
      auto [ox, oy] = at(6 * i, r);
      auto [ix, iy] = at(6 * i, i % 5 == 0 ? 60 : 66);
      if (i % 5 != 0) {
        // The shadow, shifted by one pixel, goes first so that the white line lies over it.
        clock.LineTS(ox + 1, oy + 1, ix + 1, iy + 1, 0x64000000, false);
        clock.LineTS(ox, oy, ix, iy, 0xB4FFFFFF, false);
      } else {
        thick(ox + 1, oy + 1, ix + 1, iy + 1, 0x64000000);
        thick(ox, oy, ix, iy, 0xB4FFFFFF);
      }
    }
    // The hands show 10:37: 37 * 6 = 222 degrees, and 10 * 30 + 37 * 0.5 = 318.5 degrees.
    for (auto [degrees, radius] : {std::pair<double, double>{222, 64}, {318.5, 40}}) {
      auto [hx, hy] = at(degrees, radius);
      thick(cx + 1, cy + 1, hx + 1, hy + 1, 0x50000000);
      thick(cx, cy, hx, hy, 0xB4FFFFFF);
    }
    auto [sx, sy] = at(72, 64);
    clock.LineTS(cx + 1, cy + 1, sx + 1, sy + 1, 0x50000000, false);
    clock.LineTS(cx, cy, sx, sy, 0xB4FFFFFF, false);
    clock.Ellipse(cx - 4, cy - 4, cx + 4, cy + 4, 0xFF707070, 0xFFFFFFFF);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClockPolygonsAndLines)->Unit(benchmark::kMicrosecond);

void BM_ResizeBilinear1280x800To1920x1080(benchmark::State& state) {
  TBitmap32 background = Picture(1280, 800);
  for (auto _ : state) benchmark::DoNotOptimize(ResizeBilinear(background, 1920, 1080));
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ResizeBilinear1280x800To1920x1080)->Unit(benchmark::kMillisecond);

void BM_ResizeNearest1280x800To1920x1080(benchmark::State& state) {
  TBitmap32 mask = Picture(1280, 800);
  for (auto _ : state) benchmark::DoNotOptimize(ResizeNearest(mask, 1920, 1080));
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ResizeNearest1280x800To1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
