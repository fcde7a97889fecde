#include <gtest/gtest.h>

#include <limits>

#include "platform/Numerics.h"
#include "platform/TRandom.h"

using namespace velmora;

TEST(Round, HalvesGoToTheEvenNeighbour) {
  struct Case { long double in; int64_t out; };
  for (Case c : {Case{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2},
                 {2.4999999L, 2}, {2.5000001L, 3}, {-7.6L, -8}}) {
    EXPECT_EQ(Round(c.in), c.out) << static_cast<double>(c.in);
  }
}

TEST(Round, ExtendedPrecisionKeepsAHalfThatDoubleWouldLose) {
  // 2^53 + 0.5 is not representable as a double but is as a long double.
  long double v = 9007199254740992.0L + 0.5L;
  EXPECT_EQ(Round(v), 9007199254740992LL);
  EXPECT_EQ(Round(v + 1.0L), 9007199254740994LL);
}

// The inline form agrees with Round wherever Round has an int64_t result,
// across the switch from the added constant to the library call just below
// 2^62 (where a value rounding up to 2^62 would carry the sum out of its range).
TEST(RoundInline, AgreesWithRoundUpToTheEdgesOfTheRange) {
  const long double cases[] = {0.5L, 1.5L, 2.5L, -0.5L, -2.5L, 2.4999999L, -7.6L, 9007199254740992.5L,
                               0x1p62L - 2.5L, 0x1p62L - 1.5L, -(0x1p62L - 1.5L), 0x1p62L - 1, 0x1p62L - 0.5L,
                               -(0x1p62L - 0.5L), 0x1p62L, -0x1p62L, 0x1p62L + 1, 0x1p63L - 1, -0x1p63L + 1};
  for (long double value : cases) EXPECT_EQ(RoundInline(value), Round(value)) << static_cast<double>(value);
}

TEST(RoundInline, OutOfRangeGivesTheSmallestInteger) {
  for (long double value : {0x1p63L, -0x1p64L, 1e30L, std::numeric_limits<long double>::quiet_NaN()})
    EXPECT_EQ(RoundInline(value), std::numeric_limits<int64_t>::min()) << static_cast<double>(value);
}

TEST(DivRem, TruncateTowardZeroAndKeepTheDividendSign) {
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Rem(-7, 2), -1);
  EXPECT_EQ(Div(7, -2), -3);
  EXPECT_EQ(Rem(7, -2), 1);
}

TEST(TRandom, StaysInRangeAndNeverDrawsTheLargerBound) {
  TRandom r(42);
  bool seenLow = false, seenHigh = false;
  for (int i = 0; i < 10000; ++i) {
    int v = r.Random(10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    int w = r.RandomRange(7, 3);
    ASSERT_GE(w, 3);
    ASSERT_LT(w, 7);
    seenLow |= w == 3;
    seenHigh |= w == 6;
  }
  EXPECT_TRUE(seenLow && seenHigh);
  EXPECT_EQ(r.Random(0), 0);
  EXPECT_EQ(r.Random(-3), 0);
  EXPECT_EQ(r.RandomRange(5, 5), 5);
}

TEST(TRandom, SameSeedSameSequence) {
  TRandom a(7), b(7);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Random(1000), b.Random(1000));
}
