#include "engine/TColumnWave.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/CpuFeatures.h"
#include "platform/Numerics.h"

// Why the double form gives the same offsets as the extended one.
//
// Angle. Let T be the real value of u * F / 2 * (H - r / 2) / H + Phase and
// m = T - Phase. The extended form rounds four operations (the halving is
// exact), each with a relative error of at most 2^-64, so it lies within
// 2^-61 * (|m| + |T|) of T. The double form takes C = F / 2 * (H - r / 2) / H
// (extended, then rounded to double: relative error below 2^-53 + 2^-63),
// then t = u * C + Phase with two double roundings (2^-53 each, relative to
// their results; u and Phase are exact in a double). So |t - T| is below
// 2^-51 * (|m| + |t|) + 2^-61 * |m|, and the two forms lie within
// Mt = 2^-49 * (max |u * C| + max |t| + 1) of each other over the run. If t
// lies farther than Mt from every half-integer, both forms lie strictly
// between the same two half-integers and round to the same whole number n,
// whatever the rule for halves; an exact half is always within Mt, so the
// halves-to-even cases take the extended form. Round(-x) = -Round(x), so
// |Round(t) rem W| = Round(|t|) mod W, which the double form takes from the
// whole number |n| < 2^51 exactly (q = floor(|n| / W) may be one off and is
// corrected; |n| - q * W is an exact integer).
//
// Offset. The extended form rounds c * A (c from the table, a double) once:
// within 2^-64 * |c * A| of the real product. The double form rounds A to a
// double and the product to a double: within 2^-52 * |c * A| of it. Both lie
// within Mp = 2^-49 * (|A| + 1) of each other (|c| <= 1), so a product farther
// than Mp from every half-integer rounds alike in both forms.
//
// Table. The product depends on the column only through the remainder k, so
// a long run forms Round(CosTable[k] * A) once for each k below WaveLength,
// each entry by the rule above (double form, or the extended one within Mp
// of a half), and a column takes the entry of its remainder, which the
// fixed-point form below gives in 0 .. W - 1. (The four-column form without a
// table takes n - floor(n * (1 / W)) * W, which may be one W off either way,
// as the quotient is within 1/2 of n / W for n < 2^51, and corrects it.)
//
// Fixed point. A run long enough for the table follows the angle in whole
// multiples of 2^-32 degree instead, reduced by WaveLength: b(u) stands for
// (t + 1/2) rem W at column u. b(0) = (Phase + 1/2) rem W lies on the grid
// (Phase is a whole number), and b(u) = (b(0) + u * s) rem W with the column
// step s = C rem W rounded once to the grid; products, additions and the
// reduction of integers are exact, so b(u) is b(0) stepped u times, and a run
// counted from the right steps by W - s. A side of a run where t is at most
// 0 follows -t (Round(-t) = -Round(t)) from (-Phase + 1/2) rem W by W - s; a
// run where t changes sign is split at the first column past 0 (a column
// whose sign is misread lies within rounding of 0, where both round to 0).
// Against the real angle T, each step is off by at most 2^-33 + 2^-55 +
// 2^-62 * |C| (C in extended precision, reduced exactly, rounded to the
// grid; adding W to a negative remainder rounds by at most 2^-64 * W <
// 2^-55), so b(u) by u times that, where u * |C| = |m|, for u < L = the
// largest u of the run plus 1; the extended form lies within 2^-61 *
// (|m| + |T|) of T. So b lies within E = 2^-31 * (L + 2) + 2^-58 * (max |m| +
// max |t| + |C| + 1) of the extended form's (t + 1/2) rem W. If b is farther
// than E from every whole number, both round alike: floor(b) = |Round(t)|
// rem W, and t is no half. The fixed form runs only when |t|, |m| and |C|
// stay below 2^40 and u below 2^20, so that E is below 2^-10 and the grid
// values below 2^41.
//
// The double form is used for a run only when |t| < 2^50 and |A| < 2^30 at
// both of its ends (t is linear in u, so everywhere between), so that the
// rounding by adding 1.5 * 2^52 and the conversions are exact, and only when
// WaveLength <= 360, so that the remainder indexes the table directly.

namespace velmora {

namespace {

// Round to the nearest whole number, halves to even, for |value| < 2^51.
inline double RoundDouble(double value) {
  constexpr double magic = 0x1.8p52;
  volatile double sum = value + magic;  // no reassociation across the rounding
  return sum - magic;
}

// The double form of one run: its constants and margins.
struct TDoubleForm {
  double C, Phase, A, WaveLength, InvWaveLength;
  double HalfMinusMt, HalfMinusMp;  // a distance from a whole number at or above this is too near a half
};

// The double form of a run of columns uFirst..uLast, when it applies.
bool DoubleFormFits(long double c, int32_t phase, long double a, int64_t waveLength, int64_t uFirst, int64_t uLast,
                    TDoubleForm& form) {
  if (waveLength <= 0 || waveLength > 360) return false;
  form.C = static_cast<double>(c);
  form.Phase = static_cast<double>(phase);
  form.A = static_cast<double>(a);
  if (!(std::fabs(form.C) < 0x1p40) || !(std::fabs(form.A) < 0x1p30)) return false;
  const double m = std::max(std::fabs(double(uFirst) * form.C), std::fabs(double(uLast) * form.C));
  const double t = std::max(std::fabs(double(uFirst) * form.C + form.Phase),
                            std::fabs(double(uLast) * form.C + form.Phase));
  if (!(t < 0x1p50)) return false;
  form.WaveLength = static_cast<double>(waveLength);
  form.InvWaveLength = 1.0 / form.WaveLength;
  form.HalfMinusMt = 0.5 - 0x1p-49 * (m + t + 1.0);
  form.HalfMinusMp = 0.5 - 0x1p-49 * (std::fabs(form.A) + 1.0);
  return true;
}

// The offset of remainder k in the double form; false when the product lies
// too near a half.
inline bool DoubleProduct(const TDoubleForm& f, const double* cosTable, int k, int32_t& offset) {
  const double p = cosTable[k] * f.A;
  const double o = RoundDouble(p);
  if (std::fabs(p - o) >= f.HalfMinusMp) return false;
  offset = static_cast<int32_t>(o);
  return true;
}

// The remainder |Round(t)| rem WaveLength of column u in the double form;
// false when the angle lies too near a half.
inline bool DoubleRemainder(const TDoubleForm& f, double u, int& remainder) {
  const double a = std::fabs(u * f.C + f.Phase);
  const double n = RoundDouble(a);
  if (std::fabs(a - n) >= f.HalfMinusMt) return false;
  double k = n - std::floor(n * f.InvWaveLength) * f.WaveLength;
  if (k < 0) k += f.WaveLength;
  if (k >= f.WaveLength) k -= f.WaveLength;
  remainder = static_cast<int>(k);
  return true;
}

void OffsetsScalar(const TColumnWave& wave, const TDoubleForm& f, const double* cosTable, int x0, int x1,
                   bool fromRight, int lastColumn, int32_t* out) {
  for (int x = x0; x < x1; ++x) {
    const int u = fromRight ? lastColumn - x : x;
    int k;
    if (!DoubleRemainder(f, u, k) || !DoubleProduct(f, cosTable, k, out[x])) {
      out[x] = wave.ExactOffset(u);
    }
  }
}

using TOffsetTable = TColumnWave::TOffsetTable;

// The offset of every remainder 0 .. WaveLength - 1 of a run.
__attribute__((target("avx2"))) void FillOffsetTable(const TColumnWave& wave, const TDoubleForm& f,
                                                     const double* cosTable, std::array<int32_t, 360>& table) {
  const int w = static_cast<int>(f.WaveLength);
  int32_t* values = table.data();
  const __m256d amplitude = _mm256_set1_pd(f.A), nearP = _mm256_set1_pd(f.HalfMinusMp);
  const __m256d sign = _mm256_set1_pd(-0.0);
  constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  int k = 0;
  for (; k + 4 <= w; k += 4) {
    const __m256d p = _mm256_mul_pd(_mm256_loadu_pd(cosTable + k), amplitude);
    const __m256d o = _mm256_round_pd(p, nearest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + k), _mm256_cvtpd_epi32(o));
    const int lanes = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(p, o)), nearP, _CMP_GE_OQ));
    if (lanes != 0) {
      for (int lane = 0; lane < 4; ++lane) {
        if (!(lanes & (1 << lane))) continue;
        values[k + lane] = wave.ExactProduct(k + lane);
      }
    }
  }
  for (; k < w; ++k) {
    if (!DoubleProduct(f, cosTable, k, values[k])) values[k] = wave.ExactProduct(k);
  }
}

// The remainders of four columns as whole numbers, and the mask of the
// columns whose angle lies too near a half.
struct TFourRemainders {
  __m128i K;
  int Near;
};

__attribute__((target("avx2"))) inline TFourRemainders FourRemainders(__m256d u, __m256d c, __m256d phase,
                                                                      __m256d waveLength, __m256d inverse,
                                                                      __m256d nearT) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const __m256d a = _mm256_andnot_pd(sign, _mm256_add_pd(_mm256_mul_pd(u, c), phase));
  const __m256d n = _mm256_round_pd(a, nearest);
  const __m256d near = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(a, n)), nearT, _CMP_GE_OQ);
  // q * WaveLength and n - q * WaveLength are whole numbers below 2^52: exact.
  const __m256d k = _mm256_sub_pd(n, _mm256_mul_pd(_mm256_floor_pd(_mm256_mul_pd(n, inverse)), waveLength));
  return {_mm256_cvttpd_epi32(k), _mm256_movemask_pd(near)};
}

// What the four-column loop needs of a run.
struct TVectorForm {
  __m256d C, Phase, WaveLength, Inverse, NearT, A, NearP;
  double Step;
};

__attribute__((target("avx2"))) TVectorForm MakeVectorForm(const TDoubleForm& f, bool fromRight) {
  return {_mm256_set1_pd(f.C),          _mm256_set1_pd(f.Phase),        _mm256_set1_pd(f.WaveLength),
          _mm256_set1_pd(f.InvWaveLength), _mm256_set1_pd(f.HalfMinusMt), _mm256_set1_pd(f.A),
          _mm256_set1_pd(f.HalfMinusMp), fromRight ? -1.0 : 1.0};
}

// The u of columns x .. x + 3.
__attribute__((target("avx2"))) inline __m256d FourColumns(const TVectorForm& v, int x, bool fromRight,
                                                           int lastColumn) {
  const double u = fromRight ? lastColumn - x : x;
  return _mm256_setr_pd(u, u + v.Step, u + 2 * v.Step, u + 3 * v.Step);
}

// Columns of a group whose angle or product lies too near a half, again in
// the extended form.
inline void RedoNear(const TColumnWave& wave, int lanes, int x, bool fromRight, int lastColumn, int32_t* out) {
  for (int lane = 0; lanes != 0; ++lane, lanes >>= 1) {
    if (!(lanes & 1)) continue;
    const int column = x + lane;
    out[column] = wave.ExactOffset(fromRight ? lastColumn - column : column);
  }
}

// Whether an angle linear in the column is below 0 at one end of a run and
// above 0 at the other.
inline bool ChangesSign(long double first, long double last) {
  return (first < 0 && last > 0) || (first > 0 && last < 0);
}

// The fixed-point form of a run: b of its first column, the step, W and the
// margin E, all in 2^-32 degree.
struct TFixedForm {
  uint64_t Start, Step, Whole;
  uint32_t Margin;
};

// The fixed-point form of the run uFirst .. uLast (columns u below 2^20),
// when it applies. b of column u is u steps from b of column 0, which is
// exactly (+-Phase + 1/2) rem W on the grid, so only the step is rounded.
bool FixedFormFits(long double c, int32_t phase, int64_t waveLength, int64_t uFirst, int64_t uLast, TFixedForm& form) {
  if (waveLength <= 0 || waveLength > 360) return false;
  const long double tFirst = uFirst * c + phase, tLast = uLast * c + phase;
  const long double mMax = std::max(std::fabs(uFirst * c), std::fabs(uLast * c));
  const long double tMax = std::max(std::fabs(tFirst), std::fabs(tLast));
  if (!(mMax < 0x1p40L && tMax < 0x1p40L && std::fabs(c) < 0x1p40L)) return false;
  const int64_t uMax = std::max(uFirst, uLast);
  if (std::min(uFirst, uLast) < 0 || uMax >= (1 << 20)) return false;
  if (ChangesSign(tFirst, tLast)) return false;
  const bool negative = tFirst < 0 || tLast < 0;
  const long double w = static_cast<long double>(waveLength);
  const uint64_t whole = uint64_t(waveLength) << 32;
  // C rem W (fmod is exact; a step below W is its own remainder), rounded to
  // the grid, which may reach W.
  long double r = (c > -w && c < w) ? c : std::fmod(c, w);
  if (r < 0) r += w;
  uint64_t step = static_cast<uint64_t>(RoundInline(r * 0x1p32L));
  if (step >= whole) step -= whole;
  if (negative && step != 0) step = whole - step;
  int64_t p = (negative ? -int64_t(phase) : int64_t(phase)) % waveLength;
  if (p < 0) p += waveLength;
  const uint64_t origin = (uint64_t(p) << 32) + (uint64_t(1) << 31);
  // uFirst * step < 2^20 * 2^41.
  form.Whole = whole;
  form.Start = (origin + uint64_t(uFirst) * step % whole) % whole;
  form.Step = uLast < uFirst && step != 0 ? whole - step : step;
  const long double columns = static_cast<long double>(uMax) + 1;
  const long double margin = 2 * (columns + 2) + 0x1p-26L * (mMax + tMax + std::fabs(c) + 1);
  form.Margin = static_cast<uint32_t>(margin) + 1;
  return true;
}

// b plus a step, reduced by W (both below W).
inline uint64_t NextFixed(uint64_t b, uint64_t step, uint64_t whole) {
  b += step;
  return b >= whole ? b - whole : b;
}

// Whether b lies within the margin of a whole number.
inline bool NearWhole(uint64_t b, uint32_t margin) { return uint32_t(uint32_t(b) + margin) < 2 * margin; }

// Columns x0 .. x1 - 1 in fixed point, eight at a time, each column's
// remainder indexing the offset table. Two vectors follow the even and the
// odd columns of each group of eight.
__attribute__((target("avx2"))) void FixedRun(const TColumnWave& wave, const TFixedForm& fixed, const int32_t* table,
                                              int x0, int x1, bool fromRight, int lastColumn, int32_t* out) {
  const uint64_t whole = fixed.Whole, step = fixed.Step;
  alignas(32) uint64_t lanes[8];
  lanes[0] = fixed.Start;
  for (int i = 1; i < 8; ++i) lanes[i] = NextFixed(lanes[i - 1], step, whole);
  const uint64_t step8 = step * 8 % whole;
  __m256i even = _mm256_setr_epi64x(int64_t(lanes[0]), int64_t(lanes[2]), int64_t(lanes[4]), int64_t(lanes[6]));
  __m256i odd = _mm256_setr_epi64x(int64_t(lanes[1]), int64_t(lanes[3]), int64_t(lanes[5]), int64_t(lanes[7]));
  const __m256i stepV = _mm256_set1_epi64x(int64_t(step8)), wholeV = _mm256_set1_epi64x(int64_t(whole));
  const __m256i belowWhole = _mm256_set1_epi64x(int64_t(whole) - 1);
  const __m256i margin = _mm256_set1_epi32(int32_t(fixed.Margin));
  const __m256i sign = _mm256_set1_epi32(std::numeric_limits<int32_t>::min());
  const __m256i twoMargins = _mm256_xor_si256(_mm256_set1_epi32(int32_t(2 * fixed.Margin)), sign);
  int x = x0;
  for (; x + 8 <= x1; x += 8) {
    // Columns x, x + 2, .. in the even vector's high halves, x + 1, .. in the odd one's.
    const __m256i index = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    const __m256i fraction = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    // Unsigned fraction + margin < 2 * margin, compared as signed after flipping the sign bits.
    const __m256i shifted = _mm256_xor_si256(_mm256_add_epi32(fraction, margin), sign);
    const int near = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(twoMargins, shifted)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_i32gather_epi32(table, index, 4));
    if (near != 0) RedoNear(wave, near, x, fromRight, lastColumn, out);
    even = _mm256_add_epi64(even, stepV);
    odd = _mm256_add_epi64(odd, stepV);
    even = _mm256_sub_epi64(even, _mm256_and_si256(_mm256_cmpgt_epi64(even, belowWhole), wholeV));
    odd = _mm256_sub_epi64(odd, _mm256_and_si256(_mm256_cmpgt_epi64(odd, belowWhole), wholeV));
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), even);
  for (uint64_t b = lanes[0]; x < x1; ++x, b = NextFixed(b, step, whole)) {
    out[x] = table[b >> 32];
    if (NearWhole(b, fixed.Margin)) RedoNear(wave, 1, x, fromRight, lastColumn, out);
  }
}

// FixedRun with AVX-512, 32 columns at a time, for a table whose offsets
// fit 16 bits: the table lies in twelve registers (six chunks of 64
// entries), and a column's offset is picked by permutes instead of a
// gather, which reads about one entry a cycle. The columns step in 32-bit
// lanes on a coarser grid of 2^-22 degree (W * 2^22 < 2^31, so a lane plus a
// step stays below 2^32); every kAnchorSteps steps the lanes are set again
// from the 2^-32 form, which steps in whole numbers alongside. Lane i of the
// 32 starts from the anchor's fine value rounded, plus i times the column
// step rounded, and then moves by the 32-column step rounded: each rounding
// is at most half a coarse unit, so after g steps a lane lies within
// (1 + i + g) / 2 < 48 coarse units of its fine value, and the margin grows
// by that, plus one as the fine margin is rounded down.
constexpr int kAnchorSteps = 64;

// The mask of the first n of sixteen lanes (none for n <= 0).
inline __mmask16 FirstLanes(int n) {
  return n >= 16 ? __mmask16(0xFFFF) : n <= 0 ? __mmask16(0) : __mmask16((1u << n) - 1);
}

// GCC 12's AVX-512 intrinsics start some results from an undefined value,
// which its uninitialised-use check reports falsely.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
__attribute__((target("avx512f,avx512bw"))) void FixedRun512(const TColumnWave& wave, const TFixedForm& fixed,
                                                            const int16_t* narrow, int x0, int x1, bool fromRight,
                                                            int lastColumn, int32_t* out) {
  const uint64_t whole = fixed.Whole, step = fixed.Step;
  const uint32_t coarseWhole = uint32_t(whole >> 10);
  const auto coarse = [&](uint64_t b) {
    const uint32_t value = uint32_t((b + 512) >> 10);
    return value >= coarseWhole ? value - coarseWhole : value;
  };
  const uint64_t step32 = step * 32 % whole;
  const uint32_t margin = fixed.Margin / 1024 + (1 + 31 + kAnchorSteps - 1) / 2 + 2;
  // 1, 2, 4, 8 and 16 column steps on the coarse grid, for setting the lanes.
  std::array<uint32_t, 5> steps2;
  steps2[0] = coarse(step);
  for (size_t j = 1; j < steps2.size(); ++j) {
    steps2[j] = 2 * steps2[j - 1];
    if (steps2[j] >= coarseWhole) steps2[j] -= coarseWhole;
  }
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i stepV = _mm512_set1_epi32(int32_t(coarse(step32))), wholeV = _mm512_set1_epi32(int32_t(coarseWhole));
  const __m512i marginV = _mm512_set1_epi32(int32_t(margin)), twoMargins = _mm512_set1_epi32(int32_t(2 * margin));
  const __m512i fraction = _mm512_set1_epi32((1 << 22) - 1);
  const __m512i bit6 = _mm512_set1_epi16(64), bit7 = _mm512_set1_epi16(128), bit8 = _mm512_set1_epi16(256);
  __m512i chunks[12];
  for (int i = 0; i < 12; ++i) chunks[i] = _mm512_loadu_si512(narrow + 32 * i);
  uint64_t anchor = fixed.Start;  // the fine value of column x
  int x = x0;
  while (x < x1) {
    // Lane i: the anchor plus i column steps, adding 1, 2, 4 and 8 steps where i has the bit, then 16 more.
    __m512i low = _mm512_set1_epi32(int32_t(coarse(anchor)));
    for (int j = 0; j < 4; ++j) {
      low = _mm512_mask_add_epi32(low, _mm512_test_epi32_mask(lane, _mm512_set1_epi32(1 << j)), low,
                                  _mm512_set1_epi32(int32_t(steps2[size_t(j)])));
      low = _mm512_min_epu32(low, _mm512_sub_epi32(low, wholeV));
    }
    __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(int32_t(steps2[4])));
    high = _mm512_min_epu32(high, _mm512_sub_epi32(high, wholeV));
    const int steps = std::min(kAnchorSteps, (x1 - x + 31) / 32);
    for (int g = 0; g < steps; ++g, x += 32) {
      // The columns of the run among the 32 (all but in the last step).
      const int left = x1 - x;
      const __mmask16 keepLow = FirstLanes(left), keepHigh = FirstLanes(left - 16);
      // Near a whole number: fraction + margin, wrapped, below 2 * margin.
      const __mmask16 nearLow = _mm512_mask_cmpgt_epi32_mask(
          keepLow, twoMargins, _mm512_and_si512(_mm512_add_epi32(low, marginV), fraction));
      const __mmask16 nearHigh = _mm512_mask_cmpgt_epi32_mask(
          keepHigh, twoMargins, _mm512_and_si512(_mm512_add_epi32(high, marginV), fraction));
      // The 32 remainders as 16-bit lanes; within a chunk of 64 the permute reads bits 0 to 5.
      const __m512i k = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_srli_epi32(low, 22))),
                                           _mm512_cvtepi32_epi16(_mm512_srli_epi32(high, 22)), 1);
      const __m512i c0 = _mm512_permutex2var_epi16(chunks[0], k, chunks[1]);
      const __m512i c1 = _mm512_permutex2var_epi16(chunks[2], k, chunks[3]);
      const __m512i c2 = _mm512_permutex2var_epi16(chunks[4], k, chunks[5]);
      const __m512i c3 = _mm512_permutex2var_epi16(chunks[6], k, chunks[7]);
      const __m512i c4 = _mm512_permutex2var_epi16(chunks[8], k, chunks[9]);
      const __m512i c5 = _mm512_permutex2var_epi16(chunks[10], k, chunks[11]);
      // Then the chunk by bits 6, 7 and 8 of the remainder.
      const __mmask32 m6 = _mm512_test_epi16_mask(k, bit6);
      const __m512i c01 = _mm512_mask_mov_epi16(c0, m6, c1), c23 = _mm512_mask_mov_epi16(c2, m6, c3);
      const __m512i c45 = _mm512_mask_mov_epi16(c4, m6, c5);
      const __m512i c03 = _mm512_mask_mov_epi16(c01, _mm512_test_epi16_mask(k, bit7), c23);
      const __m512i offsets = _mm512_mask_mov_epi16(c03, _mm512_test_epi16_mask(k, bit8), c45);
      _mm512_mask_storeu_epi32(out + x, keepLow, _mm512_cvtepi16_epi32(_mm512_castsi512_si256(offsets)));
      _mm512_mask_storeu_epi32(out + x + 16, keepHigh, _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(offsets, 1)));
      if (nearLow != 0) RedoNear(wave, nearLow, x, fromRight, lastColumn, out);
      if (nearHigh != 0) RedoNear(wave, nearHigh, x + 16, fromRight, lastColumn, out);
      // b + step, less W when that is not below W (the difference wraps otherwise).
      low = _mm512_add_epi32(low, stepV);
      low = _mm512_min_epu32(low, _mm512_sub_epi32(low, wholeV));
      high = _mm512_add_epi32(high, stepV);
      high = _mm512_min_epu32(high, _mm512_sub_epi32(high, wholeV));
    }
    anchor = (anchor + uint64_t(steps) * step32 % whole) % whole;
  }
}

// values[0 .. count - 1] in 16 bits, each known to fit, and zeros up to the
// end of the 384 entries the permutes read.
__attribute__((target("avx512f,avx512bw"))) void Narrow(const int32_t* values, int count, int16_t* narrow) {
  for (int k = 0; k < 384; k += 16) {
    const int n = count - k;
    const __mmask16 lanes = FirstLanes(n);
    const __m512i wide = n > 0 ? _mm512_maskz_loadu_epi32(lanes, values + k) : _mm512_setzero_si512();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(narrow + k), _mm512_cvtepi32_epi16(wide));
  }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Columns x .. x + 3 without a table.
__attribute__((target("avx2"))) inline void FourDirect(const TColumnWave& wave, const TVectorForm& v,
                                                       const double* cosTable, __m256d u, int x, bool fromRight,
                                                       int lastColumn, int32_t* out) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m128i zero = _mm_setzero_si128(), whole = _mm256_cvttpd_epi32(v.WaveLength);
  constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const TFourRemainders r = FourRemainders(u, v.C, v.Phase, v.WaveLength, v.Inverse, v.NearT);
  // The remainder may be one wave length off either way.
  __m128i k = _mm_add_epi32(r.K, _mm_and_si128(_mm_cmplt_epi32(r.K, zero), whole));
  k = _mm_sub_epi32(k, _mm_andnot_si128(_mm_cmplt_epi32(k, whole), whole));
  // Four loads rather than a gather instruction, which is slow on some processors.
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), k);
  const __m256d cosines = _mm256_setr_pd(cosTable[index[0]], cosTable[index[1]], cosTable[index[2]], cosTable[index[3]]);
  const __m256d p = _mm256_mul_pd(cosines, v.A);
  const __m256d o = _mm256_round_pd(p, nearest);
  const int nearP = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(p, o)), v.NearP, _CMP_GE_OQ));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_cvtpd_epi32(o));
  if (const int lanes = r.Near | nearP; lanes != 0) RedoNear(wave, lanes, x, fromRight, lastColumn, out);
}

// Four columns at a time for a run of at least four columns; the last group
// may overlap the one before it (the same values again).
__attribute__((target("avx2"))) void OffsetsAvx2(const TColumnWave& wave, const TDoubleForm& f,
                                                 const double* cosTable, int x0, int x1, bool fromRight,
                                                 int lastColumn, int32_t* out) {
  const TVectorForm v = MakeVectorForm(f, fromRight);
  const __m256d du = _mm256_set1_pd(4 * v.Step);
  __m256d u = FourColumns(v, x0, fromRight, lastColumn);
  int x = x0;
  for (; x + 4 <= x1; x += 4, u = _mm256_add_pd(u, du)) FourDirect(wave, v, cosTable, u, x, fromRight, lastColumn, out);
  if (x < x1) {
    FourDirect(wave, v, cosTable, FourColumns(v, x1 - 4, fromRight, lastColumn), x1 - 4, fromRight, lastColumn, out);
  }
}

// Where the angle changes sign within x0 .. x1 - 1: the first column of the
// second side, or x1 when it keeps its sign (a column where it is 0 belongs
// to either side).
int SignChange(long double c, int32_t phase, int x0, int x1, bool fromRight, int lastColumn) {
  const auto angle = [&](int x) { return static_cast<long double>(fromRight ? lastColumn - x : x) * c + phase; };
  const long double first = angle(x0), last = angle(x1 - 1);
  if (!ChangesSign(first, last)) return x1;
  // The angle is linear in the column: start near its zero and step to the
  // first column past it. The estimate is in double precision, as converting
  // a long double to an integer is slow, and x0 >= 0, so truncating floors.
  const double zero = -static_cast<double>(phase) / static_cast<double>(c);
  const double estimate = fromRight ? lastColumn - zero : zero;
  int x = static_cast<int>(std::clamp(estimate, static_cast<double>(x0), static_cast<double>(x1 - 1)));
  const auto firstSide = [&](int column) { return first < 0 ? angle(column) <= 0 : angle(column) >= 0; };
  while (x > x0 && !firstSide(x - 1)) --x;
  while (x < x1 && firstSide(x)) ++x;
  return x;
}

// A run of at least eight columns: the offset of each remainder from the
// table (filled unless it holds this amplitude and wave length), then each
// side of the angle's sign in fixed point; a side that cannot take it
// (angles too large) takes the double forms.
__attribute__((target("avx2"))) void OffsetsByTable(const TColumnWave& wave, const TDoubleForm& f, long double a,
                                                    long double c, int32_t phase, int64_t waveLength,
                                                    const double* cosTable, int x0, int x1, bool fromRight,
                                                    int lastColumn, int32_t* out, TOffsetTable& table) {
  const bool wide = VectorLevel() >= TVectorLevel::Avx512;
  if (table.WaveLength != waveLength || table.A != a) {
    FillOffsetTable(wave, f, cosTable, table.Values);
    table.A = a;
    table.WaveLength = waveLength;
    // The 16-bit copy for FixedRun512, when every offset fits:
    // |Round(c * A)| <= |A| + 1/2 for |c| <= 1.
    table.NarrowFits = wide && std::fabs(a) <= INT16_MAX - 1;
    if (table.NarrowFits) Narrow(table.Values.data(), int(waveLength), table.Narrow.data());
  }
  const int split = SignChange(c, phase, x0, x1, fromRight, lastColumn);
  for (const auto& [a, b] : {std::pair{x0, split}, std::pair{split, x1}}) {
    if (a >= b) continue;
    const int64_t uFirst = fromRight ? lastColumn - a : a, uLast = fromRight ? lastColumn - (b - 1) : b - 1;
    if (TFixedForm fixed; FixedFormFits(c, phase, waveLength, uFirst, uLast, fixed)) {
      if (wide && table.NarrowFits) {
        FixedRun512(wave, fixed, table.Narrow.data(), a, b, fromRight, lastColumn, out);
      } else {
        FixedRun(wave, fixed, table.Values.data(), a, b, fromRight, lastColumn, out);
      }
    } else if (b - a >= 4) {
      OffsetsAvx2(wave, f, cosTable, a, b, fromRight, lastColumn, out);
    } else {
      OffsetsScalar(wave, f, cosTable, a, b, fromRight, lastColumn, out);
    }
  }
}

}  // namespace

TColumnWave::TColumnWave(long double a, long double f, int32_t phase, int64_t waveLength, int row, int height,
                         const double* cosTable)
    : TColumnWave(a, f, ColumnFactor(f, row, height), phase, waveLength, row, height, cosTable) {}

TColumnWave::TColumnWave(long double a, long double f, long double c, int32_t phase, int64_t waveLength, int row,
                         int height, const double* cosTable)
    : FF(f),
      FHalfRows(height - row / 2.0L),
      FHeight(height),
      FA(a),
      FC(c),
      FPhase(phase),
      FWaveLength(waveLength),
      FCosTable(cosTable) {}

long double TColumnWave::ColumnFactor(long double f, int row, int height) {
  return f / 2.0L * (height - row / 2.0L) / height;
}

int64_t TColumnWave::ExactAngle(int64_t u) const {
  return RoundInline(static_cast<long double>(u) * FF / 2.0L * FHalfRows / FHeight + FPhase);
}

int32_t TColumnWave::ExactOffset(int64_t u) const {
  int64_t k = ExactAngle(u) % FWaveLength;
  if (k < 0) k = -k;
  if (k >= 360) k %= 360;
  return ExactProduct(static_cast<int>(k));
}

int32_t TColumnWave::ExactProduct(int k) const { return static_cast<int32_t>(RoundInline(FCosTable[k] * FA)); }

bool TColumnWave::Vectorised() { return VectorLevel() >= TVectorLevel::Avx2; }

void TColumnWave::OffsetsExact(int x0, int x1, bool fromRight, int lastColumn, int32_t* out) const {
  for (int x = x0; x < x1; ++x) out[x] = ExactOffset(fromRight ? lastColumn - x : x);
}

void TColumnWave::Offsets(int x0, int x1, bool fromRight, int lastColumn, int32_t* out, TOffsetTable* table) const {
  if (x0 >= x1) return;
  const int64_t uFirst = fromRight ? lastColumn - x0 : x0;
  const int64_t uLast = fromRight ? lastColumn - (x1 - 1) : x1 - 1;
  TDoubleForm form;
  if (!DoubleFormFits(FC, FPhase, FA, FWaveLength, uFirst, uLast, form)) {
    OffsetsExact(x0, x1, fromRight, lastColumn, out);
  } else if (Vectorised() && x1 - x0 >= 8 &&
             (2 * int64_t(x1 - x0) >= FWaveLength ||
              (table != nullptr && table->WaveLength == FWaveLength && table->A == FA))) {
    TOffsetTable own;
    OffsetsByTable(*this, form, FA, FC, FPhase, FWaveLength, FCosTable, x0, x1, fromRight, lastColumn, out,
                   table != nullptr ? *table : own);
  } else if (Vectorised() && x1 - x0 >= 4) {
    OffsetsAvx2(*this, form, FCosTable, x0, x1, fromRight, lastColumn, out);
  } else {
    OffsetsScalar(*this, form, FCosTable, x0, x1, fromRight, lastColumn, out);
  }
}

}  // namespace velmora
