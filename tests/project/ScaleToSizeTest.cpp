/*
 * Checks how ScaleToSize brings a project's background, mask and wave settings to a new size. Fill
 * gives a project a background and a mask of equal size; the tests then scale it and look at the
 * sizes, the rounding or single pixels. The design size keeps the original measure, and an empty
 * picture or target changes nothing.
 */
#include <gtest/gtest.h>

#include <set>

#include "project/AreaMask.h"
#include "project/TProject.h"

using namespace velmora;

namespace {

// A project of the given size with a mask that uses every layer colour.
void Fill(TProject& p, int w, int h) {
  p.Background.SetSize(w, h);
  p.AreaMask.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.Background.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), uint8_t(x + y)));
      // Tiles of 7 x 5 pixels step through the indices 0 to 6 along both axes, so a mask at least
      // 49 pixels wide has all seven in its first row.
      p.AreaMask.SetPixel(x, y, MaskIndexToColor((x / 7 + y / 5) % 7));
    }
  p.DesignWidth = w;
  p.DesignHeight = h;
}

}  // namespace

TEST(ScaleToSize, TargetSizesWithAndWithoutAspect) {
  struct Case {
    int w, h;
    bool keep;
    int a, b;
    int outW, outH;
  };
  // Keeping the aspect takes the smaller of the two ratios: 1280 x 800 into 1024 x 768 gives 0.8
  // and 0.96, so 0.8 applies and the height becomes 640.
  for (Case c : {Case{1280, 800, false, 1024, 768, 1024, 768}, Case{1280, 800, true, 1024, 768, 1024, 640},
                 Case{600, 800, true, 800, 800, 600, 800}, Case{1280, 800, true, 1280, 1024, 1280, 800}}) {
    TProject p;
    Fill(p, c.w, c.h);
    p.ScaleToSize(c.keep, c.a, c.b);
    EXPECT_EQ(p.Background.Width(), c.outW) << c.w << "x" << c.h << " -> " << c.a << "x" << c.b;
    EXPECT_EQ(p.Background.Height(), c.outH);
    EXPECT_EQ(p.AreaMask.Width(), c.outW);
    EXPECT_EQ(p.AreaMask.Height(), c.outH);
    EXPECT_EQ(p.DesignWidth, c.w);
    EXPECT_EQ(p.DesignHeight, c.h);
  }
}

TEST(ScaleToSize, AmplitudeFollowsTheWidthAndJitterTheHeightRoundingHalvesToEven) {
  TProject p;
  Fill(p, 1280, 800);
  p.WaveParams[0].Amplitude = 6;
  p.WaveParams[0].Jitter = 10;
  p.WaveParams[0].Frequency = 17;
  p.ScaleToSize(false, 1024, 768);
  EXPECT_EQ(p.WaveParams[0].Amplitude, 5);   // 4.8
  EXPECT_EQ(p.WaveParams[0].Jitter, 10);     // 9.6
  EXPECT_EQ(p.WaveParams[0].Frequency, 17);  // untouched

  TProject half;
  Fill(half, 1280, 800);
  half.WaveParams[1].Amplitude = 5;
  half.WaveParams[2].Amplitude = 7;
  half.WaveParams[3].Jitter = 3;
  half.ScaleToSize(false, 640, 400);
  // Rounding halves up would give 3 here, and cutting off the fraction would give 3 on the next
  // line, so the two together pin the rule.
  EXPECT_EQ(half.WaveParams[1].Amplitude, 2);  // 2.5
  EXPECT_EQ(half.WaveParams[2].Amplitude, 4);  // 3.5
  EXPECT_EQ(half.WaveParams[3].Jitter, 2);     // 1.5
}

TEST(ScaleToSize, MaskKeepsOnlyItsOwnWordsAndTheBackgroundIsInterpolated) {
  TProject p;
  Fill(p, 317, 211);
  for (int y = 0; y < 211; ++y)
    for (int x = 0; x < 317; ++x) p.Background.SetPixel(x, y, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  p.ScaleToSize(false, 1000, 333);
  std::set<TColor32> seen;
  for (int y = 0; y < p.AreaMask.Height(); ++y)
    for (int x = 0; x < p.AreaMask.Width(); ++x) seen.insert(p.AreaMask.Pixel(x, y));
  std::set<TColor32> words(MaskColors.begin(), MaskColors.end());
  EXPECT_EQ(seen, words);  // all seven words survive, and nothing else appears
  // Columns alternate black and white: enlarging them blends in greys.
  int greys = 0;
  // Copying the nearest column would leave red at 0 or 255, both 0 modulo 255, and count no greys.
  for (int x = 0; x < 1000; ++x) greys += RedOf(p.Background.Pixel(x, 100)) % 255 != 0;
  EXPECT_GT(greys, 500);
}

TEST(ScaleToSize, EmptyPictureOrTargetLeavesTheProjectAsItIs) {
  TProject empty;
  empty.WaveParams[0].Amplitude = 6;
  empty.ScaleToSize(true, 1024, 768);
  EXPECT_TRUE(empty.Background.Empty());
  EXPECT_EQ(empty.WaveParams[0].Amplitude, 6);

  TProject p;
  Fill(p, 40, 30);
  p.ScaleToSize(false, 0, 768);
  EXPECT_EQ(p.Background.Width(), 40);
}
