#include "engine/TColumnWave.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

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
// The double form is used for a run only when |t| < 2^50 and |A| < 2^30 at
// both of its ends (t is linear in u, so everywhere between), so that the
// rounding by adding 1.5 * 2^52 and the conversions are exact, and only when
// WaveLength <= 360, so that the remainder indexes the table directly.

namespace velmora {

namespace {

// Round (halves to even, extended precision) without a library call.
inline int64_t RoundExtended(long double value) {
  if (std::fabs(value) < 0x1p62L) {
    constexpr long double magic = 0x1.8p63L;
    return static_cast<int64_t>((value + magic) - magic);
  }
  if (!(std::fabs(value) < 0x1p63L)) return std::numeric_limits<int64_t>::min();
  return Round(value);
}

// Round to the nearest whole number, halves to even, for |value| < 2^51.
inline double RoundDouble(double value) {
  constexpr double magic = 0x1.8p52;
  volatile double sum = value + magic;  // no reassociation across the rounding
  return sum - magic;
}

std::atomic<bool> GVectorised{true};
thread_local int64_t GExactColumns = 0;

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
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

// One column in the double form; false when it lies too near a boundary.
inline bool DoubleOffset(const TDoubleForm& f, const double* cosTable, double u, int32_t& offset) {
  const double a = std::fabs(u * f.C + f.Phase);
  const double n = RoundDouble(a);
  if (std::fabs(a - n) >= f.HalfMinusMt) return false;
  double k = n - std::floor(n * f.InvWaveLength) * f.WaveLength;
  if (k < 0) k += f.WaveLength;
  if (k >= f.WaveLength) k -= f.WaveLength;
  const double p = cosTable[static_cast<int>(k)] * f.A;
  const double o = RoundDouble(p);
  if (std::fabs(p - o) >= f.HalfMinusMp) return false;
  offset = static_cast<int32_t>(o);
  return true;
}

void OffsetsScalar(const TColumnWave& wave, const TDoubleForm& f, const double* cosTable, int x0, int x1,
                   bool fromRight, int lastColumn, int32_t* out) {
  for (int x = x0; x < x1; ++x) {
    const int u = fromRight ? lastColumn - x : x;
    if (!DoubleOffset(f, cosTable, u, out[x])) {
      out[x] = wave.ExactOffset(u);
      ++GExactColumns;
    }
  }
}

// Four columns at a time; the columns of a group that lie too near a
// boundary are done again in the extended form.
__attribute__((target("avx2,fma"))) void OffsetsAvx2(const TColumnWave& wave, const TDoubleForm& f,
                                                     const double* cosTable, int x0, int x1, bool fromRight,
                                                     int lastColumn, int32_t* out) {
  const __m256d c = _mm256_set1_pd(f.C), phase = _mm256_set1_pd(f.Phase), amplitude = _mm256_set1_pd(f.A);
  const __m256d waveLength = _mm256_set1_pd(f.WaveLength), inverse = _mm256_set1_pd(f.InvWaveLength);
  const __m256d nearT = _mm256_set1_pd(f.HalfMinusMt), nearP = _mm256_set1_pd(f.HalfMinusMp);
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const double step = fromRight ? -1.0 : 1.0;
  const double u0 = fromRight ? lastColumn - x0 : x0;
  __m256d u = _mm256_setr_pd(u0, u0 + step, u0 + 2 * step, u0 + 3 * step);
  const __m256d du = _mm256_set1_pd(4 * step);
  int x = x0;
  for (; x + 4 <= x1; x += 4, u = _mm256_add_pd(u, du)) {
    const __m256d a = _mm256_andnot_pd(sign, _mm256_add_pd(_mm256_mul_pd(u, c), phase));
    const __m256d n = _mm256_round_pd(a, nearest);
    __m256d bad = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(a, n)), nearT, _CMP_GE_OQ);
    __m256d k = _mm256_fnmadd_pd(_mm256_floor_pd(_mm256_mul_pd(n, inverse)), waveLength, n);
    k = _mm256_add_pd(k, _mm256_and_pd(_mm256_cmp_pd(k, zero, _CMP_LT_OQ), waveLength));
    k = _mm256_sub_pd(k, _mm256_and_pd(_mm256_cmp_pd(k, waveLength, _CMP_GE_OQ), waveLength));
    // Four loads rather than a gather instruction, which is slow on some processors.
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm256_cvttpd_epi32(k));
    const __m256d cosines = _mm256_setr_pd(cosTable[index[0]], cosTable[index[1]], cosTable[index[2]], cosTable[index[3]]);
    const __m256d p = _mm256_mul_pd(cosines, amplitude);
    const __m256d o = _mm256_round_pd(p, nearest);
    bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(p, o)), nearP, _CMP_GE_OQ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_cvtpd_epi32(o));
    if (const int lanes = _mm256_movemask_pd(bad); lanes != 0) {
      for (int lane = 0; lane < 4; ++lane) {
        if (!(lanes & (1 << lane))) continue;
        const int column = x + lane;
        out[column] = wave.ExactOffset(fromRight ? lastColumn - column : column);
        ++GExactColumns;
      }
    }
  }
  OffsetsScalar(wave, f, cosTable, x, x1, fromRight, lastColumn, out);
}

}  // namespace

TColumnWave::TColumnWave(long double a, long double f, int32_t phase, int64_t waveLength, int row, int height,
                         const double* cosTable)
    : FF(f),
      FHalfRows(height - row / 2.0L),
      FHeight(height),
      FPhase(phase),
      FA(a),
      FC(f / 2.0L * (height - row / 2.0L) / height),
      FWaveLength(waveLength),
      FCosTable(cosTable) {}

int64_t TColumnWave::ExactAngle(int64_t u) const {
  return RoundExtended(static_cast<long double>(u) * FF / 2.0L * FHalfRows / FHeight + FPhase);
}

int32_t TColumnWave::ExactOffset(int64_t u) const {
  int64_t k = ExactAngle(u) % FWaveLength;
  if (k < 0) k = -k;
  if (k >= 360) k %= 360;
  return static_cast<int32_t>(RoundExtended(FCosTable[k] * FA));
}

bool TColumnWave::Vectorised() { return GVectorised.load(std::memory_order_relaxed) && CpuHasAvx2(); }

void TColumnWave::SetVectorised(bool on) { GVectorised.store(on, std::memory_order_relaxed); }

int64_t TColumnWave::ExactColumns() { return GExactColumns; }

void TColumnWave::OffsetsExact(int x0, int x1, bool fromRight, int lastColumn, int32_t* out) const {
  for (int x = x0; x < x1; ++x) out[x] = ExactOffset(fromRight ? lastColumn - x : x);
  GExactColumns += x1 - x0;
}

void TColumnWave::Offsets(int x0, int x1, bool fromRight, int lastColumn, int32_t* out) const {
  GExactColumns = 0;
  if (x0 >= x1) return;
  const int64_t uFirst = fromRight ? lastColumn - x0 : x0;
  const int64_t uLast = fromRight ? lastColumn - (x1 - 1) : x1 - 1;
  TDoubleForm form;
  if (!DoubleFormFits(FC, static_cast<int32_t>(FPhase), FA, FWaveLength, uFirst, uLast, form)) {
    OffsetsExact(x0, x1, fromRight, lastColumn, out);
  } else if (Vectorised()) {
    OffsetsAvx2(*this, form, FCosTable, x0, x1, fromRight, lastColumn, out);
  } else {
    OffsetsScalar(*this, form, FCosTable, x0, x1, fromRight, lastColumn, out);
  }
}

}  // namespace velmora
