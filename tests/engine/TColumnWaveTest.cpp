// The column offsets of directions 2 to 5: the fast forms (the table, four
// columns at a time, and one at a time) against a literal computation in
// extended precision written apart from the engine (WaveReference.h), with
// angles and products placed on and next to rounding boundaries, where only
// the fall-back to the extended-precision form gets them right.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/TColumnWave.h"
#include "platform/CpuFeatures.h"
#include "platform/TRandom.h"
#include "WaveReference.h"

using namespace velmora;

namespace {

std::vector<double> CosTable() {
  std::vector<double> table(361);
  for (int i = 0; i <= 360; ++i) table[size_t(i)] = double(std::cos(i * 3.14159265358979323846264338327950288L / 180));
  return table;
}

struct ColumnCase {
  const char* Name;
  long double A, F;
  int32_t Phase;
  int64_t WaveLength;
  int Row, Height, Width;
  bool FromRight;
};

// The offset of column u of a case's row, computed literally.
int Expected(const std::vector<double>& table, long double a, long double f, int32_t phase, int64_t waveLength,
             int row, int height, int u) {
  return wavereference::ColumnOffset(table.data(), a, f, phase, waveLength, u, row, height);
}

class ColumnWaveForms : public ::testing::TestWithParam<ColumnCase> {
protected:
  void TearDown() override { CapVectorLevel(TVectorLevel::Avx512); }
};

// Every form gives every column the offset of the literal computation, also
// where the case puts columns on or next to a boundary.
TEST_P(ColumnWaveForms, EveryColumnMatchesTheExtendedForm) {
  const ColumnCase& c = GetParam();
  const std::vector<double> table = CosTable();
  const TColumnWave wave(c.A, c.F, c.Phase, c.WaveLength, c.Row, c.Height, table.data());
  // AVX-512 (sixteen-bit table), AVX2, and the one-column double form.
  for (TVectorLevel level : {TVectorLevel::Avx512, TVectorLevel::Avx2, TVectorLevel::Sse2}) {
    CapVectorLevel(level);
    const bool vectorised = level >= TVectorLevel::Avx2;
    ASSERT_EQ(TColumnWave::Vectorised(), vectorised && DetectedVectorLevel() >= TVectorLevel::Avx2);
    // Start at an odd column so that the groups of four are not aligned.
    std::vector<int32_t> out(size_t(c.Width) + 3, 12345);
    wave.Offsets(3, c.Width, c.FromRight, c.Width - 1, out.data());
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out[size_t(x)], 12345) << "column " << x << " written";
    for (int x = 3; x < c.Width; ++x) {
      const int u = c.FromRight ? c.Width - 1 - x : x;
      ASSERT_EQ(out[size_t(x)], Expected(table, c.A, c.F, c.Phase, c.WaveLength, c.Row, c.Height, u))
          << "column " << x << " at vector level " << int(level);
    }
  }
}

// The literal angles these cases lean on, so that a case does test what it says.
TEST(ColumnWaveBoundaries, HalvesRoundToEvenAndTinyExcessesRoundUp) {
  const std::vector<double> table = CosTable();
  // Row 0: C = F / 2, so F = 1 puts every odd column on a half.
  const TColumnWave halves(100, 1, 0, 360, 0, 100, table.data());
  EXPECT_EQ(halves.ExactAngle(1), 0);  // 0.5
  EXPECT_EQ(halves.ExactAngle(3), 2);  // 1.5
  EXPECT_EQ(halves.ExactAngle(5), 2);  // 2.5
  // 2^-56 above a half (F = 1 + 2^-55): the extended form rounds up, a double
  // could not tell.
  const TColumnWave above(100, 1 + 0x1p-55L, 90, 360, 0, 100, table.data());
  EXPECT_EQ(above.ExactAngle(1), 91);
  EXPECT_EQ(above.ExactOffset(1), -2);  // cos 91 * 100 = -1.745, where cos 90 * 100 gives 0
  // Products: cos 0 * 2.5 is a half (even: 2); 2^-60 more rounds to 3.
  EXPECT_EQ(TColumnWave(2.5L, 0, 0, 360, 0, 100, table.data()).ExactOffset(7), 2);
  EXPECT_EQ(TColumnWave(2.5L + 0x1p-60L, 0, 0, 360, 0, 100, table.data()).ExactOffset(7), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnWaveForms,
    ::testing::Values(
        // {A, F, Phase, WaveLength, Row, Height, Width, FromRight}
        // Ordinary rows of the bench scene: 17 periods, perspective amplitudes.
        ColumnCase{"Ordinary", 7.25L, 17, 1234, 360, 700, 1080, 1920, false},
        ColumnCase{"OrdinaryFromRight", 7.25L, 17, 1234, 360, 700, 1080, 1920, true},
        ColumnCase{"NegativePhase", 11.0L / 3, 9, -987654, 360, 500, 1080, 1920, false},
        ColumnCase{"LargePhase", 12, 8, 2147000000, 360, 1079, 1080, 1920, true},
        ColumnCase{"LargeNegativePhase", 12, 8, -2147000000, 360, 1, 1080, 1920, false},
        ColumnCase{"WaveLength90", 6, 4.0L / 4, 77, 90, 10, 200, 500, false},
        ColumnCase{"WaveLength1", 6, 4.0L / 360, 77, 1, 10, 200, 50, false},
        ColumnCase{"WaveLength200", 30, 9.0L / (360.0L / 200), -5, 200, 150, 300, 640, true},
        ColumnCase{"LongWaveLengthTakesTheExactForm", 30, 9.0L / (360.0L / 1000), 5, 1000, 150, 300, 64, false},
        ColumnCase{"HugeFrequencyTakesTheExactForm", 30, 1e15L, 5, 360, 150, 300, 64, false},
        ColumnCase{"ZeroAmplitude", 0, 17, 40, 360, 3, 100, 70, false},
        // On the boundaries.
        ColumnCase{"AnglesOnHalves", 100, 1, 0, 360, 0, 100, 200, false},
        ColumnCase{"AnglesOnHalvesOddPhase", 100, 1, 7, 360, 0, 100, 200, true},
        ColumnCase{"AnglesJustAboveHalves", 100, 1 + 0x1p-55L, 90, 360, 0, 100, 200, false},
        ColumnCase{"AnglesJustBelowHalves", 100, 1 - 0x1p-55L, 90, 360, 0, 100, 200, false},
        ColumnCase{"ProductsOnHalves", 2.5L, 0, 0, 360, 0, 100, 40, false},
        ColumnCase{"ProductsJustAboveHalves", 2.5L + 0x1p-60L, 0, 0, 360, 0, 100, 40, false},
        ColumnCase{"ProductsJustBelowHalves", 3.5L - 0x1p-60L, 0, 360, 360, 0, 100, 40, true},
        // Runs long enough for the table of offsets by remainder.
        ColumnCase{"TableProductsOnHalves", 2.5L, 3, 0, 360, 0, 100, 400, false},
        ColumnCase{"TableProductsJustAboveHalves", 2.5L + 0x1p-60L, 3, 0, 360, 0, 100, 400, true},
        ColumnCase{"TableAnglesJustBelowHalves", 100, 1 - 0x1p-55L, 90, 90, 0, 100, 203, false},
        ColumnCase{"TableWaveLength7", 40, 5.0L / (360.0L / 7), -12345, 7, 33, 100, 29, true},
        // Long runs: the angle followed column by column in fixed point, on
        // halves far from the run's start, through 0, and below 0 throughout.
        ColumnCase{"TableAnglesOnHalvesWide", 100, 1, 0, 360, 0, 100, 5000, true},
        ColumnCase{"TableAnglesNearHalvesWide", 100, 1 + 0x1p-40L, 0, 360, 0, 100, 5000, false},
        ColumnCase{"TableAnglesCrossZero", 7.25L, 17, -5000, 360, 10, 1080, 1920, false},
        ColumnCase{"TableAnglesCrossZeroFromRight", 7.25L, 17, -5000, 360, 10, 1080, 1920, true},
        ColumnCase{"TableAnglesBelowZeroFromRight", 7.25L, 17, -50000, 360, 900, 1080, 1920, true},
        ColumnCase{"TableNegativeFrequency", 9.5L, -13, 4321, 360, 200, 1080, 1920, false},
        // Offsets at and past the 16-bit table of the AVX-512 form.
        ColumnCase{"TableAmplitudeAtSixteenBits", 32766.25L, 17, 1234, 360, 700, 1080, 1920, false},
        ColumnCase{"TableAmplitudePastSixteenBits", 40000.25L, 17, 1234, 360, 700, 1080, 1920, true},
        ColumnCase{"TableNegativeAmplitudePastSixteenBits", -40000.25L, 17, -777, 200, 700, 1080, 1920, false}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.Name); });

// Random rows, phases, frequencies, amplitudes and wave lengths; the
// amplitudes and frequencies as perspective makes them (sums of thirds).
TEST(ColumnWaveSweep, RandomRowsMatchTheExtendedForm) {
  const std::vector<double> table = CosTable();
  TRandom random(77);
  std::vector<int32_t> out(300);
  for (int n = 0; n < 3000; ++n) {
    const int height = 1 + random.Random(1200);
    const int row = random.Random(height);
    const long double a = random.Random(40) + random.Random(3000) / 3.0L;
    const long double f = (random.Random(60) - random.Random(3) / 7.0L) / (360.0L / (1 + random.Random(360)));
    const int32_t phase = int32_t(random.Random(2000000)) - 1000000;
    const int64_t waveLength = 1 + random.Random(400);
    const int width = 1 + random.Random(300);
    const bool fromRight = random.Random(2) == 1;
    const TColumnWave wave(a, f, phase, waveLength, row, height, table.data());
    CapVectorLevel(std::array{TVectorLevel::Avx512, TVectorLevel::Avx2, TVectorLevel::Sse2}[size_t(n % 3)]);
    wave.Offsets(0, width, fromRight, width - 1, out.data());
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(out[size_t(x)], Expected(table, a, f, phase, waveLength, row, height, fromRight ? width - 1 - x : x))
          << "row set " << n << " column " << x;
  }
  CapVectorLevel(TVectorLevel::Avx512);
}

// Runs anywhere in a row that keep one offset table between them, as the
// runs of a row do: a table filled by a long run serves the shorter runs of
// the same amplitude and wave length, and no run takes a table of another.
TEST(ColumnWaveSweep, RunsSharingATableMatchTheExtendedForm) {
  const std::vector<double> table = CosTable();
  TRandom random(91);
  TColumnWave::TOffsetTable kept;
  const long double amplitudes[] = {6.5L, 6.5L + 1 / 3.0L, 40.25L, 0.75L};
  const int64_t waveLengths[] = {360, 200, 90, 37};
  std::vector<int32_t> out(2000);
  for (int n = 0; n < 4000; ++n) {
    const int width = 40 + random.Random(1960);
    const int x0 = random.Random(width - 8);
    // Every other run is short: below half a wave length, so only a kept table serves it.
    const int x1 = n % 2 == 0 ? width : x0 + 8 + random.Random(std::min(width - x0 - 8, 10) + 1);
    const long double a = amplitudes[random.Random(4)];
    const long double f = (1 + random.Random(40)) / 3.0L;
    const int32_t phase = int32_t(random.Random(200000)) - 100000;
    const int64_t waveLength = waveLengths[random.Random(4)];
    const bool fromRight = random.Random(2) == 1;
    const int row = random.Random(1080);
    const TColumnWave wave(a, f, phase, waveLength, row, 1080, table.data());
    // A table filled at one vector level serves the next run at another.
    CapVectorLevel(std::array{TVectorLevel::Avx512, TVectorLevel::Avx2, TVectorLevel::Avx512}[size_t(n % 3)]);
    std::fill(out.begin(), out.end(), 12345);
    wave.Offsets(x0, x1, fromRight, width - 1, out.data(), &kept);
    for (int x = x0; x < x1; ++x)
      ASSERT_EQ(out[size_t(x)], Expected(table, a, f, phase, waveLength, row, 1080, fromRight ? width - 1 - x : x))
          << "run " << n << " column " << x;
    // Nothing written around the run (the wide forms store whole groups under a mask).
    for (size_t x = 0; x < out.size(); ++x) {
      if (int(x) < x0 || int(x) >= x1) {
        ASSERT_EQ(out[x], 12345) << "run " << n << " column " << x;
      }
    }
  }
  CapVectorLevel(TVectorLevel::Avx512);
}

}  // namespace
