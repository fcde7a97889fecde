#pragma once
// A plain, slow transcription of the wave displacement, written independently
// of the engine's optimised pass: the layer map, the reflection copy and the
// jitter drawn afresh, every row and pixel computed literally in extended
// precision with the library's rounding. Tests compare the engine against it.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/TBitmap32.h"
#include "platform/TRandom.h"
#include "project/AreaMask.h"
#include "project/CommonConst.h"

namespace wavereference {

using velmora::TBitmap32;
using velmora::TColor32;
using velmora::TWaveParam;

// The vertical offset of column u in row r of a layer whose waves run along
// the columns (directions 2 to 5), literally in extended precision:
// amplitude a, frequency f (per wave length), the layer's phase and wave
// length, in a picture of h rows; cosTable holds cos of 0..360 degrees.
inline int ColumnOffset(const double* cosTable, long double a, long double f, int32_t phase, long long waveLength,
                        int u, int r, int h) {
  const auto rnd = [](long double x) { return (long long)nearbyintl(x); };
  long double t = u * f / 2 * (h - r / 2.0L) / h + phase;
  long long k = rnd((long double)(rnd(t) % waveLength)) % 360;
  return (int)rnd(cosTable[k < 0 ? -k : k] * a);
}

class TReferenceWaves {
public:
  // Builds the tables as a prepared engine would, drawing the jitter from a
  // generator with the given seed.
  TReferenceWaves(const TBitmap32& background, const TBitmap32& mask, const std::array<TWaveParam, 8>& params,
                  uint32_t seed)
      : FBackground(background), FMask(mask), FParams(params), W(background.Width()), H(background.Height()) {
    for (int i = 0; i <= 360; ++i) FCos[i] = static_cast<double>(cosl(i * PiL / 180.0L));
    FSource = background;
    bool reflection = false;
    for (const TWaveParam& p : params) reflection = reflection || p.Reflection;
    if (reflection) {
      int first[7] = {-1, -1, -1, -1, -1, -1, -1};
      for (int r = 0; r < H; ++r)
        for (int x = 0; x < W; ++x) {
          int k = velmora::MaskColorToIndex(mask.Pixel(x, r));
          if (k > 0 && params[k - 1].Reflection) {
            if (first[k] == -1) first[k] = r;
            int s = 2 * first[k] - r - 1;
            if (s >= 0) FSource.SetPixel(x, r, background.Pixel(x, s));
          }
        }
    }
    FLayer.assign(size_t(W) * H, -1);
    for (int i = 0; i < 8; ++i) {
      FMinRow[i] = 50000;
      FMaxRow[i] = 0;
    }
    for (int r = 0; r < H; ++r)
      for (int x = 0; x < W; ++x) {
        int k = velmora::MaskColorToIndex(mask.Pixel(x, r));
        if (k > 0) {
          if (r <= FMinRow[k - 1]) FMinRow[k - 1] = r;
          if (r >= FMaxRow[k - 1]) FMaxRow[k - 1] = r;
          FLayer[size_t(r) * W + x] = k - 1;
        }
      }
    velmora::TRandom random(seed);
    for (int i = 0; i < 8; ++i) {
      FJitter[i].resize(size_t(W));
      int jitter = params[i].Jitter > 0 ? params[i].Jitter : 0;
      for (int x = 0; x < W; ++x) FJitter[i][x] = random.Random(jitter);
    }
  }

  int Jitter(int layer, int x) const { return FJitter[layer][x]; }
  const TBitmap32& Source() const { return FSource; }

  // One frame into `wave`, then the phases advanced.
  void Render(TBitmap32& wave, uint32_t elapsed, int speed) {
    long double a[8], f[8], da[8] = {}, df[8] = {};
    int v[8] = {}, h[8] = {};
    for (int i = 0; i < 8; ++i) {
      const TWaveParam& p = FParams[i];
      a[i] = p.Amplitude;
      f[i] = p.Frequency / (360.0L / WaveLength(i));
      if (p.Perspective) {
        a[i] = 0;
        int n = FMaxRow[i] - FMinRow[i];
        da[i] = n != 0 ? p.Amplitude / (long double)n : (long double)p.Amplitude;
        df[i] = n != 0 ? f[i] / n : f[i];
      }
    }
    for (int r = 0; r < H; ++r) {
      for (int i = 0; i < 8; ++i) {
        if (FMinRow[i] <= r && r <= FMaxRow[i]) {
          if (FParams[i].Perspective) {
            a[i] = a[i] + da[i];
            f[i] = f[i] - 0.8L * df[i];
          }
          long double t = (H - r) * f[i] * 360 / (long double)H + Phase[i];
          v[i] = (int)Rnd(TableCos((long double)(Rnd(t) % WaveLength(i))) * a[i]);
          h[i] = (int)Rnd((long double)(double)cosl((long double)(Rnd(t) % 360) * PiL / 180.0L) * a[i]);
        }
      }
      for (int x = 0; x < W; ++x) {
        int L = FLayer[size_t(r) * W + x];
        if (L < 0) continue;
        const TWaveParam& p = FParams[L];
        int d = p.Direction;
        int j = FJitter[L][x];
        long long src;
        if (p.WaveOn) {
          if (d == 3 || d == 4 || d == 2 || d == 5) {
            int u = (d == 3 || d == 4) ? x : W - 1 - x;
            v[L] = ColumnOffset(FCos, a[L], f[L], Phase[L], WaveLength(L), u, r, H);
          }
          src = r + v[L];
          if (d < 2) src -= j;
        } else {
          src = r - j;
        }
        src = Clamp(src, 0, H - 1);
        long long dst = Clamp(d < 2 ? r - j : r, 0, H - 1);
        long long sx = x;
        if (p.HorzShift) sx = Clamp(x - h[L], 0, W - 1);
        if (FLayer[size_t(dst) * W + sx] == L && FLayer[size_t(src) * W + sx] == L)
          wave.SetPixel(x, (int)dst, FSource.Pixel((int)sx, (int)src));
      }
    }
    for (int i = 0; i < 8; ++i) {
      const TWaveParam& p = FParams[i];
      int32_t product = (int32_t)((uint32_t)p.WaveSpeed * elapsed);
      long long step = Rnd(product / 50.0L * (speed / 100.0L));
      int d = p.Direction;
      Phase[i] = (int32_t)((uint32_t)Phase[i] + (uint32_t)((d == 0 || d == 4 || d == 5) ? -step : step));
    }
  }

  int32_t Phase[8] = {};
  int FMinRow[8], FMaxRow[8];

private:
  static constexpr long double PiL = 3.14159265358979323846264338327950288L;
  static long long Rnd(long double x) { return (long long)nearbyintl(x); }
  static long long Clamp(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }
  long long WaveLength(int i) const { return FParams[i].WaveLength > 0 ? FParams[i].WaveLength : 360; }
  double TableCos(long double x) const {
    long long k = Rnd(x) % 360;
    return FCos[k < 0 ? -k : k];
  }

  const TBitmap32& FBackground;
  const TBitmap32& FMask;
  std::array<TWaveParam, 8> FParams;
  int W, H;
  TBitmap32 FSource;
  std::vector<int> FLayer;
  std::vector<int> FJitter[8];
  double FCos[361];
};

}  // namespace wavereference
