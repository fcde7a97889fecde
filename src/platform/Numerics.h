#pragma once
// The arithmetic every subsystem shares.
//
// Round rounds to the nearest integer with halves to the even neighbour and is
// computed in extended precision (long double is the 80-bit type on x86-64).
// Integer division: C++ '/' already truncates toward zero and '%' already takes
// the dividend's sign, which is exactly what the file formats and the motion
// arithmetic expect, so plain operators are used for div and rem.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

namespace velmora {

// π in extended precision, for every angle the program turns.
constexpr long double Pi = 3.14159265358979323846264338327950288L;

// Nearest integer, ties to even (the FPU's default mode), in extended precision.
// rintl rounds exactly as nearbyintl in the default mode, but without saving and
// restoring the floating-point environment, which made each call some 50 times slower.
inline int64_t Round(long double value) { return static_cast<int64_t>(std::rintl(value)); }

// Round without a library call, for the inner loops: adding 1.5 * 2^63
// leaves no fraction bits, so the FPU rounds in its default mode (halves to
// even), as Round does. The sum lies in (2^63, 2^64), so its 64-bit mantissa
// (the first eight bytes of the 80-bit value) is the sum itself as an
// integer: reading it back saves converting with the truncating rounding
// mode, which costs two slow control-word changes per value. A value beyond
// the 64-bit range gives the FPU's "integer indefinite", the smallest int64_t.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the rounding needs the 64-bit mantissa of x86-64's 80-bit long double");
inline int64_t RoundInline(long double value) {
  // Below 2^62 - 1 even the rounded value keeps the sum under 2^64.
  if (std::fabs(value) < 0x1p62L - 1) {
    constexpr long double magic = 0x1.8p63L;
    const long double sum = value + magic;
    uint64_t mantissa;
    std::memcpy(&mantissa, &sum, sizeof mantissa);
    return static_cast<int64_t>(mantissa - 0xC000000000000000u);
  }
  if (!(std::fabs(value) < 0x1p63L)) return std::numeric_limits<int64_t>::min();
  return Round(value);
}

// Truncating division and dividend-signed remainder, named for readability where
// the algorithm spells them out.
constexpr int64_t Div(int64_t a, int64_t b) { return a / b; }
constexpr int64_t Rem(int64_t a, int64_t b) { return a % b; }

// Cosine of an angle in degrees, computed in extended precision, delivered as
// double. The angle is first folded into [0, 90] degrees by the cosine's
// symmetries (exact in degrees), and 0 and 90 give exactly 1 and 0: the C
// libraries round cos near its zeros differently (MinGW's cosl gives
// -2.71e-20 for 90 degrees, glibc's -2.51e-20), elsewhere in the fold they
// deliver the same doubles, so every system gets the same table.
inline double DegCos(long double degrees) {
  long double d = std::fabs(std::fmod(degrees, 360.0L));
  if (d > 180.0L) d = 360.0L - d;
  const bool negate = d > 90.0L;
  if (negate) d = 180.0L - d;
  const long double c = d == 0.0L ? 1.0L : d == 90.0L ? 0.0L : std::cos(d * Pi / 180.0L);
  return static_cast<double>(negate ? -c : c);
}

}  // namespace velmora
