#include "platform/TBitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "platform/Blend.h"
#include "platform/CpuFeatures.h"

namespace velmora {

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

// Floor and ceiling of a / b for b > 0.
constexpr __int128 FloorDiv(__int128 a, __int128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
constexpr __int128 CeilDiv(__int128 a, __int128 b) { return -FloorDiv(-a, b); }

// The source interval that destination index i of n maps to along one axis of a
// stretched draw: [First, Last) over a source extent of s starting at origin.
struct TSpan {
  int First;
  int Last;
};

// Nearest: the source pixel under the destination pixel's centre.
inline int NearestIndex(int64_t i, int64_t n, int64_t s, int origin) {
  return origin + int((2 * i + 1) * s / (2 * n));
}

// The nearest indices of destination i, i + 1, ... stepped without division:
// (2i + 1) * s div 2n grows by s div n, plus one whenever the remainder wraps.
class TNearestStepper {
public:
  TNearestStepper(int64_t i, int64_t n, int64_t s, int origin)
      : FIndex(origin + (2 * i + 1) * s / (2 * n)), FRem((2 * i + 1) * s % (2 * n)), FWhole(s / n),
        FPart(2 * (s % n)), FDenominator(2 * n) {}
  int Index() const { return int(FIndex); }
  void Next() {
    FIndex += FWhole;
    FRem += FPart;
    if (FRem >= FDenominator) {
      FRem -= FDenominator;
      ++FIndex;
    }
  }

private:
  int64_t FIndex, FRem, FWhole, FPart, FDenominator;
};

// Draft: the box of source pixels a shrinking destination pixel covers, or the
// nearest pixel when the axis is not shrunk.
inline TSpan DraftSpan(int64_t i, int64_t n, int64_t s, int origin) {
  if (s <= n) {
    int k = NearestIndex(i, n, s, origin);
    return {k, k + 1};
  }
  return {origin + int(i * s / n), origin + int((i + 1) * s / n)};
}

// F[i] := row[columns[i]] for a row of a nearest draw (columns never decrease).
void GatherRow(const TColor32* row, const int* columns, TColor32* F, int n) {
  for (int i = 0; i < n; ++i) F[i] = row[columns[i]];
}

// The same, eight at a time where the eight columns lie within eight source
// pixels from the first (always so when enlarging): one load and one permute
// with the offsets columns[i] - columns[first of its group of eight].
__attribute__((target("avx2"))) void GatherRowAvx2(const TColor32* row, int rowWidth, const int* columns,
                                                   const int* offsets, TColor32* F, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const int base = columns[i];
    if (columns[i + 7] - base < 8 && base + 8 <= rowWidth) {
      __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
      __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + i), _mm256_permutevar8x32_epi32(pixels, index));
    } else {
      GatherRow(row, columns + i, F + i, 8);
    }
  }
  GatherRow(row, columns + i, F + i, n - i);
}

// Blends the bytes of one colour over a run of pixels, with the colour's alpha
// precomputed once.
struct TColorBlender {
  uint32_t R, G, B, Inv;
  explicit TColorBlender(TColor32 color) {
    uint32_t m = AlphaOf(color);
    R = RedOf(color) * m;
    G = GreenOf(color) * m;
    B = BlueOf(color) * m;
    Inv = 255 - m;
  }
  TColor32 operator()(TColor32 b) const {
    return 0xFF000000u | (Div255(R + ((b >> 16) & 0xFF) * Inv) << 16) |
           (Div255(G + ((b >> 8) & 0xFF) * Inv) << 8) | Div255(B + (b & 0xFF) * Inv);
  }
};

// Puts a row of source pixels F with alphas M onto the target row by the mode.
void PutRow(TDrawMode mode, const TPixelCombine& combine, const TColor32* F, const TColor32* M,
            TColor32* B, int n) {
  switch (mode) {
    case TDrawMode::dmOpaque:
      std::memcpy(B, F, size_t(n) * sizeof(TColor32));
      break;
    case TDrawMode::dmBlend:
      for (int i = 0; i < n; ++i) {
        uint32_t m = Div255(AlphaOf(F[i]) * (M[i] & 0xFF));
        B[i] = BlendRGB(F[i], B[i], m, 255);
      }
      break;
    case TDrawMode::dmCustom:
      if (combine) combine.Proc(combine.Context, F, B, M, n);
      break;
  }
}

}  // namespace

void TBitmap32::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    FWidth = FHeight = 0;
    FBits.Clear();
    return;
  }
  FWidth = width;
  FHeight = height;
  FBits.Reset(static_cast<size_t>(width) * static_cast<size_t>(height));
}

void TBitmap32::Assign(const TBitmap32& source) {
  if (&source == this) return;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  FBits = source.FBits;
  FDrawMode = source.FDrawMode;
  FMasterAlpha = source.FMasterAlpha;
  FStretchFilter = source.FStretchFilter;
}

void TBitmap32::ReportDamage(const TRect& rect) {
  const TRect clipped = Intersect(rect, BoundsRect());
  if (!clipped.Empty()) FDamage.Hook.Proc(FDamage.Hook.Context, clipped);
}

void TBitmap32::Fill(TColor32 color) {
  NoteDamage(BoundsRect());
  std::fill(FBits.begin(), FBits.end(), color);
}

void TBitmap32::FillRect(int left, int top, int right, int bottom, TColor32 color) {
  TRect r = Intersect({left, top, right, bottom}, BoundsRect());
  if (r.Empty()) return;
  NoteDamage(r);
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(ScanLine(y) + r.Left, ScanLine(y) + r.Right, color);
}

void TBitmap32::FlipHorz() {
  for (int y = 0; y < FHeight; ++y) std::reverse(ScanLine(y), ScanLine(y) + FWidth);
}

void TBitmap32::CopyRectTo(TBitmap32& target, int x, int y, const TRect& source) const {
  TRect src = Intersect(source, BoundsRect());
  if (src.Empty()) return;
  // Where the clipped source lands, then clipped to the target.
  int64_t dx = int64_t(x) + (src.Left - source.Left);
  int64_t dy = int64_t(y) + (src.Top - source.Top);
  int64_t left = std::max<int64_t>(dx, 0), top = std::max<int64_t>(dy, 0);
  int64_t right = std::min<int64_t>(dx + src.Width(), target.FWidth);
  int64_t bottom = std::min<int64_t>(dy + src.Height(), target.FHeight);
  if (left >= right || top >= bottom) return;
  target.NoteDamage({int(left), int(top), int(right), int(bottom)});
  size_t bytes = size_t(right - left) * sizeof(TColor32);
  for (int64_t row = top; row < bottom; ++row) {
    const TColor32* from = ScanLine(int(src.Top + (row - dy))) + (src.Left + (left - dx));
    std::memcpy(target.ScanLine(int(row)) + left, from, bytes);
  }
}

void TBitmap32::DrawTo(TBitmap32& target, int x, int y) const {
  DrawTo(target, TRect{x, y, int(std::clamp<int64_t>(int64_t(x) + FWidth, INT32_MIN, INT32_MAX)),
                       int(std::clamp<int64_t>(int64_t(y) + FHeight, INT32_MIN, INT32_MAX))},
         BoundsRect());
}

void TBitmap32::DrawTo(TBitmap32& target, const TRect& dest) const { DrawTo(target, dest, BoundsRect()); }

void TBitmap32::DrawTo(TBitmap32& target, const TRect& dest, const TRect& source) const {
  TRect src = Intersect(source, BoundsRect());
  if (src.Empty() || dest.Empty() || target.Empty() || &target == this) return;
  TRect clip = Intersect(dest, target.BoundsRect());
  if (clip.Empty()) return;
  if (FDrawMode == TDrawMode::dmCustom && !FPixelCombine) return;
  target.NoteDamage(clip);

  const int64_t dw = int64_t(dest.Right) - dest.Left, dh = int64_t(dest.Bottom) - dest.Top;
  const int64_t sw = src.Width(), sh = src.Height();
  const int n = clip.Width();
  TScratch& s = target.FScratch;
  if (s.Colors.size() < size_t(n)) s.Colors.resize(size_t(n));
  if (s.Alphas.size() < size_t(n)) s.Alphas.resize(size_t(n));

  const bool draft = FStretchFilter == TStretchFilter::sfDraft && (sw > dw || sh > dh);
  if (!draft) {
    // Nearest: one column table for the whole draw, one source row per row.
    if (s.Columns.size() < size_t(n)) s.Columns.resize(size_t(n));
    int* columns = s.Columns.data();
    TNearestStepper column(int64_t(clip.Left) - dest.Left, dw, sw, src.Left);
    for (int i = 0; i < n; ++i, column.Next()) columns[i] = column.Index();
    const bool contiguous = sw == dw;  // same width: the columns run one by one
    const bool avx2 = !contiguous && VectorLevel() >= TVectorLevel::Avx2;
    if (avx2) {
      if (s.Offsets.size() < size_t(n)) s.Offsets.resize(size_t(n));
      for (int i = 0; i < n; ++i) s.Offsets[size_t(i)] = (columns[i] - columns[i & ~7]) & 7;
    }
    const bool needAlpha = FDrawMode != TDrawMode::dmOpaque;
    const bool query = needAlpha && FPixelAlpha;
    TColor32* F = s.Colors.data();
    TColor32* M = s.Alphas.data();
    if (needAlpha && !query) std::fill(M, M + n, TColor32(FMasterAlpha));
    int lastRow = -1;
    const TColor32* row = nullptr;
    TNearestStepper sourceRow(int64_t(clip.Top) - dest.Top, dh, sh, src.Top);
    for (int y = clip.Top; y < clip.Bottom; ++y, sourceRow.Next()) {
      const int sy = sourceRow.Index();
      if (sy != lastRow) {
        lastRow = sy;
        const TColor32* srcRow = ScanLine(sy);
        if (contiguous) {
          row = srcRow + columns[0];
        } else {
          if (avx2)
            GatherRowAvx2(srcRow, FWidth, columns, s.Offsets.data(), F, n);
          else
            GatherRow(srcRow, columns, F, n);
          row = F;
        }
        if (query) FPixelAlpha.Proc(FPixelAlpha.Context, sy, columns, M, n);
      }
      PutRow(FDrawMode, FPixelCombine, row, M, target.ScanLine(y) + clip.Left, n);
    }
    return;
  }

  // Draft while shrinking: average each destination pixel's box of source
  // pixels (and of the alpha query's answers over the same box).
  const int64_t firstI = int64_t(clip.Left) - dest.Left;
  TSpan all{DraftSpan(firstI, dw, sw, src.Left).First, DraftSpan(firstI + n - 1, dw, sw, src.Left).Last};
  const int spanCount = all.Last - all.First;
  if (s.Columns.size() < size_t(spanCount) + 2 * size_t(n)) s.Columns.resize(size_t(spanCount) + 2 * size_t(n));
  int* sourceColumns = s.Columns.data();  // all.First .. all.Last - 1, for the query
  int* boxFirst = sourceColumns + spanCount;
  int* boxLast = boxFirst + n;
  for (int c = 0; c < spanCount; ++c) sourceColumns[c] = all.First + c;
  for (int i = 0; i < n; ++i) {
    TSpan b = DraftSpan(firstI + i, dw, sw, src.Left);
    boxFirst[i] = b.First;
    boxLast[i] = b.Last;
  }
  const bool query = FDrawMode != TDrawMode::dmOpaque && FPixelAlpha;
  if (s.Sums.size() < 5 * size_t(n)) s.Sums.resize(5 * size_t(n));
  std::vector<TColor32>& rowAlphas = s.RowAlphas;
  if (query && rowAlphas.size() < size_t(spanCount)) rowAlphas.resize(size_t(spanCount));
  TColor32* F = s.Colors.data();
  TColor32* M = s.Alphas.data();
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    TSpan rows = DraftSpan(int64_t(y) - dest.Top, dh, sh, src.Top);
    uint64_t* sums = s.Sums.data();
    std::fill(sums, sums + 5 * size_t(n), 0);
    for (int sy = rows.First; sy < rows.Last; ++sy) {
      const TColor32* srcRow = ScanLine(sy);
      if (query) FPixelAlpha.Proc(FPixelAlpha.Context, sy, sourceColumns, rowAlphas.data(), spanCount);
      for (int i = 0; i < n; ++i) {
        uint64_t* sum = sums + 5 * size_t(i);
        for (int c = boxFirst[i]; c < boxLast[i]; ++c) {
          TColor32 p = srcRow[c];
          sum[0] += p & 0xFF;
          sum[1] += (p >> 8) & 0xFF;
          sum[2] += (p >> 16) & 0xFF;
          sum[3] += p >> 24;
          if (query) sum[4] += rowAlphas[size_t(c - all.First)] & 0xFF;
        }
      }
    }
    const uint64_t rowCount = uint64_t(rows.Last - rows.First);
    for (int i = 0; i < n; ++i) {
      const uint64_t* sum = sums + 5 * size_t(i);
      const uint64_t count = rowCount * uint64_t(boxLast[i] - boxFirst[i]), half = count / 2;
      F[i] = TColor32((sum[3] + half) / count) << 24 | TColor32((sum[2] + half) / count) << 16 |
             TColor32((sum[1] + half) / count) << 8 | TColor32((sum[0] + half) / count);
      M[i] = query ? TColor32((sum[4] + half) / count) : FMasterAlpha;
    }
    PutRow(FDrawMode, FPixelCombine, F, M, target.ScanLine(y) + clip.Left, n);
  }
}

void TBitmap32::SetPixelTS(int x, int y, TColor32 color) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  NoteDamage({x, y, x + 1, y + 1});
  TColor32& p = ScanLine(y)[x];
  p = BlendOver(color, p);
}

void TBitmap32::HorzLineTS(int x1, int y, int x2, TColor32 color) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < 0 || y >= FHeight || x2 < 0 || x1 >= FWidth) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, FWidth - 1);
  NoteDamage({x1, y, x2 + 1, y + 1});
  TColorBlender blend(color);
  TColor32* row = ScanLine(y);
  for (int x = x1; x <= x2; ++x) row[x] = blend(row[x]);
}

void TBitmap32::LineTS(int x1, int y1, int x2, int y2, TColor32 color, bool lastPixel) {
  if (Empty()) return;
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const int64_t n = std::max(ax, ay);
  // Major axis: the one with n steps; minor: the other, k(i) = floor((2 i d + n) / 2n).
  const bool xMajor = ax >= ay;
  const int64_t majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
  const int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1, minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t d = xMajor ? ay : ax;
  const int64_t majorSize = xMajor ? FWidth : FHeight, minorSize = xMajor ? FHeight : FWidth;

  __int128 first = 0, last = lastPixel ? n : n - 1;
  const bool bothInside = x1 >= 0 && x1 < FWidth && x2 >= 0 && x2 < FWidth && y1 >= 0 && y1 < FHeight &&
                          y2 >= 0 && y2 < FHeight;
  if (bothInside) {
    // Every step lies inside: no clipping arithmetic.
  } else if (majorDir > 0) {
    // Steps whose major coordinate lies inside.
    first = std::max<__int128>(first, -majorStart);
    last = std::min<__int128>(last, majorSize - 1 - majorStart);
  } else {
    first = std::max<__int128>(first, majorStart - (majorSize - 1));
    last = std::min<__int128>(last, majorStart);
  }
  // Steps whose minor offset k lies in [kMin, kMax].
  if (!bothInside) {
    const int64_t kMin = minorDir > 0 ? -minorStart : minorStart - (minorSize - 1);
    const int64_t kMax = minorDir > 0 ? minorSize - 1 - minorStart : minorStart;
    if (d == 0) {
      if (kMin > 0 || kMax < 0) return;
    } else {
      first = std::max<__int128>(first, CeilDiv(__int128(2) * n * kMin - n, 2 * d));
      last = std::min<__int128>(last, FloorDiv(__int128(2) * n * (kMax + 1) - n - 1, 2 * d));
    }
  }
  if (first > last) return;
  // The line lies in the box of its ends.
  NoteDamage({std::min(x1, x2), std::min(y1, y2), int(std::min<int64_t>(std::max(x1, x2) + int64_t{1}, INT32_MAX)),
              int(std::min<int64_t>(std::max(y1, y2) + int64_t{1}, INT32_MAX))});

  TColorBlender blend(color);
  // Walk the steps with the remainder of (2 i d + n) / 2n kept incrementally.
  const int64_t i0 = int64_t(first), i1 = int64_t(last);
  int64_t k = 0, rem = n;  // step 0: (0 + n) / 2n
  if (i0 > 0) {
    const __int128 num = __int128(2) * i0 * d + n;
    k = int64_t(num / (2 * n));
    rem = int64_t(num % (2 * n));
  }
  int64_t major = majorStart + majorDir * i0, minor = minorStart + minorDir * k;
  for (int64_t i = i0; i <= i1; ++i) {
    int px = int(xMajor ? major : minor), py = int(xMajor ? minor : major);
    TColor32& p = ScanLine(py)[px];
    p = blend(p);
    major += majorDir;
    rem += 2 * d;
    if (rem >= 2 * n) {
      rem -= 2 * n;
      minor += minorDir;
    }
  }
}

void TBitmap32::Ellipse(int left, int top, int right, int bottom, TColor32 pen, TColor32 brush) {
  const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w <= 0 || h <= 0 || Empty()) return;
  // Pixel (x, y) is inside when its centre lies in the inscribed ellipse.
  const double a = double(w) / 2, b = double(h) / 2;
  const double cx = left + a, cy = top + b;
  auto inside = [&](int64_t x, int64_t y) {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    double u = (double(x) + 0.5 - cx) / a, v = (double(y) + 0.5 - cy) / b;
    return u * u + v * v <= 1.0;
  };
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, FHeight);
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, FWidth);
  if (x0 >= x1 || y0 >= y1) return;
  NoteDamage({int(x0), int(y0), int(x1), int(y1)});
  for (int64_t y = y0; y < y1; ++y) {
    TColor32* row = ScanLine(int(y));
    for (int64_t x = x0; x < x1; ++x) {
      if (!inside(x, y)) continue;
      bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      row[x] = rim ? pen : brush;
    }
  }
}

}  // namespace velmora
