#include <gtest/gtest.h>

#include "scene/FrameLayout.h"

using namespace velmora;

namespace {

// A window kept inside the work area: a 1000 x 700 area below a 40-pixel
// panel at the top of the screen, a frame of 4 pixels with a 20-pixel title bar.
TEST(FrameLayoutTest, AWindowIsFittedToTheWorkArea) {
  const TScreenRect area{0, 40, 1000, 700};
  const TWindowFrame frame{4, 20, 4, 4};
  struct TCase {
    const char* Name;
    TScreenRect Client;
    TScreenRect Expected;
  } cases[] = {
      {"inside with its frame: stays", {300, 200, 400, 300}, {300, 200, 400, 300}},
      {"touching the edges with its frame: stays", {4, 60, 992, 676}, {4, 60, 992, 676}},
      {"its title bar under the panel: moved, same size", {300, 50, 400, 300}, {300, 248, 400, 300}},
      {"one pixel too wide: the largest of its proportions", {0, 100, 993, 200}, {4, 298, 992, 199}},
      {"twice the area: halved, centred", {-500, -300, 1984, 1352}, {4, 60, 992, 676}},
      {"taller than wide", {0, 0, 100, 2000}, {483, 60, 33, 676}},
  };
  for (const auto& c : cases) {
    const TScreenRect got = FitToWorkArea(c.Client, frame, area);
    EXPECT_EQ(got.X, c.Expected.X) << c.Name;
    EXPECT_EQ(got.Y, c.Expected.Y) << c.Name;
    EXPECT_EQ(got.Width, c.Expected.Width) << c.Name;
    EXPECT_EQ(got.Height, c.Expected.Height) << c.Name;
  }
}

// Without a frame (no window manager) the client area alone must fit.
TEST(FrameLayoutTest, WithoutAFrameTheClientAreaAloneFits) {
  const TScreenRect area{0, 0, 800, 600};
  const TScreenRect exact = FitToWorkArea({0, 0, 800, 600}, {}, area);
  EXPECT_EQ(exact.Width, 800);
  EXPECT_EQ(exact.Height, 600);
  const TScreenRect big = FitToWorkArea({0, 0, 1600, 1000}, {}, area);
  EXPECT_EQ(big.X, 0);
  EXPECT_EQ(big.Y, 50);
  EXPECT_EQ(big.Width, 800);
  EXPECT_EQ(big.Height, 500);
}

}  // namespace
