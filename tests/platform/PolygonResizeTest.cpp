// Anti-aliased polygons and the resizes used to scale a project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/Polygon32.h"
#include "platform/Resize.h"

namespace velmora {
namespace {

// Clear comes first because Add appends: without it a reused polygon would still carry the corners
// of the shape before.
void Fill(TPolygon32& polygon, TBitmap32& target, std::initializer_list<TFloatPoint> points, TColor32 color) {
  polygon.Clear();
  for (TFloatPoint p : points) polygon.Add(p);
  polygon.Draw(target, color);
}

TEST(Polygons, WholePixelSquareIsSolidAndSharp) {
  TPolygon32 polygon;
  TBitmap32 b(10, 10);
  Fill(polygon, b, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 0xFFFFFFFF);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // The ranges are half open: edges at 2 and 6 cover pixels 2 to 5, and neither row nor column
      // 6 gets any colour.
      bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(b.Pixel(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
}

TEST(Polygons, PartlyCoveredPixelsGetTheirShareOfAlpha) {
  TPolygon32 polygon;
  TBitmap32 b(4, 4);
  // White over black: every colour byte equals the pixel's alpha m.
  Fill(polygon, b, {{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}, {0.5, 2.5}}, 0xFFFFFFFF);
  // A corner pixel is covered by 0.5 * 0.5 = 0.25, and 255 * 0.25 = 63.75 rounds to 64. An edge
  // pixel is half covered, 127.5, which rounds to 128. The middle one is whole.
  const uint8_t expected[3][3] = {{64, 128, 64}, {128, 255, 128}, {64, 128, 64}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel(x, y), Color32(expected[y][x], expected[y][x], expected[y][x])) << x << "," << y;
  // A pixel the polygon does not touch keeps its old word, alpha byte included, while the touched
  // ones above become opaque.
  EXPECT_EQ(b.Pixel(3, 3), 0u);
  // Half alpha colour over a half covered pixel: m = Round(128 * 0.5) = 64.
  TBitmap32 c(1, 1);
  Fill(polygon, c, {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}, Color32(255, 255, 255, 128));
  EXPECT_EQ(c.Pixel(0, 0), Color32(64, 64, 64));
}

TEST(Polygons, SummedCoverageOfAQuadrilateralIsItsArea) {
  const std::vector<std::vector<TFloatPoint>> quads = {
      {{3.2, 1.7}, {17.9, 6.1}, {12.4, 15.3}, {2.6, 11.8}},
      {{10, 2}, {11, 2}, {5, 17}, {4, 17}},           // a thin slanted bar, like a clock hand
      {{2.25, 9.5}, {10, 1.75}, {17.5, 9.5}, {10, 17.25}},  // a diamond
  };
  for (const auto& quad : quads) {
    // The shoelace formula gives twice the signed area. For the slanted bar, 1 wide and 15 high,
    // the result is 15.
    double area = 0;
    for (size_t i = 0; i < quad.size(); ++i) {
      const TFloatPoint& a = quad[i];
      // The modulo joins the last corner to the first and so closes the outline.
      const TFloatPoint& b = quad[(i + 1) % quad.size()];
      area += a.X * b.Y - b.X * a.Y;
    }
    // The sign depends on the direction the corners run in, hence the absolute value.
    area = std::fabs(area) / 2;
    TPolygon32 polygon;
    for (TFloatPoint p : quad) polygon.Add(p);
    TBitmap32 bitmap(20, 20);
    polygon.Draw(bitmap, 0xFFFFFFFF);
    double covered = 0;
    int partial = 0;
    for (int i = 0; i < 400; ++i) {
      // White drawn over zeros leaves the coverage in each colour byte, so reading blue alone is
      // enough.
      uint8_t m = BlueOf(bitmap.Bits()[i]);
      covered += m / 255.0;
      partial += m > 0 && m < 255;
    }
    // The allowed error grows with the square root of the area, as an outline does, because
    // rounding happens in the edge pixels. For the bar of area 15 it is about 0.19 of a pixel.
    EXPECT_NEAR(covered, area, 0.05 * std::sqrt(area)) << "area " << area;
    EXPECT_GT(partial, 8) << "edges must be smooth";
  }
}

TEST(Polygons, EachPolygonIsBlendedOnItsOwn) {
  TPolygon32 polygon;
  TBitmap32 b(3, 3);
  const TColor32 half = Color32(255, 255, 255, 128);
  Fill(polygon, b, {{0, 0}, {3, 0}, {3, 2}, {0, 2}}, half);
  // Rows 0 and 1 are already at 128. In row 1 the second polygon adds 128/255 of the remaining
  // 127, which gives the 191 expected below; a single fill of the union would have left 128 there.
  Fill(polygon, b, {{0, 1}, {3, 1}, {3, 3}, {0, 3}}, half);
  EXPECT_EQ(b.Pixel(1, 0), Color32(128, 128, 128));
  EXPECT_EQ(b.Pixel(1, 1), Color32(191, 191, 191));  // the overlap, blended twice
  EXPECT_EQ(b.Pixel(1, 2), Color32(128, 128, 128));
}

TEST(Polygons, ClippedAtEveryEdgeAsIfDrawnOnALargerBitmap) {
  const std::vector<std::vector<TFloatPoint>> cases = {
      {{-3.3, 2.2}, {4.1, 1.4}, {3.7, 6.6}, {-5.0, 5.5}},     // left
      {{8.3, 1.2}, {14.1, 2.4}, {13.7, 6.6}, {7.6, 5.5}},     // right
      {{2.3, -4.2}, {6.1, -1.4}, {5.7, 2.6}, {1.0, 3.5}},     // top
      {{2.3, 5.2}, {6.1, 4.4}, {5.7, 12.6}, {1.0, 9.5}},      // bottom
      {{-6.5, -7.2}, {16.2, -3.3}, {14.8, 13.9}, {-4.1, 11.0}},  // all around
      {{-9, -9}, {-2, -9}, {-2, -1}, {-9, -1}},               // wholly outside
      {{-1e12, 3.5}, {1e12, 3.5}, {1e12, 1e15}, {-1e12, 1e15}},  // far away corners
  };
  // The margin has to exceed the reach of the shapes near the bitmap, down to -9 here, so that the
  // large bitmap does not clip them itself. The far away corners lie outside both bitmaps.
  const int margin = 20;
  for (const auto& quad : cases) {
    TPolygon32 polygon;
    // The large bitmap is 50 by 47, and the small one corresponds to its window starting at (20,
    // 20).
    TBitmap32 small(10, 7), large(10 + 2 * margin, 7 + 2 * margin);
    for (TFloatPoint p : quad) polygon.Add(p);
    polygon.Draw(small, Color32(200, 150, 100, 230));
    // The same object draws both times, so the unshifted corners must go before the shifted ones
    // are added.
    polygon.Clear();
    for (TFloatPoint p : quad) polygon.Add(p.X + margin, p.Y + margin);
    polygon.Draw(large, Color32(200, 150, 100, 230));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 10; ++x) {
        TColor32 a = small.Pixel(x, y), b = large.Pixel(x + margin, y + margin);
        // The three shifts pick the colour bytes, and the alpha byte is not compared. A difference
        // of one step is accepted, since shifted coordinates may round differently.
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 1) << x << "," << y;
      }
  }
}

TEST(Polygons, DegenerateInputDrawsNothing) {
  TPolygon32 polygon;
  TBitmap32 b(4, 4);
  // The four calls share one bitmap and nothing clears it in between, so a mark left by any of
  // them shows in the check at the end.
  Fill(polygon, b, {{0, 0}, {4, 4}}, 0xFFFFFFFF);                      // two points
  Fill(polygon, b, {{0, 0}, {4, 0}, {2, 0}}, 0xFFFFFFFF);              // no area
  Fill(polygon, b, {{0, 0}, {4, 0}, {4, NAN}}, 0xFFFFFFFF);            // not a number
  Fill(polygon, b, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0x00FFFFFF);      // alpha 0
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.Bits()[i], 0u);
}

TEST(BilinearResize, InterpolatesTheColourAndMakesItOpaque) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, Color32(0, 0, 0, 0));
  src.SetPixel(1, 0, Color32(255, 255, 255, 0));
  // A target pixel x has its centre at (x + 0.5) * 2 / 4 - 0.5 in the source, so x = 1 lands at
  // 0.25.
  TBitmap32 wide = ResizeBilinear(src, 4, 1);
  ASSERT_EQ(wide.Width(), 4);
  // Centres map to -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
  EXPECT_EQ(wide.Pixel(0, 0), Color32(0, 0, 0));
  // A quarter of the way from 0 to 255 is 63.75, rounded to 64; three quarters is 191.25, rounded
  // to 191. Both source pixels have alpha 0, yet the result is opaque.
  EXPECT_EQ(wide.Pixel(1, 0), Color32(64, 64, 64));
  EXPECT_EQ(wide.Pixel(2, 0), Color32(191, 191, 191));
  EXPECT_EQ(wide.Pixel(3, 0), Color32(255, 255, 255));
}

TEST(BilinearResize, KeepsFlatAreasFlatAndGradientsMonotonic) {
  // Red rises from 0 to 255 along x, since 1279 / 5 = 255, and blue does the same down y. Green
  // stays at 90, and the alpha of 17 must not come through.
  TBitmap32 src(1280, 800);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1280; ++x) src.SetPixel(x, y, Color32(uint8_t(x / 5), 90, uint8_t(y * 255 / 799), 17));
  // The sizes shrink, enlarge, halve exactly and reduce the picture to a single pixel.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1024, 768}, {1920, 1080}, {640, 400}, {1, 1}}) {
    TBitmap32 out = ResizeBilinear(src, w, h);
    ASSERT_EQ(out.Width(), w);
    ASSERT_EQ(out.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        TColor32 p = out.Pixel(x, y);
        ASSERT_EQ(AlphaOf(p), 255);
        ASSERT_EQ(GreenOf(p), 90);
        if (x > 0) {
          // Equal neighbours are fine, because the source itself holds each red value for five
          // columns. A step backwards would mean wrong weights or a wrong source column.
          ASSERT_GE(RedOf(p), RedOf(out.Pixel(x - 1, y)));
        }
        if (y > 0) {
          ASSERT_GE(BlueOf(p), BlueOf(out.Pixel(x, y - 1)));
        }
      }
    // A single pixel cannot show both ends of the gradient. At larger widths the outer pixels fall
    // within the five columns of constant red at either side, so the ends are exact.
    if (w > 1) {
      EXPECT_EQ(RedOf(out.Pixel(0, 0)), 0);
      EXPECT_EQ(RedOf(out.Pixel(w - 1, 0)), 255);
    }
  }
  // A zero target size or an empty source gives an empty bitmap and no error.
  EXPECT_TRUE(ResizeBilinear(src, 0, 5).Empty());
  EXPECT_TRUE(ResizeBilinear(TBitmap32(), 5, 5).Empty());
}

// A saver designed at the screen's size is "scaled" to the same size: every
// pixel keeps its colour and becomes opaque, at any width (odd ones too).
TEST(BilinearResize, TheSameSizeKeepsEveryColour) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1920, 1080}, {7, 3}, {1, 1}}) {
    TBitmap32 src(w, h);
    // A fixed seed and 32-bit wraparound repeat the same words in each run, so a failure can be
    // reproduced. The alpha byte varies too, which is why the comparison below sets it to 255.
    uint32_t state = 12345;
    for (int i = 0; i < w * h; ++i) {
      state = state * 1664525u + 1013904223u;
      src.Bits()[i] = state;
    }
    const TBitmap32 out = ResizeBilinear(src, w, h);
    ASSERT_EQ(out.Width(), w);
    ASSERT_EQ(out.Height(), h);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(out.Bits()[i], src.Bits()[i] | 0xFF000000u) << w << "x" << h << " at " << i;
  }
}

TEST(NearestResize, CopiesWordsWithoutBlending) {
  // A mask-like bitmap of a few words in irregular blocks.
  const TColor32 words[] = {0, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
  TBitmap32 mask(1280, 800);
  // The blocks are 7 by 3 pixels, so their borders do not line up with the scaling steps and many
  // target pixels lie close to a change of word.
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1280; ++x) mask.SetPixel(x, y, words[(x / 7 + y / 3) % 5]);
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1024, 768}, {1920, 1080}, {3, 2}}) {
    TBitmap32 out = ResizeNearest(mask, w, h);
    ASSERT_EQ(out.Width(), w);
    // Bits() is read as one run of w * h words without row padding. The set keeps one copy of each
    // word, so the search below runs a few times and not once per pixel.
    std::set<TColor32> seen(out.Bits(), out.Bits() + size_t(w) * size_t(h));
    // A blend of two neighbours, such as 0x007F7F00, is not in the list and would fail here.
    for (TColor32 c : seen) EXPECT_TRUE(std::find(std::begin(words), std::end(words), c) != std::end(words)) << c;
  }
  TBitmap32 two(2, 2);
  // The other three pixels are left at the zero a new bitmap starts with, and the checks on (1, 1)
  // and (2, 2) rely on that.
  two.SetPixel(1, 0, 5);
  TBitmap32 four = ResizeNearest(two, 4, 4);
  // Each source pixel becomes a 2 by 2 block, so (1, 0) fills columns 2 and 3 of rows 0 and 1.
  EXPECT_EQ(four.Pixel(2, 0), 5u);
  EXPECT_EQ(four.Pixel(3, 1), 5u);
  EXPECT_EQ(four.Pixel(1, 1), 0u);
  EXPECT_EQ(four.Pixel(2, 2), 0u);
}

}  // namespace
}  // namespace velmora
