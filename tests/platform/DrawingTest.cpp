// The drawing layer: blend arithmetic, draws with their modes, master alpha,
// combine and alpha query, clipping, lines, spans, the hub ellipse, copies.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/Blend.h"
#include "platform/CpuFeatures.h"
#include "platform/TBitmap32.h"

namespace velmora {
namespace {

// Every vector level this processor offers, down to the plain scalar code.
std::vector<TVectorLevel> LevelsHere() {
  std::vector<TVectorLevel> levels;
  // Relies on the enumerators rising from Scalar to Avx512, so one comparison with the detected
  // level drops the ones this processor cannot run.
  for (TVectorLevel level : {TVectorLevel::Scalar, TVectorLevel::Sse2, TVectorLevel::Avx2, TVectorLevel::Avx512})
    if (level <= DetectedVectorLevel()) levels.push_back(level);
  return levels;
}

// Runs the drawing code at one level for as long as it lives.
struct TLevelCap {
  explicit TLevelCap(TVectorLevel level) { CapVectorLevel(level); }
  // The end of a cap lifts it to the top level instead of restoring an earlier one, so caps must
  // follow one another and not nest: an inner cap's end would also undo the outer one.
  ~TLevelCap() { CapVectorLevel(TVectorLevel::Avx512); }
};

// A bitmap whose every pixel is distinct (its colour encodes its position).
TBitmap32 Numbered(int w, int h) {
  TBitmap32 b(w, h);
  // The blue of 77 keeps each pixel different from 0, the value of a fresh bitmap, so a pixel that
  // was never drawn cannot pass for a drawn one.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(uint8_t(10 * x + 1), uint8_t(10 * y + 1), 77));
  return b;
}

// The combine an image object uses: key colour skipped, colour blended by M,
// alpha byte M.
struct TKeyedBlend {
  TColor32 Key = 0;
  bool UseKey = false;
  void Combine(TColor32 F, TColor32& B, TColor32 M) const {
    // Returning before the blend leaves B whole, its alpha byte included. The comparison takes all
    // 32 bits, so F must match the key's alpha byte too.
    if (UseKey && F == Key) return;
    B = BlendRGB(F, B, M & 0xFF, M & 0xFF);
  }
};

// A combine that shows what the draw passed: B := M in the alpha byte, F's colour.
struct TRecorder {
  // The shift keeps only the low byte of M. B is replaced outright, so nothing of an earlier draw
  // survives and a target can be used again without clearing it.
  void Combine(TColor32 F, TColor32& B, TColor32 M) { B = (M << 24) | (F & 0x00FFFFFF); }
};

TEST(BlendArithmetic, Div255IsExactOverTheWholeRange) {
  // 255 * 255 is the largest sum a blend can form: in f * m + b * (255 - m) the two weights add up
  // to 255 and neither byte exceeds 255.
  for (uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(Div255(x), x / 255) << x;
}

TEST(VectorLevels, DetectedOnceAndCappedForTests) {
  // Every x86-64 processor has SSE2.
  EXPECT_GE(DetectedVectorLevel(), TVectorLevel::Sse2);
  // Holds only while no cap is in force, so it also depends on earlier tests having let theirs go
  // out of scope.
  EXPECT_EQ(VectorLevel(), DetectedVectorLevel());
  {
    TLevelCap cap(TVectorLevel::Scalar);
    EXPECT_EQ(VectorLevel(), TVectorLevel::Scalar);
  }
  EXPECT_EQ(VectorLevel(), DetectedVectorLevel());
}

TEST(BlendArithmetic, SpanBlendEqualsThePerPixelFormulaAtEveryVectorLevel) {
  for (TVectorLevel level : LevelsHere()) {
  TLevelCap cap(level);
  SCOPED_TRACE("vector level " + std::to_string(int(level)));
  // Seeded afresh inside the level loop, so each level blends the same pixels and a failure at one
  // of them can be compared with the others.
  std::mt19937 random(7);
  // The counts lie around the register widths: 4 pixels fill an SSE2 register, 8 an AVX2 one and
  // 16 an AVX-512 one. So 5 and 17 leave one pixel over, 1 and 3 never fill a register, and 0 must
  // touch nothing.
  for (int count : {0, 1, 3, 4, 5, 17, 64}) {
    for (bool skipKey : {false, true}) {
      std::vector<TColor32> F(static_cast<size_t>(count)), B(F), M(F);
      const TColor32 key = 0xFF102030;
      for (int i = 0; i < count; ++i) {
        // Every third pixel is the key, so skipped and blended pixels stand side by side within
        // one register and the skip has to work per pixel.
        F[size_t(i)] = i % 3 == 0 ? key : random();
        B[size_t(i)] = random();
        M[size_t(i)] = random();  // only the low byte counts
      }
      std::vector<TColor32> expected = B;
      for (int i = 0; i < count; ++i) {
        // A skipped pixel keeps its old value, alpha byte included. With skipKey false the key
        // colour is blended like any other.
        if (skipKey && F[size_t(i)] == key) continue;
        uint32_t m = M[size_t(i)] & 0xFF;
        uint32_t bytes[3];
        for (int c = 0; c < 3; ++c) {
          uint32_t f = (F[size_t(i)] >> (8 * c)) & 0xFF, b = (B[size_t(i)] >> (8 * c)) & 0xFF;
          bytes[c] = (f * m + b * (255 - m)) / 255;
        }
        // The alpha byte of the result is m itself; the alpha bytes of F and B play no part.
        expected[size_t(i)] = m << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
      }
      BlendRGBSpan(F.data(), B.data(), M.data(), count, skipKey, key);
      EXPECT_EQ(B, expected) << "count " << count << " skipKey " << skipKey;
    }
  }
  }
}

TEST(BlendArithmetic, SpanBlendIsExactForEveryByteAndAlphaAtEveryVectorLevel) {
  for (TVectorLevel level : LevelsHere()) {
  TLevelCap cap(level);
  SCOPED_TRACE("vector level " + std::to_string(int(level)));
  std::vector<TColor32> F(256), B(256), M(256), expected(256);
  for (uint32_t m = 0; m < 256; ++m)
    for (uint32_t f = 0; f < 256; ++f) {
      for (uint32_t b = 0; b < 256; ++b) {
        // Red takes each f against each b. Green does so with both values reversed, and blue with
        // both permuted: f ^ 0x5A and b * 7 modulo 256 (7 is odd) still reach all 256 values. So
        // the three channels each meet every combination of f, b and m. The alpha bytes 3 and 200
        // are there to be ignored.
        F[b] = Color32(uint8_t(f), uint8_t(255 - f), uint8_t(f ^ 0x5A), 3);
        B[b] = Color32(uint8_t(b), uint8_t(255 - b), uint8_t(b * 7), 200);
        // The bits above the low byte are set on purpose: a blend that used more of M than that
        // byte would give wrong colours.
        M[b] = 0xABCD00 | m;
        expected[b] = Color32(uint8_t((f * m + b * (255 - m)) / 255),
                              uint8_t(((255 - f) * m + (255 - b) * (255 - m)) / 255),
                              uint8_t(((f ^ 0x5A) * m + ((b * 7) & 0xFF) * (255 - m)) / 255), uint8_t(m));
      }
      BlendRGBSpan(F.data(), B.data(), M.data(), 256, false, 0);
      // Stops at the first wrong span; with 65536 spans a level, carrying on would flood the
      // output.
      ASSERT_EQ(B, expected) << "f " << f << " m " << m;
    }
  }
}

TEST(DrawModes, OpaqueCopiesEveryByteAndIgnoresMasterAlpha) {
  TBitmap32 src(2, 1), dst(3, 1);
  src.SetPixel(0, 0, 0x12345678);
  // An alpha byte of 0 must arrive as it is: an opaque draw neither skips such a pixel nor makes
  // it solid.
  src.SetPixel(1, 0, 0x00ABCDEF);
  src.SetMasterAlpha(10);
  dst.Fill(0xFF000000);
  src.DrawTo(dst, 1, 0);
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(dst.Pixel(1, 0), 0x12345678u);
  EXPECT_EQ(dst.Pixel(2, 0), 0x00ABCDEFu);
}

TEST(DrawModes, BlendWeighsThePixelAlphaByMasterAlpha) {
  TBitmap32 src(1, 1), dst(1, 1);
  src.SetDrawMode(TDrawMode::dmBlend);
  src.SetPixel(0, 0, Color32(255, 0, 0, 128));
  // The target's alpha of 7 shows that a blended pixel ends with alpha 255, whatever was there
  // before.
  dst.Fill(Color32(0, 0, 255, 7));
  src.DrawTo(dst, 0, 0);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(128, 0, 127, 255));  // m = 128
  dst.Fill(Color32(0, 0, 255));
  src.SetMasterAlpha(128);  // m = 128 * 128 div 255 = 64
  src.DrawTo(dst, 0, 0);
  // Red is 255 * 64 / 255 = 64 and blue 255 * (255 - 64) / 255 = 191. The target was filled again
  // first, otherwise this draw would blend over the result of the one before.
  EXPECT_EQ(dst.Pixel(0, 0), Color32(64, 0, 191, 255));
}

TEST(DrawModes, CustomCombineGetsMasterAlphaAsM) {
  TKeyedBlend object{Color32(1, 2, 3), true};
  TBitmap32 src(2, 1), dst(2, 1);
  src.SetDrawMode(TDrawMode::dmCustom);
  // The combine keeps the address of the object and not a copy, so the object must live as long as
  // the bitmap may draw.
  src.SetPixelCombine(MakePixelCombine<&TKeyedBlend::Combine>(&object));
  src.SetMasterAlpha(128);
  src.SetPixel(0, 0, Color32(200, 100, 50));
  src.SetPixel(1, 0, Color32(1, 2, 3));  // the key: left alone
  dst.Fill(Color32(10, 20, 30));
  src.DrawTo(dst, 0, 0);
  // (200*128 + 10*127) div 255 = 105, (100*128 + 20*127) div 255 = 60, (50*128 + 30*127) div 255 = 40.
  EXPECT_EQ(dst.Pixel(0, 0), Color32(105, 60, 40, 128));
  EXPECT_EQ(dst.Pixel(1, 0), Color32(10, 20, 30));
}

TEST(DrawModes, CustomWithoutCombineDrawsNothing) {
  TBitmap32 src = Numbered(2, 2), dst(2, 2);
  src.SetDrawMode(TDrawMode::dmCustom);
  dst.Fill(0xFF445566);
  src.DrawTo(dst, 0, 0);
  // The rectangle form is tried as well as the plain one: neither may call the unset combine or
  // fall back to copying.
  src.DrawTo(dst, TRect{0, 0, 2, 2});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.Pixel(x, y), 0xFF445566u);
}

// An image object with a per-pixel alpha channel, drawn directly and mirrored,
// as its picture and its mirrored copy are set up.
struct TAlphaPicture {
  int Width = 0;
  // One byte a pixel, row by row from the top, Width bytes a row.
  std::vector<uint8_t> Alpha;
  int Master = 255;
  // Column and row are positions in the source bitmap, not in the target. With an alpha of 50 and
  // a Master of 128 the answer is 50 * 128 / 255 = 25.
  TColor32 PixelAlpha(int column, int row) const { return Alpha[size_t(row * Width + column)] * Master / 255; }
  // A flipped bitmap asks with its own columns while Alpha stays unflipped, so the column is
  // turned back: with a Width of 3, column 0 reads entry 2.
  TColor32 MirrorAlpha(int column, int row) const { return PixelAlpha(Width - 1 - column, row); }
};

TEST(AlphaQuery, ItsAnswerForTheSampledPixelIsM) {
  TAlphaPicture object{3, {10, 20, 30, 40, 50, 60}, 128};
  TRecorder recorder;
  TBitmap32 picture = Numbered(3, 2);
  picture.SetDrawMode(TDrawMode::dmCustom);
  picture.SetPixelCombine(MakePixelCombine<&TRecorder::Combine>(&recorder));
  picture.SetPixelAlpha(MakePixelAlpha<&TAlphaPicture::PixelAlpha>(&object));

  TBitmap32 dst(6, 4);
  picture.DrawTo(dst, TRect{0, 0, 6, 4});  // each pixel enlarged to 2 x 2
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      int column = x / 2, row = y / 2;
      // For example, target pixel (5, 3) samples source pixel (2, 1), whose alpha is 60, so M is
      // 60 * 128 / 255 = 30.
      EXPECT_EQ(AlphaOf(dst.Pixel(x, y)), object.Alpha[size_t(row * 3 + column)] * 128 / 255) << x << "," << y;
      EXPECT_EQ(dst.Pixel(x, y) & 0xFFFFFF, picture.Pixel(column, row) & 0xFFFFFF);
    }

  // The mirrored copy: the same properties, flipped pixels, its own query.
  TBitmap32 mirror;
  // Both callbacks can be set before Assign because Assign leaves them alone; the one for alpha
  // has to differ from the picture's, since the flip moves the pixels but not the object's alpha
  // bytes.
  mirror.SetPixelCombine(MakePixelCombine<&TRecorder::Combine>(&recorder));
  mirror.SetPixelAlpha(MakePixelAlpha<&TAlphaPicture::MirrorAlpha>(&object));
  mirror.Assign(picture);
  // Must come after Assign, which brings in the unflipped pixels.
  mirror.FlipHorz();
  EXPECT_EQ(mirror.DrawMode(), TDrawMode::dmCustom);
  mirror.DrawTo(dst, TRect{0, 0, 6, 4});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // The colour and its alpha both come from the unmirrored column 2 - x / 2.
      int column = 2 - x / 2, row = y / 2;
      // At x = 0 the mirror samples its own column 0, which holds the picture's column 2, and
      // MirrorAlpha turns the same 0 into 3 - 1 - 0 = 2.
      EXPECT_EQ(dst.Pixel(x, y) & 0xFFFFFF, picture.Pixel(column, row) & 0xFFFFFF);
      EXPECT_EQ(AlphaOf(dst.Pixel(x, y)), object.Alpha[size_t(row * 3 + column)] * 128 / 255) << x << "," << y;
    }
}

TEST(AlphaQuery, AssignKeepsTheTargetsOwnCombineAndQuery) {
  TAlphaPicture object{1, {0}, 255};
  TRecorder recorder;
  TBitmap32 picture(1, 1);
  picture.SetDrawMode(TDrawMode::dmBlend);
  picture.SetMasterAlpha(99);
  picture.SetStretchFilter(TStretchFilter::sfDraft);
  picture.SetPixelAlpha(MakePixelAlpha<&TAlphaPicture::PixelAlpha>(&object));
  TBitmap32 copy;
  copy.SetPixelCombine(MakePixelCombine<&TRecorder::Combine>(&recorder));
  copy.Assign(picture);
  EXPECT_EQ(copy.DrawMode(), TDrawMode::dmBlend);
  EXPECT_EQ(copy.MasterAlpha(), 99);
  EXPECT_EQ(copy.StretchFilter(), TStretchFilter::sfDraft);
  // The recorder's address shows that the copy still has the combine set on it; picture has none
  // that could have replaced it.
  EXPECT_EQ(copy.PixelCombine().Context, &recorder);
  // The picture's query is not taken over either. It is tied to the picture's own pixel order,
  // which a copy may go on to change, as a mirrored one does.
  EXPECT_FALSE(copy.PixelAlpha());
  EXPECT_EQ(copy.Width(), 1);
}

TEST(StretchFilters, NearestTakesThePixelUnderEachCentre) {
  TBitmap32 src = Numbered(4, 4), dst(2, 2);
  src.DrawTo(dst, TRect{0, 0, 2, 2});
  // The centre of target column 0 lies at 0.5 * 4 / 2 = 1, that is in source column 1; the centre
  // of column 1 lies at 1.5 * 2 = 3. Rows work the same way.
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(1, 1));
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(3, 3));
  TBitmap32 big(8, 4);
  src.DrawTo(big, TRect{0, 0, 8, 4}, TRect{1, 0, 3, 4});  // columns 1 and 2, doubled
  // Two source columns spread over eight: the centre of column 3 is at 3.5 * 2 / 8 = 0.875, still
  // in the first, and that of column 4 at 1.125, in the second.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(big.Pixel(x, 2), src.Pixel(1 + x / 4, 2)) << x;
}

TEST(StretchFilters, NearestFollowsItsMappingAtEverySizeAndVectorLevel) {
  // Wide rows, enlarged and shrunk by odd ratios, from a source rectangle that
  // reaches the source's right edge, and partly clipped on the left.
  for (TVectorLevel level : LevelsHere()) {
  TLevelCap cap(level);
  SCOPED_TRACE("vector level " + std::to_string(int(level)));
  TBitmap32 src(53, 3);
  for (int x = 0; x < 53; ++x)
    for (int y = 0; y < 3; ++y) src.SetPixel(x, y, TColor32(x * 1000 + y));
  // A width of 1 puts the whole target rectangle left of the bitmap, so there is nothing to
  // compare and the draw only has to cope. The widest, 400, ends at column 395 and still fits the
  // 410 columns.
  for (int destWidth : {1, 7, 8, 9, 30, 45, 53, 60, 64, 100, 131, 400}) {
    const TRect source{4, 0, 53, 3};
    const TRect dest{-5, 0, destWidth - 5, 3};
    TBitmap32 dst(410, 3);
    src.DrawTo(dst, dest, source);
    for (int x = 0; x < destWidth - 5; ++x) {
      int i = x + 5;
      // i counts from the rectangle's own left edge at -5, so the columns clipped away still
      // count. For a width of 100 and x = 0, i is 5 and the source column is 4 + 11 * 49 / 200 =
      // 6.
      ASSERT_EQ(dst.Pixel(x, 1), src.Pixel(4 + (2 * i + 1) * 49 / (2 * destWidth), 1)) << destWidth << " at " << x;
    }
  }
  }
}

TEST(StretchFilters, DraftAveragesBoxesWhenShrinkingAndSamplesWhenEnlarging) {
  TAlphaPicture object{4, {}, 255};
  // Alphas run from 0 to 150 in reading order, so pixel (x, y) has (4 * y + x) * 10. They differ
  // from the pixels' own alpha of 255, which makes it visible that the averages come from the
  // query.
  for (int i = 0; i < 16; ++i) object.Alpha.push_back(uint8_t(i * 10));
  TRecorder recorder;
  TBitmap32 src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, Color32(uint8_t(x * 10), uint8_t(y * 20), uint8_t(x + y), 255));
  src.SetStretchFilter(TStretchFilter::sfDraft);
  src.SetDrawMode(TDrawMode::dmCustom);
  src.SetPixelCombine(MakePixelCombine<&TRecorder::Combine>(&recorder));
  src.SetPixelAlpha(MakePixelAlpha<&TAlphaPicture::PixelAlpha>(&object));

  TBitmap32 small(2, 2);
  src.DrawTo(small, TRect{0, 0, 2, 2});
  // Box (2..3, 0..1): reds 20,30 -> 25; greens 0,20 -> 10; blues 2,3,3,4 -> 3;
  // alphas 20,30,60,70 -> 45.
  EXPECT_EQ(small.Pixel(1, 0), Color32(25, 10, 3, 45));
  // Box (0..1, 2..3): reds 0,10 -> 5; greens 40,60 -> 50; blues 2,3,3,4 -> 3; alphas 80,90,120,130 -> 105.
  EXPECT_EQ(small.Pixel(0, 1), Color32(5, 50, 3, 105));

  // Shrinking along x only: boxes one row high.
  TBitmap32 wide(2, 4);
  src.DrawTo(wide, TRect{0, 0, 2, 4});
  // The height stays at 4, so row 3 is averaged only with itself: reds 20 and 30 give 25, and
  // green stays 60. The blue shows that halves are rounded up.
  EXPECT_EQ(wide.Pixel(1, 3), Color32(25, 60, 6, 145));  // blues 5,6 -> 5.5 -> 6; alphas 140,150

  // Enlarging: exactly the nearest draw.
  TBitmap32 draft(9, 7), nearest(9, 7);
  src.DrawTo(draft, TRect{0, 0, 9, 7});
  src.SetStretchFilter(TStretchFilter::sfNearest);
  src.DrawTo(nearest, TRect{0, 0, 9, 7});
  // All 9 * 7 = 63 pixels are compared whole, so the recorded M has to agree as well as the
  // colour.
  EXPECT_EQ(std::vector<TColor32>(draft.Bits(), draft.Bits() + 63),
            std::vector<TColor32>(nearest.Bits(), nearest.Bits() + 63));
}

TEST(StretchFilters, DraftBoxAveragesAreRoundedExactlyForSmallAndHugeBoxes) {
  std::mt19937 random(11);
  TBitmap32 src(130, 70);
  for (int i = 0; i < 130 * 70; ++i) src.Bits()[i] = random();
  src.SetStretchFilter(TStretchFilter::sfDraft);
  // From one box over all 9100 pixels down to 129 x 69, where a box is a single pixel except in
  // the last column and row, which take two. At 60 x 33 the boxes differ in size, 2 or 3 pixels a
  // side.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{2, 1}, {1, 1}, {13, 7}, {60, 33}, {129, 69}}) {
    TBitmap32 dst(w, h);
    src.DrawTo(dst, TRect{0, 0, w, h});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The end of one box is the start of the next, so the boxes cover the source without gaps
        // or overlaps. At w = 60, columns 5 and 6 take source columns 10 to 12 and 13 to 14.
        const int x0 = x * 130 / w, x1 = (x + 1) * 130 / w, y0 = y * 70 / h, y1 = (y + 1) * 70 / h;
        const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
        TColor32 expected = 0;
        for (int shift : {0, 8, 16, 24}) {
          uint64_t sum = 0;
          for (int sy = y0; sy < y1; ++sy)
            for (int sx = x0; sx < x1; ++sx) sum += (src.Pixel(sx, sy) >> shift) & 0xFF;
          // Adding half the count before dividing rounds to the nearest value, with halves going
          // up. The alpha byte is averaged just like the colours.
          expected |= TColor32((sum + count / 2) / count) << shift;
        }
        ASSERT_EQ(dst.Pixel(x, y), expected) << w << "x" << h << " at " << x << "," << y;
      }
  }
}

// Clipping: a draw into a small target must give exactly the pixels that the same
// draw gives inside a large target with room around it.
struct TClipCase {
  TRect Dest;
  TRect Source;
};

class DrawClipping : public ::testing::TestWithParam<TClipCase> {};

TEST_P(DrawClipping, MatchesTheUnclippedDraw) {
  const TClipCase c = GetParam();
  // Wider than the farthest any case reaches past the small target (7 pixels), so the same draw is
  // never clipped in the large one.
  const int margin = 40;
  for (TStretchFilter filter : {TStretchFilter::sfNearest, TStretchFilter::sfDraft}) {
    for (TDrawMode mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
      TBitmap32 src = Numbered(5, 4);
      src.SetStretchFilter(filter);
      src.SetDrawMode(mode);
      src.SetMasterAlpha(200);
      TBitmap32 small(8, 6), large(8 + 2 * margin, 6 + 2 * margin);
      small.Fill(0xFF000000);
      large.Fill(0xFF000000);
      src.DrawTo(small, c.Dest, c.Source);
      src.DrawTo(large, TRect{c.Dest.Left + margin, c.Dest.Top + margin, c.Dest.Right + margin, c.Dest.Bottom + margin},
                 c.Source);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
          ASSERT_EQ(small.Pixel(x, y), large.Pixel(x + margin, y + margin)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEdge, DrawClipping,
                         ::testing::Values(TClipCase{{-2, 1, 3, 5}, {0, 0, 5, 4}},     // left
                                           TClipCase{{5, 1, 10, 5}, {0, 0, 5, 4}},     // right
                                           TClipCase{{1, -3, 6, 1}, {0, 0, 5, 4}},     // top
                                           TClipCase{{1, 4, 6, 8}, {0, 0, 5, 4}},      // bottom
                                           TClipCase{{-7, -5, 13, 9}, {0, 0, 5, 4}},   // all four, enlarged
                                           TClipCase{{-3, -2, 2, 1}, {0, 0, 5, 4}},    // negative corner
                                           TClipCase{{-4, 2, 3, 5}, {1, 1, 4, 3}},     // part of the source
                                           TClipCase{{6, -1, 9, 2}, {0, 0, 5, 4}},     // shrunk, clipped
                                           TClipCase{{2, 2, 4, 3}, {-3, -3, 8, 9}}));  // source clipped first

TEST(DrawClipping, EmptyReversedOrOutsideRectanglesDrawNothing) {
  TBitmap32 src = Numbered(4, 4);
  // In order: no width, no height, reversed in x, reversed in y, then just beyond the right, left,
  // bottom and top edges. Right and bottom are exclusive, so {-10, 0, 0, 4} stops short of column
  // 0. The last one, near the lowest int, would expose sums that overflow.
  const TRect cases[] = {{2, 2, 2, 5},   {2, 2, 5, 2},      {5, 1, 2, 4},  {1, 4, 4, 1},
                         {8, 0, 12, 4},  {-10, 0, 0, 4},    {0, 6, 4, 9},  {0, -5, 4, 0},
                         {-2147483647, -2147483647, -2147483640, -2147483640}};
  for (TDrawMode mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
    src.SetDrawMode(mode);
    for (const TRect& dest : cases) {
      TBitmap32 dst(8, 6);
      src.DrawTo(dst, dest);
      src.DrawTo(dst, TRect{0, 0, 8, 6}, TRect{3, 3, 1, 1});  // reversed source
      src.DrawTo(dst, TRect{0, 0, 8, 6}, TRect{4, 0, 9, 4});  // source outside
      // A new bitmap holds only zeros, so any pixel that is not 0 was drawn.
      for (int i = 0; i < 48; ++i) ASSERT_EQ(dst.Bits()[i], 0u) << dest.Left << "," << dest.Top;
    }
  }
}

TEST(Lines, BresenhamPixelsWithAndWithoutTheLastOne) {
  TBitmap32 b(6, 4);
  b.LineTS(0, 0, 4, 2, 0xFFFFFFFF, true);
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      if (b.Pixel(x, y) != 0) lit.push_back({x, y});
  // The line climbs half a row per column, and the ties at columns 1 (0.5) and 3 (1.5) go to the
  // row further along the line.
  EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));

  TBitmap32 c(6, 4);
  c.LineTS(0, 0, 4, 2, 0xFFFFFFFF, false);
  EXPECT_EQ(c.Pixel(4, 2), 0u);
  EXPECT_EQ(c.Pixel(3, 2), 0xFFFFFFFFu);

  TBitmap32 d(3, 3);
  d.LineTS(1, 1, 1, 1, 0xFFFFFFFF, false);  // ends coincide: nothing
  EXPECT_EQ(d.Pixel(1, 1), 0u);
  d.LineTS(1, 1, 1, 1, 0xFFFFFFFF, true);  // one pixel
  EXPECT_EQ(d.Pixel(1, 1), 0xFFFFFFFFu);
}

TEST(Lines, PixelsAreBlendedByTheColoursAlpha) {
  TBitmap32 b(4, 1);
  b.Fill(Color32(0, 0, 0, 9));
  b.LineTS(0, 0, 3, 0, Color32(255, 255, 255, 128), false);
  EXPECT_EQ(b.Pixel(0, 0), Color32(128, 128, 128, 255));
  EXPECT_EQ(b.Pixel(2, 0), Color32(128, 128, 128, 255));
  // Column 3 is the end that was left out, so it keeps even its alpha of 9, while the drawn pixels
  // become opaque.
  EXPECT_EQ(b.Pixel(3, 0), Color32(0, 0, 0, 9));
  b.LineTS(0, 0, 1, 0, Color32(255, 255, 255, 128), true);  // blended twice
  // The second blend starts from 128: (255 * 128 + 128 * 127) / 255 = 191, rounded down.
  EXPECT_EQ(b.Pixel(0, 0), Color32(191, 191, 191, 255));
}

TEST(Lines, ClippedLinesDrawExactlyTheirInsidePixels) {
  std::mt19937 random(3);
  const int margin = 60;
  for (int n = 0; n < 3000; ++n) {
    // Gives -50 to size + 49. The margin of 60 is larger than that overshoot, so the line in the
    // large bitmap is never clipped.
    auto coordinate = [&](int size) { return int(random() % unsigned(size + 2 * 50)) - 50; };
    int x1 = coordinate(10), y1 = coordinate(7), x2 = coordinate(10), y2 = coordinate(7);
    bool last = n % 2 == 0;
    TBitmap32 small(10, 7), large(10 + 2 * margin, 7 + 2 * margin);
    small.LineTS(x1, y1, x2, y2, 0xFFFFFFFF, last);
    large.LineTS(x1 + margin, y1 + margin, x2 + margin, y2 + margin, 0xFFFFFFFF, last);
    // Clipping may not simply move an end to the edge and start afresh: the line would then step
    // to the next row at other columns than the full line does.
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(small.Pixel(x, y), large.Pixel(x + margin, y + margin))
            << "line " << x1 << "," << y1 << " - " << x2 << "," << y2 << " at " << x << "," << y;
  }
  TBitmap32 b(4, 4);  // far-away ends, crossing the bitmap
  // The ends are 4000000000 apart, more than a 32-bit int can hold, so the differences need a
  // wider type, and walking the line from its far end would take far too long.
  b.LineTS(-2000000000, -2000000000, 2000000000, 2000000000, 0xFFFFFFFF);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Pixel(i, i), 0xFFFFFFFFu);
}

TEST(Spans, BlendedAndClippedAtEveryEdge) {
  TBitmap32 b(5, 3);
  const TColor32 grey = Color32(100, 100, 100, 51);  // 100 * 51 div 255 = 20
  // The arguments are first column, row, last column, and both ends are drawn: this one leaves
  // columns 0 and 1. The three visible spans lie on different rows, so no pixel is blended twice.
  b.HorzLineTS(-3, 1, 1, grey);
  b.HorzLineTS(7, 2, 3, grey);   // reversed ends, right part outside
  b.HorzLineTS(-9, 0, 20, grey);
  b.HorzLineTS(0, -1, 4, grey);  // rows outside
  b.HorzLineTS(0, 3, 4, grey);
  b.HorzLineTS(5, 1, 9, grey);   // wholly right
  const TColor32 g = Color32(20, 20, 20, 255);
  const TColor32 expected[3][5] = {{g, g, g, g, g}, {g, g, 0, 0, 0}, {0, 0, 0, g, g}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.Pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(Pixels, BlendedInsideAndIgnoredOutside) {
  TBitmap32 b(2, 2);
  b.Fill(Color32(0, 100, 200));
  b.SetPixelTS(1, 0, Color32(255, 0, 0, 255));
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {-5, -5}})
    b.SetPixelTS(x, y, 0xFFFFFFFF);
  EXPECT_EQ(b.Pixel(1, 0), Color32(255, 0, 0));
  EXPECT_EQ(b.Pixel(0, 0), Color32(0, 100, 200));
  EXPECT_EQ(b.Pixel(1, 1), Color32(0, 100, 200));
}

TEST(HubEllipse, EightByEightBoxOutlinedAndFilled) {
  const TColor32 pen = Color32(0x70, 0x70, 0x70), brush = 0xFFFFFFFF;
  TBitmap32 b(10, 10);
  // Right and bottom are exclusive: the outline runs from 1 to 8 both ways and leaves row and
  // column 9 empty.
  b.Ellipse(1, 1, 9, 9, pen, brush);
  const char* expected[10] = {"..........", "...pppp...", "..pbbbbp..", ".pbbbbbbp.", ".pbbbbbbp.",
                              ".pbbbbbbp.", ".pbbbbbbp.", "..pbbbbp..", "...pppp...", ".........."};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      char c = expected[y][x];
      EXPECT_EQ(b.Pixel(x, y), c == 'p' ? pen : c == 'b' ? brush : 0u) << x << "," << y;
    }
  TBitmap32 clipped(4, 4);
  clipped.Ellipse(-4, -4, 4, 4, pen, brush);  // its bottom right quarter shows
  // The box has moved by -5 both ways, so (x, y) here is (x + 5, y + 5) in the drawing above: (0,
  // 0) is inside, (3, 0) is on the outline and (3, 3) lies past the rounded corner.
  EXPECT_EQ(clipped.Pixel(0, 0), brush);
  EXPECT_EQ(clipped.Pixel(3, 0), pen);
  EXPECT_EQ(clipped.Pixel(3, 3), 0u);
}

TEST(Copies, RectangleCopyClipsToBothBitmaps) {
  TBitmap32 src = Numbered(4, 3), dst(5, 5);
  // Cutting off the missing source column has to move the target start along with it, from -1 to
  // 0, or the picture would land one column off. Source row 2 would go to row 5, below the target,
  // and is dropped.
  src.CopyRectTo(dst, -1, 3, TRect{-1, 0, 3, 3});  // source column -1 does not exist
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // Source column c lands at x = c, source row r at y = 3 + r.
      bool inside = x <= 2 && y >= 3;
      EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(x, y - 3) : 0u) << x << "," << y;
    }
}

TEST(Copies, FillRectClipsAndFlipMirrors) {
  TBitmap32 b(3, 2);
  // Clipped to columns 0 and 1 of row 1. The 7 is stored as it is, although its alpha byte is 0: a
  // fill does not blend.
  b.FillRect(-5, 1, 2, 9, 7);
  b.FillRect(2, 0, 1, 2, 9);  // reversed: nothing
  EXPECT_EQ(std::vector<TColor32>(b.Bits(), b.Bits() + 6), (std::vector<TColor32>{0, 0, 0, 7, 7, 0}));
  b.FlipHorz();
  EXPECT_EQ(std::vector<TColor32>(b.Bits(), b.Bits() + 6), (std::vector<TColor32>{0, 0, 0, 0, 7, 7}));
}

}  // namespace
}  // namespace velmora
