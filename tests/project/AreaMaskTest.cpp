/*
 * Checks the area mask, which gives each pixel of a picture a layer number. Its code is a list of
 * integers: width, height, then runs of length * 10 + layer, laid out row after row.
 * DecodeAreaMask turns that into a bitmap of colour words, MaskColorToIndex reads a word back as a
 * layer, and CountLayerPixels totals the layers. The tests write codes by hand and compare rows,
 * counts or error messages.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "project/AreaMask.h"

using namespace velmora;

namespace {

// The layer number of every pixel of a row.
std::vector<int> RowLayers(const TBitmap32& mask, int y) {
  std::vector<int> out;
  for (int x = 0; x < mask.Width(); ++x) out.push_back(MaskColorToIndex(mask.Pixel(x, y)));
  return out;
}

}  // namespace

TEST(MaskColors, MapBothWays) {
  const TColor32 words[] = {0x000000FF, 0x00FF00FF, 0x00FF0000, 0x00FFFF00, 0x0000FF00, 0x0000FFFF};
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(MaskIndexToColor(n), words[n - 1]);
    EXPECT_EQ(MaskColorToIndex(words[n - 1]), n);
    EXPECT_EQ(MaskColorToIndex(words[n - 1] | 0xFF000000), 0) << "the alpha byte is part of the word";
  }
  EXPECT_EQ(MaskIndexToColor(0), 0u);
  for (int n : {7, 8, 9, -1}) EXPECT_EQ(MaskIndexToColor(n), 0u);
  // Words outside the table, white among them, count as no layer.
  EXPECT_EQ(MaskColorToIndex(0x00FFFFFF), 0);
  EXPECT_EQ(MaskColorToIndex(0), 0);
}

TEST(DecodeAreaMask, RunsFillRowsAndContinueAcrossThem) {
  TBitmap32 mask;
  // 51 is five pixels of layer 1: four fill row 0 and the fifth starts row 1. 30 is three pixels
  // of no layer.
  DecodeAreaMask({4, 2, 51, 30}, mask);
  ASSERT_EQ(mask.Width(), 4);
  ASSERT_EQ(mask.Height(), 2);
  EXPECT_EQ(RowLayers(mask, 0), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(RowLayers(mask, 1), (std::vector<int>{1, 0, 0, 0}));

  // Zero-length (5) and negative runs add nothing; 7 to 9 are no layer.
  DecodeAreaMask({3, 2, 5, 22, -13, 17, 29, 13}, mask);
  // 5 has length zero, 22 gives two pixels of layer 2, and 17 and 29 give one and two pixels of no
  // layer. 13 then puts one pixel of layer 3 at the very end.
  EXPECT_EQ(RowLayers(mask, 0), (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(RowLayers(mask, 1), (std::vector<int>{0, 0, 3}));

  DecodeAreaMask({3, 3}, mask);
  EXPECT_EQ(mask.Width(), 3);
  EXPECT_EQ(mask.Height(), 3);
  // Without runs the mask is blank, and nothing of the earlier decode into the same bitmap
  // remains. Index 0 counts the pixels of no layer.
  EXPECT_EQ(CountLayerPixels(mask)[0], 9);
}

TEST(DecodeAreaMask, FullScreenRunsCrossRowEnds) {
  // Row 0: 417 none, 21 of layer 1, 842 none; the 1258 run ends 416 into row 1,
  // then 23 of layer 1.
  TBitmap32 mask;
  DecodeAreaMask({1280, 800, 4170, 211, 12580, 231}, mask);
  auto counts = CountLayerPixels(mask);
  EXPECT_EQ(counts[1], 44);
  // Pixels after the last run stay at no layer, so the code need not cover the picture.
  EXPECT_EQ(counts[0], 1280 * 800 - 44);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(416, 0)), 0);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(417, 0)), 1);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(437, 0)), 1);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(438, 0)), 0);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(415, 1)), 0);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(416, 1)), 1);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(438, 1)), 1);
  EXPECT_EQ(MaskColorToIndex(mask.Pixel(439, 1)), 0);
}

TEST(DecodeAreaMask, RefusesBadSizesAndOverflowingRuns) {
  struct Case {
    TDynIntArray Code;
    const char* Why;
  } cases[] = {
      {{-4, 2}, "negative width"},
      {{4, -2}, "negative height"},
      {{8193, 8193}, "over 64 megapixels"},
      {{100000, 100000}, "far over 64 megapixels"},
      {{2, 2, 50}, "five pixels in four"},
      {{2, 2, 30, 11, 11}, "the last run has no room"},
      {{0, 5, 11}, "no room at all"},
      {{2147483647, 0, 11}, "an empty mask with a run"},
  };
  // Each says the project is damaged (not a bare number).
  for (const auto& c : cases) {
    TBitmap32 mask;
    try {
      DecodeAreaMask(c.Code, mask);
      ADD_FAILURE() << c.Why << ": no error";
    } catch (const std::runtime_error& e) {
      // Searching backwards from position 0 can match only at the start, so this tests a prefix.
      EXPECT_EQ(std::string(e.what()).rfind("the project is damaged: ", 0), 0u) << c.Why << ": " << e.what();
    }
  }
  // The pixels before the overflow were written, nothing after.
  TBitmap32 mask;
  EXPECT_THROW(DecodeAreaMask({2, 1, 11, 22}, mask), std::runtime_error);
  // 11 writes one pixel. 22 needs two where one is left, and the whole run is refused: the free
  // pixel stays blank and is not filled halfway.
  EXPECT_EQ(RowLayers(mask, 0), (std::vector<int>{1, 0}));

  // Fewer than two integers: an empty mask, not an error.
  DecodeAreaMask({}, mask);
  // The mask from the failed decode above is emptied too.
  EXPECT_TRUE(mask.Empty());
  DecodeAreaMask({7}, mask);
  EXPECT_TRUE(mask.Empty());
}
