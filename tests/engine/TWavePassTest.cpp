#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "WaveReference.h"
#include "engine/TWavePass.h"
#include "platform/CpuFeatures.h"
#include "platform/TRandom.h"
#include "project/AreaMask.h"

using namespace velmora;

namespace {

constexpr TColor32 Untouched = 0x00ABCDEFu;

// A picture whose pixel tells where it came from: row in bits 12..23, column below.
TColor32 Coded(int x, int y) { return 0xFF000000u | (TColor32(y) << 12) | TColor32(x); }
int RowOf(TColor32 c) { return int((c >> 12) & 0xFFF); }

TBitmap32 CodedPicture(int w, int h) {
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, Coded(x, y));
  return bmp;
}

// Mask rows top .. bottom (inclusive) painted with layer number `layer` (1..6).
void PaintRows(TBitmap32& mask, int layer, int top, int bottom, int left = 0, int right = -1) {
  if (right < 0) right = mask.Width() - 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) mask.SetPixel(x, y, MaskIndexToColor(layer));
}

TWaveParam Flat() {
  TWaveParam p;
  p.Amplitude = 0;
  p.Frequency = 1;
  p.WaveSpeed = 0;
  p.Direction = 1;
  p.WaveOn = true;
  p.WaveLength = 360;
  return p;
}

// One wave pass over a picture, with its records held here.
struct Scene {
  Scene(int w, int h) : Background(CodedPicture(w, h)), Mask(w, h), Wave(w, h) {
    for (TWaveParam& p : Params) p = Flat();
  }
  void Build(uint32_t seed = 7) {
    TWavePass::TWaveParams pointers;
    for (size_t i = 0; i < 8; ++i) pointers[i] = &Params[i];
    TRandom random(seed);
    Pass.Build(Background, Mask, pointers, Wave, random);
    for (int y = 0; y < Wave.Height(); ++y)
      for (int x = 0; x < Wave.Width(); ++x) Wave.SetPixel(x, y, Untouched);
  }
  TBitmap32 Background, Mask, Wave;
  std::array<TWaveParam, 8> Params;
  TWavePass Pass;
};

}  // namespace

TEST(WavePassTables, CosTableHoldsWholeDegreesAndTableCosFoldsTheSign) {
  TWavePass pass;
  EXPECT_EQ(pass.CosTable(0), 1.0);
  EXPECT_EQ(pass.CosTable(180), -1.0);
  EXPECT_NEAR(pass.CosTable(60), 0.5, 1e-15);
  EXPECT_EQ(pass.TableCos(-60), pass.CosTable(60));
  EXPECT_EQ(pass.TableCos(420), pass.CosTable(60));
  EXPECT_EQ(pass.TableCos(-780), pass.CosTable(60));
  EXPECT_EQ(pass.TableCos(359.5L), pass.CosTable(0));  // Round(359.5) = 360 -> 0
}

// The cosines the waves and the rain take are the same doubles on every
// system: exact at the multiples of 90 degrees (where the C libraries round
// differently: 90 degrees gave -2.71e-20 on Windows, -2.51e-20 on Linux),
// and elsewhere the doubles glibc's cosl gives, folded by symmetry.
TEST(WavePassTables, CosinesAreTheSameDoublesOnEverySystem) {
  struct Case {
    long double Degrees;
    double Cos;
  };
  const Case cases[] = {
      {90, 0.0},       {-90, 0.0},      {270, 0.0},      {-270, 0.0},    {450, 0.0},
      {0, 1.0},        {360, 1.0},      {-720, 1.0},     {180, -1.0},    {-540, -1.0},
      // Where MinGW's cosl differs from glibc's in the last bits of its long double.
      {63, 0x1.d0e2e2b44de01p-2},      {-63, 0x1.d0e2e2b44de01p-2},    {117, -0x1.d0e2e2b44de01p-2},
      {70, 0x1.5e3a8748a0bf5p-2},      {290, 0x1.5e3a8748a0bf5p-2},    {89, 0x1.1df0b2b89dd1ep-6},
      {74, 0x1.1a40add328e29p-2},      {-286, 0x1.1a40add328e29p-2},   {88, 0x1.1de58c9f7dc27p-5},
  };
  TWavePass pass;
  for (const Case& c : cases) {
    EXPECT_EQ(TWavePass::DegCos(c.Degrees), c.Cos) << static_cast<double>(c.Degrees) << " degrees";
    const long double whole = c.Degrees < 0 ? -c.Degrees : c.Degrees;
    if (whole <= 360) {
      EXPECT_EQ(pass.CosTable(static_cast<int>(whole)), c.Cos) << static_cast<double>(whole) << " degrees";
    }
  }
}

TEST(WavePassTables, LayerMapAndRowRangesFollowTheMask) {
  Scene s(6, 8);
  PaintRows(s.Mask, 2, 3, 5, 1, 2);
  s.Mask.SetPixel(4, 7, 0x00FFFFFFu);  // white is no layer
  s.Build();
  EXPECT_EQ(s.Pass.LayerAt(1, 3), 1);
  EXPECT_EQ(s.Pass.LayerAt(0, 3), -1);
  EXPECT_EQ(s.Pass.LayerAt(4, 7), -1);
  EXPECT_EQ(s.Pass.MinRow(1), 3);
  EXPECT_EQ(s.Pass.MaxRow(1), 5);
  EXPECT_EQ(s.Pass.MinRow(0), TWavePass::NoRowMin);
  EXPECT_EQ(s.Pass.MaxRow(0), 0);
}

TEST(WavePassTables, MaskWithoutLayersWritesNothing) {
  Scene s(16, 12);
  s.Params[0].Amplitude = 5;
  s.Build();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s.Pass.MinRow(i), 50000);
    EXPECT_EQ(s.Pass.MaxRow(i), 0);
  }
  s.Pass.RenderWaves(32, 100);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(s.Pass.LayerAt(x, y), -1);
      ASSERT_EQ(s.Wave.Pixel(x, y), Untouched);
    }
}

TEST(WavePassTables, JitterIsDrawnPerLayerAndColumnAndNegativeMeansNone) {
  Scene s(200, 4);
  s.Params[0].Jitter = 5;
  s.Params[1].Jitter = -3;
  s.Params[2].Jitter = 1;
  s.Build(99);
  wavereference::TReferenceWaves ref(s.Background, s.Mask, s.Params, 99);
  bool varied = false;
  for (int x = 0; x < 200; ++x) {
    EXPECT_EQ(s.Pass.JitterAt(0, x), ref.Jitter(0, x));
    EXPECT_GE(s.Pass.JitterAt(0, x), 0);
    EXPECT_LT(s.Pass.JitterAt(0, x), 5);
    EXPECT_EQ(s.Pass.JitterAt(1, x), 0);
    EXPECT_EQ(s.Pass.JitterAt(2, x), 0);
    varied = varied || s.Pass.JitterAt(0, x) != s.Pass.JitterAt(0, 0);
  }
  EXPECT_TRUE(varied);
}

TEST(WavePassTables, ReflectionMirrorsAboutTheFirstRowOfItsColour) {
  Scene s(5, 30);
  PaintRows(s.Mask, 1, 10, 20);
  PaintRows(s.Mask, 3, 0, 4);  // a reflecting layer whose first row is 0
  s.Params[0].Reflection = true;
  s.Params[2].Reflection = true;
  s.Build();
  ASSERT_TRUE(s.Pass.HasReflection());
  const TBitmap32& r = s.Pass.ReflectionBitmap();
  for (int x = 0; x < 5; ++x) {
    for (int j = 0; j <= 9; ++j) EXPECT_EQ(r.Pixel(x, 10 + j), s.Background.Pixel(x, 9 - j)) << j;
    EXPECT_EQ(r.Pixel(x, 20), s.Background.Pixel(x, 20));  // would mirror row -1
    for (int y = 0; y <= 4; ++y) EXPECT_EQ(r.Pixel(x, y), s.Background.Pixel(x, y));  // F = 0: s < 0
    EXPECT_EQ(r.Pixel(x, 25), s.Background.Pixel(x, 25));
  }
}

TEST(WavePassTables, ReflectionOnARecordWithoutPixelsStillMakesTheCopy) {
  Scene s(4, 4);
  s.Params[7].Reflection = true;
  s.Build();
  EXPECT_TRUE(s.Pass.HasReflection());
  EXPECT_EQ(s.Pass.ReflectionBitmap().Pixel(3, 3), s.Background.Pixel(3, 3));
}

// The worked example: Height 100, Amplitude 10, Frequency 1, Direction 1, phase 0.
TEST(WavePass, HeightHundredRowFiftyTakesRowForty) {
  Scene s(3, 100);
  PaintRows(s.Mask, 1, 0, 99);
  s.Params[0].Amplitude = 10;
  s.Params[0].Perspective = false;
  s.Build();
  s.Pass.RenderWaves(0, 100);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(s.Wave.Pixel(x, 50), s.Background.Pixel(x, 40));
    EXPECT_EQ(s.Wave.Pixel(x, 75), s.Background.Pixel(x, 75));
  }
}

// Rows 4 of 10 only, with Perspective: full Amplitude and 0.2 of the frequency.
// With WaveLength 270, Frequency 10 and phase 36 the angle is 6*1.5*36+36 = 360:
// no vertical offset (cos 90) and a horizontal shift of the full amplitude
// (cos 0). The starting frequency would give the angle 1656 and move nothing.
TEST(WavePass, OneRowLayerGetsFullAmplitudeAndAFifthOfTheFrequency) {
  Scene s(20, 10);
  PaintRows(s.Mask, 1, 4, 4);
  TWaveParam& p = s.Params[0];
  p.Amplitude = 3;
  p.Frequency = 10;
  p.WaveLength = 270;
  p.Perspective = true;
  p.HorzShift = true;
  s.Build();
  s.Pass.SetPhase(0, 36);
  s.Pass.RenderWaves(0, 100);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(s.Wave.Pixel(x, 4), s.Background.Pixel(std::max(0, x - 3), 4)) << x;
}

TEST(WavePass, AmplitudeZeroShowsTheSourceUnchanged) {
  Scene s(30, 40);
  PaintRows(s.Mask, 2, 5, 30, 3, 20);
  s.Params[1].Amplitude = 0;
  s.Params[1].Frequency = 17;
  s.Params[1].Perspective = true;
  s.Build();
  s.Pass.SetPhase(1, 1234);
  s.Pass.RenderWaves(40, 100);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) {
      bool inLayer = y >= 5 && y <= 30 && x >= 3 && x <= 20;
      ASSERT_EQ(s.Wave.Pixel(x, y), inLayer ? s.Background.Pixel(x, y) : Untouched) << x << "," << y;
    }
}

TEST(WavePass, DirectionZeroWithJitterLeavesTheBottomRowsOfEachColumn) {
  Scene s(64, 30);
  PaintRows(s.Mask, 1, 0, 29);
  s.Params[0].Direction = 0;
  s.Params[0].Jitter = 5;
  s.Build(3);
  s.Pass.RenderWaves(0, 100);
  for (int x = 0; x < 64; ++x) {
    int j = s.Pass.JitterAt(0, x);
    for (int y = 0; y < 30; ++y) {
      if (y >= 30 - j)
        EXPECT_EQ(s.Wave.Pixel(x, y), Untouched) << x << "," << y;
      else
        EXPECT_EQ(s.Wave.Pixel(x, y), s.Background.Pixel(x, y)) << x << "," << y;  // source and target both moved up
    }
  }
}

TEST(WavePass, ReflectionWithTopRowZeroKeepsThePlainBackground) {
  Scene s(8, 20);
  PaintRows(s.Mask, 1, 0, 9);
  s.Params[0].Reflection = true;
  s.Build();
  s.Pass.RenderWaves(0, 100);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.Wave.Pixel(x, y), s.Background.Pixel(x, y));
}

// With f = 1 on 360 rows the angle of row r is 360 - r + phase: the source row
// of each output row tells the vertical offset, which must match the formula.
int OffsetAt(const Scene& s, int r) { return RowOf(s.Wave.Pixel(0, r)) - r; }

TEST(WavePass, WaveLengthNinetyWithFrequencyFourRepeatsEveryNinetyDegrees) {
  Scene s(1, 360);
  PaintRows(s.Mask, 1, 0, 359);
  s.Params[0].Amplitude = 8;
  s.Params[0].Frequency = 4;
  s.Params[0].WaveLength = 90;
  s.Build();
  s.Pass.RenderWaves(0, 100);
  for (int r = 20; r < 340; ++r) {
    int expected = int(std::nearbyint(s.Pass.CosTable((360 - r) % 90) * 8));
    ASSERT_EQ(OffsetAt(s, r), expected) << r;
    if (r + 90 < 340) {
      ASSERT_EQ(OffsetAt(s, r), OffsetAt(s, r + 90));
    }
  }
}

TEST(WavePass, NegativePhaseUsesTheAbsoluteRemainder) {
  Scene s(1, 360);
  PaintRows(s.Mask, 1, 0, 359);
  s.Params[0].Amplitude = 8;
  s.Params[0].Direction = 0;
  s.Build();
  s.Pass.SetPhase(0, -100);
  s.Pass.RenderWaves(0, 100);
  for (int r = 20; r < 340; ++r) {
    int angle = 360 - r - 100;  // negative below row 260
    int expected = int(std::nearbyint(s.Pass.CosTable(std::abs(angle % 360)) * 8));
    ASSERT_EQ(OffsetAt(s, r), expected) << r;
  }
  // Continuous through zero: rows 259, 260, 261 have angles 1, 0, -1.
  EXPECT_EQ(OffsetAt(s, 259), OffsetAt(s, 261));
}

TEST(WavePass, DirectionsOneAndZeroMoveThePatternOppositeWays) {
  for (int direction : {0, 1}) {
    Scene s(1, 360);
    PaintRows(s.Mask, 1, 0, 359);
    s.Params[0].Amplitude = 9;
    s.Params[0].Direction = direction;
    s.Params[0].WaveSpeed = 15;  // 15 degrees per 50 ms
    s.Build();
    s.Pass.RenderWaves(50, 100);
    EXPECT_EQ(s.Pass.Phase(0), direction == 0 ? -15 : 15);
    std::vector<int> before(360);
    for (int r = 0; r < 360; ++r) before[size_t(r)] = OffsetAt(s, r);
    s.Pass.RenderWaves(50, 100);
    // One row is one degree: direction 1 moves the crests 15 rows down, 0 up.
    int shift = direction == 0 ? -15 : 15;
    for (int r = 30; r < 330; ++r) ASSERT_EQ(OffsetAt(s, r), before[size_t(r - shift)]) << direction << " " << r;
  }
}

TEST(WavePass, PhaseStepUsesSpeedAndRoundsHalvesToEven) {
  Scene s(2, 2);
  s.Params[0].WaveSpeed = 5;  // 5 * 5 / 50 = 0.5 -> 0
  s.Params[1].WaveSpeed = 15;  // 15 * 5 / 50 = 1.5 -> 2
  s.Params[1].Direction = 4;
  s.Params[2].WaveSpeed = 15;
  s.Params[2].Direction = 7;  // above 5 raises the phase
  s.Params[3].WaveSpeed = 10;
  s.Params[3].Direction = -2;  // negative raises the phase
  s.Build();
  s.Pass.RenderWaves(5, 100);
  EXPECT_EQ(s.Pass.Phase(0), 0);
  EXPECT_EQ(s.Pass.Phase(1), -2);
  EXPECT_EQ(s.Pass.Phase(2), 2);
  EXPECT_EQ(s.Pass.Phase(3), 1);
  s.Pass.RenderWaves(100, 250);  // 10 * 100 / 50 * 2.5 = 50
  EXPECT_EQ(s.Pass.Phase(3), 51);
}

TEST(WavePass, ZeroWaveLengthRunsAs360) {
  Scene a(4, 120), b(4, 120);
  for (Scene* s : {&a, &b}) {
    PaintRows(s->Mask, 1, 0, 119);
    s->Params[0].Amplitude = 7;
    s->Params[0].Frequency = 3;
  }
  a.Params[0].WaveLength = 0;
  b.Params[0].WaveLength = 360;
  a.Build();
  b.Build();
  a.Pass.RenderWaves(0, 100);
  b.Pass.RenderWaves(0, 100);
  for (int y = 0; y < 120; ++y) ASSERT_EQ(a.Wave.Pixel(1, y), b.Wave.Pixel(1, y));
}

// Scenes that use every feature at once, against the literal computation.
struct MixedCase {
  const char* Name;
  int W, H;
  std::array<int, 6> Direction;
  bool Perspective, Reflection, HorzShift, WaveOn;
  int Jitter;
  int WaveLength;
  bool ToEdges = false;  // the bands fill every row and column, so waves reach the picture's edges
};

class WavePassAgainstReference : public ::testing::TestWithParam<MixedCase> {};
void RenderAgainstReference(const MixedCase& c);

void PaintSixLayers(TBitmap32& mask, bool toEdges) {
  const int w = mask.Width(), h = mask.Height();
  // Six bands with ragged edges, one gap, and a layer split into two patches;
  // or six bands over the whole picture.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int layer = 0;
      if (toEdges) {
        layer = 1 + std::min(5, (y * 6 + (x * 3) % 7) / h);
      } else {
        int band = (y * 7 + (x * 3) % 11) / h;  // 0..7
        layer = band < 6 ? band + 1 : 0;
        if ((x / 9 + y / 13) % 5 == 0) layer = 0;
      }
      mask.SetPixel(x, y, MaskIndexToColor(layer));
    }
}

void Configure(Scene& s, const MixedCase& c) {
  PaintSixLayers(s.Mask, c.ToEdges);
  for (int i = 0; i < 8; ++i) {
    TWaveParam& p = s.Params[size_t(i)];
    p.Amplitude = 3 + i * 2;
    p.Frequency = 5 + i * 4;
    p.WaveSpeed = 7 + i * 3;
    p.Direction = i < 6 ? c.Direction[size_t(i)] : i;
    p.Perspective = c.Perspective && i % 2 == 0;
    p.Reflection = c.Reflection && (i == 1 || i == 4);
    p.HorzShift = c.HorzShift && i != 2;
    p.WaveOn = c.WaveOn || i == 3;
    p.Jitter = c.Jitter + i % 3;
    p.WaveLength = c.WaveLength - (i == 5 ? 100 : 0);
  }
}

// At every vector level: the vector forms and the plain loops give the same frames.
TEST_P(WavePassAgainstReference, FramesMatchTheLiteralComputation) {
  const MixedCase& c = GetParam();
  for (TVectorLevel level : {TVectorLevel::Avx512, TVectorLevel::Sse2}) {
    SCOPED_TRACE(level == TVectorLevel::Sse2 ? "plain loops" : "vector forms");
    CapVectorLevel(level);
    RenderAgainstReference(c);
  }
  CapVectorLevel(TVectorLevel::Avx512);
}

void RenderAgainstReference(const MixedCase& c) {
  Scene s(c.W, c.H);
  Configure(s, c);
  s.Build(1234);
  wavereference::TReferenceWaves ref(s.Background, s.Mask, s.Params, 1234);
  TBitmap32 expected(c.W, c.H);
  for (int y = 0; y < c.H; ++y) {
    for (int x = 0; x < c.W; ++x) expected.SetPixel(x, y, Untouched);
  }
  if (s.Pass.HasReflection()) {
    for (int y = 0; y < c.H; ++y) {
      for (int x = 0; x < c.W; ++x) ASSERT_EQ(s.Pass.ReflectionBitmap().Pixel(x, y), ref.Source().Pixel(x, y));
    }
  }
  for (int frame = 0; frame < 6; ++frame) {
    uint32_t elapsed = 20 + 13 * uint32_t(frame);
    s.Pass.RenderWaves(elapsed, 140);
    ref.Render(expected, elapsed, 140);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(s.Pass.Phase(i), ref.Phase[i]) << "frame " << frame;
    int differing = 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) differing += s.Wave.Pixel(x, y) != expected.Pixel(x, y);
    ASSERT_EQ(differing, 0) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, WavePassAgainstReference,
    ::testing::Values(MixedCase{"RowWaves", 97, 83, {1, 0, 1, 0, 1, 0}, true, false, false, true, 0, 360},
                      MixedCase{"JitterAndShift", 120, 90, {0, 1, 0, 1, 1, 0}, true, true, true, true, 6, 360},
                      MixedCase{"ColumnWaves", 80, 70, {2, 3, 4, 5, 2, 3}, true, false, true, true, 3, 360},
                      // Wide runs of smooth column waves: groups of neighbouring columns whose offsets differ little.
                      MixedCase{"WideColumnWaves", 211, 72, {2, 3, 4, 5, 3, 2}, false, false, true, true, 0, 360},
                      MixedCase{"NoWaveOn", 64, 64, {0, 1, 2, 3, 4, 5}, false, true, true, false, 4, 360},
                      MixedCase{"OddDirections", 71, 77, {-1, 6, 9, -4, 1, 3}, true, true, false, true, 5, 360},
                      MixedCase{"ShortWaveLength", 90, 60, {1, 3, 0, 5, 1, 2}, true, true, true, true, 2, 90},
                      MixedCase{"LongWaveLength", 50, 120, {1, 0, 4, 2, 1, 0}, false, false, true, true, 9, 1000},
                      MixedCase{"OneRowPicture", 40, 1, {1, 0, 3, 2, 1, 0}, true, true, true, true, 2, 360},
                      // Jitter and offsets that reach past the top and bottom rows.
                      MixedCase{"JitterAtTheEdges", 61, 36, {0, 1, 0, 1, 1, 0}, false, false, true, true, 5, 360, true},
                      MixedCase{"NoWaveOnAtTheEdges", 59, 30, {2, 3, 0, 1, 4, 5}, true, true, true, false, 6, 360, true},
                      MixedCase{"ColumnWavesAtTheEdges", 67, 40, {2, 3, 4, 5, 3, 2}, false, false, false, true, 0, 360, true},
                      MixedCase{"PlainRowWavesAtTheEdges", 53, 34, {1, 0, 1, 0, 1, 0}, true, false, false, true, 0, 360, true},
                      MixedCase{"ShiftedRowWaves", 97, 83, {0, 1, 0, 1, 0, 1}, true, true, true, true, 0, 360},
                      MixedCase{"ShiftedRowWavesAtTheEdges", 57, 31, {1, 0, 1, 0, 1, 0}, false, false, true, true, 0, 360, true}),
    [](const ::testing::TestParamInfo<MixedCase>& info) { return std::string(info.param.Name); });

// The records are read on every frame (a live preview edits them): after a
// change of amplitude, frequency, wave length or perspective the next frame
// is the one a pass built with the new records would draw from the same state.
TEST(WavePass, EditedRecordsTakeEffectOnTheNextFrame) {
  MixedCase c{"Edited", 90, 70, {1, 0, 3, 1, 2, 0}, true, true, true, true, 4, 360};
  const std::vector<std::function<void(std::array<TWaveParam, 8>&)>> edits = {
      [](auto& p) { p[0].Amplitude += 5; },
      [](auto& p) { p[1].Frequency = 3; },
      [](auto& p) { p[2].WaveLength = 120; },
      [](auto& p) { p[3].Perspective = !p[3].Perspective; },
      [](auto& p) { p[4].Amplitude = 0; p[5].Frequency += 9; },
  };
  for (size_t e = 0; e < edits.size(); ++e) {
    Scene edited(c.W, c.H);
    Configure(edited, c);
    edited.Build(77);
    for (int frame = 0; frame < 3; ++frame) edited.Pass.RenderWaves(40, 100);
    edits[e](edited.Params);
    Scene fresh(c.W, c.H);
    Configure(fresh, c);
    edits[e](fresh.Params);
    fresh.Build(77);
    for (int i = 0; i < 8; ++i) fresh.Pass.SetPhase(i, edited.Pass.Phase(i));
    std::copy(edited.Wave.Bits(), edited.Wave.Bits() + size_t(c.W) * c.H, fresh.Wave.Bits());
    edited.Pass.RenderWaves(40, 100);
    fresh.Pass.RenderWaves(40, 100);
    EXPECT_TRUE(std::equal(edited.Wave.Bits(), edited.Wave.Bits() + size_t(c.W) * c.H, fresh.Wave.Bits()))
        << "edit " << e;
  }
}

// The split of the rows follows the threads' speeds: shares move halfway
// to those that end every part together, and always sum to 1.
TEST(WavePassThreads, SharesMoveTowardsPartsEndingTogether) {
  using T = TWavePass::TPartTime;
  struct Case {
    const char* Name;
    std::vector<double> Shares;
    std::vector<T> Times;
    std::vector<double> Expected;
  };
  const std::vector<Case> cases = {
      {"equal speeds stay", {0.5, 0.5}, {{0, 1000}, {0, 1000}}, {0.5, 0.5}},
      // Part 1 twice as slow: ending together takes 2/3 and 1/3; halfway there.
      {"a slow part gives rows away", {0.5, 0.5}, {{0, 1000}, {0, 2000}}, {(0.5 + 2.0 / 3) / 2, (0.5 + 1.0 / 3) / 2}},
      // Same speeds, part 1 starting a quarter late: 5/8 and 3/8 end together.
      {"a late start gives rows away", {0.5, 0.5}, {{0, 1000}, {500, 1500}}, {(0.5 + 0.625) / 2, (0.5 + 0.375) / 2}},
      // A part that starts far too late keeps a fifth of an equal share.
      {"never below the floor", {0.85, 0.15}, {{0, 1000}, {100000, 101000}}, {0.9, 0.1}},
      {"three parts ending together stay", {0.2, 0.3, 0.5}, {{0, 400}, {0, 400}, {0, 400}}, {0.2, 0.3, 0.5}},
      // Equal speeds: equal shares end together.
      {"three parts at one speed", {0.2, 0.3, 0.5}, {{0, 400}, {0, 600}, {0, 1000}},
       {(0.2 + 1.0 / 3) / 2, (0.3 + 1.0 / 3) / 2, (0.5 + 1.0 / 3) / 2}},
  };
  for (const Case& c : cases) {
    std::vector<double> next = c.Shares;
    TWavePass::BalanceShares(next, c.Times);
    ASSERT_EQ(next.size(), c.Expected.size()) << c.Name;
    double sum = 0;
    for (size_t p = 0; p < next.size(); ++p) {
      EXPECT_NEAR(next[p], c.Expected[p], 1e-9) << c.Name << " part " << p;
      sum += next[p];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << c.Name;
  }
}

// Splitting the rows over threads gives the single-thread output byte for
// byte, also where target jitter (directions below 2) reaches above a band:
// into the band above, across several short bands, or clamped to row 0. A
// frame may change the directions, and with them what reaches above a band.
TEST(WavePassThreads, OutputIsIdenticalForOneTwoAndThreeThreads) {
  struct Case {
    MixedCase Scene;
    std::array<int, 6> Directions2;  // the layers' directions in frames 2 and 3
  };
  const std::vector<Case> cases = {
      {{"JitterAndShift", 211, 157, {0, 1, 2, 1, 0, 4}, true, true, true, true, 7, 360}, {2, 3, 2, 3, 4, 5}},
      {{"ColumnWavesWithShift", 211, 157, {2, 3, 4, 5, 3, 2}, true, true, true, true, 7, 360}, {2, 3, 4, 1, 3, 2}},
      {{"SourceJitterWithoutWaves", 203, 149, {2, 3, 4, 5, 3, 2}, true, true, true, false, 7, 90}, {0, 3, 4, 5, 3, 2}},
      // Jitter up to 25 and 32 rows against bands of 13 to 15 rows, the
      // layers reaching every edge.
      {{"JitterPastShortBands", 73, 45, {0, 1, 0, 1, 1, 0}, false, false, true, true, 23, 360, true}, {1, 0, 2, 0, 1, 3}},
      {{"PlainJitterPastShortBands", 64, 40, {1, 0, 1, 0, 0, 1}, true, false, false, true, 30, 360, true},
       {0, 1, 1, 0, 0, 1}},
      // Fewer rows than threads: bands without rows.
      {{"TwoRows", 37, 2, {0, 1, 2, 3, 1, 0}, true, true, true, true, 5, 360, true}, {1, 0, 4, 5, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<TColor32>> reference;
    for (int threads : {1, 2, 3}) {
      Scene s(c.Scene.W, c.Scene.H);
      Configure(s, c.Scene);
      s.Build(55);
      s.Pass.SetThreadCount(threads);
      for (int frame = 0; frame < 6; ++frame) {
        for (size_t i = 0; i < 6; ++i) {
          s.Params[i].Direction = frame == 2 || frame == 3 ? c.Directions2[i] : c.Scene.Direction[i];
        }
        s.Pass.RenderWaves(33, 100);
        std::vector<TColor32> pixels(s.Wave.Bits(), s.Wave.Bits() + size_t(c.Scene.W) * c.Scene.H);
        if (threads == 1) {
          reference.push_back(pixels);
        } else {
          EXPECT_TRUE(pixels == reference[size_t(frame)]) << c.Scene.Name << ", " << threads << " threads, frame " << frame;
        }
      }
    }
  }
}
