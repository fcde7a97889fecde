#pragma once
// The vertical offsets of one row of a layer whose waves run along the
// columns (directions 2 to 5). For column u (counted from the left or the
// right edge) the angle is t' = u * F / 2 * (Height - r / 2) / Height + Phase
// and the offset Round(CosTable[|Round(t') rem WaveLength|] * A), everything
// in extended precision with halves rounded to even.
//
// Offsets forms the same values in double precision, several columns at a
// time where the processor has AVX2, and falls back to the extended-precision
// form for any column whose angle or product lies too near a rounding
// boundary for the double form to be sure (see TColumnWave.cpp for the
// bound). A run at least half a wave length long forms the product of each
// remainder once, in a table, rather than once per column, and follows the
// angle from column to column in fixed point, reduced by the wave length, with
// the same fallback near a boundary; with AVX-512 it picks 32 columns' table
// entries at a time from registers. The result is the same as ExactOffset
// for every column.
#include <array>
#include <cstdint>

namespace velmora {

class TColumnWave {
public:
  // Round(CosTable[k] * A) for every remainder k of one amplitude and wave
  // length. A caller that keeps one from run to run (the runs of a layer in
  // one row share their amplitude) fills it once for all of them.
  struct TOffsetTable {
    long double A = 0;
    int64_t WaveLength = 0;  // 0: not filled
    std::array<int32_t, 360> Values;  // entries below WaveLength, once filled
    // The same in 16 bits, where AVX-512 runs and they fit (the rest unused).
    std::array<int16_t, 384> Narrow;
    bool NarrowFits = false;
  };

  // a, f: the layer's amplitude and frequency in this row; row r of a picture
  // of `height` rows; cosTable: cos of 0..360 degrees.
  TColumnWave(long double a, long double f, int32_t phase, int64_t waveLength, int row, int height,
              const double* cosTable);
  // The same with the row's column factor c = ColumnFactor(f, row, height)
  // made beforehand (it does not change from frame to frame).
  TColumnWave(long double a, long double f, long double c, int32_t phase, int64_t waveLength, int row, int height,
              const double* cosTable);

  // F / 2 * (Height - r / 2) / Height: the angle grows by this from column to column.
  static long double ColumnFactor(long double f, int row, int height);

  // The angle and offset of column u, computed as written.
  int64_t ExactAngle(int64_t u) const;
  int32_t ExactOffset(int64_t u) const;
  // Round(CosTable[k] * A) as written, for a remainder 0 <= k < 360.
  int32_t ExactProduct(int k) const;

  // out[x] := the offset of column x for x0 <= x < x1, where u = x, or
  // lastColumn - x when fromRight. A run takes the table form when it is long
  // enough to fill the table, or when `table` already holds this row's
  // amplitude and wave length; without `table` it uses one of its own.
  void Offsets(int x0, int x1, bool fromRight, int lastColumn, int32_t* out, TOffsetTable* table = nullptr) const;

  // Whether Offsets runs the four-column form: the processor has AVX2 and
  // FMA, and the vector level is not capped below it (tests cap it to run the
  // one-column double form).
  static bool Vectorised();

private:
  void OffsetsExact(int x0, int x1, bool fromRight, int lastColumn, int32_t* out) const;

  long double FF, FHalfRows, FHeight, FA, FC;
  int32_t FPhase;  // kept whole: a long double converted back to an integer is slow
  int64_t FWaveLength;
  const double* FCosTable;
};

}  // namespace velmora
