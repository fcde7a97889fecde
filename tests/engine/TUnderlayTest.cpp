/*
 * Tests that TUnderlay saves the pixels a watched bitmap is about to lose and can put them back.
 * Attach has to come before the drawing; each draw on the bitmap then adds to the saved
 * rectangles, and Restore writes them back and empties the list. The first test runs this cycle
 * for a table of drawing calls, the second checks which bitmaps are watched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/TUnderlay.h"
#include "platform/Polygon32.h"
#include "platform/TBitmap32.h"

using namespace velmora;

namespace {

// A picture whose pixels are all different.
TBitmap32 NumberedPicture(int w, int h) {
  // The row sits above bit 12 and the column below it, so pixels stay distinct up to 4096 x 4096,
  // and one put back in the wrong place is noticed. Column 3 of row 2 is 0xFF002003.
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, 0xFF000000u | TColor32(y << 12) | TColor32(x));
  return bmp;
}

bool EqualPictures(const TBitmap32& a, const TBitmap32& b) {
  // Comparing the sizes first keeps std::equal from reading past the end of b.
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * a.Height(), b.Bits());
}

struct DrawCase {
  std::string Name;
  std::function<void(TBitmap32&)> Draw;
};

}  // namespace

// Every drawing function tells the underlay what it is about to change, so
// putting the saved pixels back gives the picture as it was, also where
// draws overlap (the last saved goes back first) or reach past the edges.
TEST(Underlay, EveryDrawingFunctionIsPutBack) {
  TBitmap32 sprite = NumberedPicture(9, 7);
  // Blending at alpha 140 mixes the sprite with what lies below it.
  sprite.SetDrawMode(TDrawMode::dmBlend);
  sprite.SetMasterAlpha(140);
  const std::vector<DrawCase> cases = {
      {"FillRect past the left and top", [](TBitmap32& b) { b.FillRect(-5, -3, 12, 9, 0xFF112233u); }},
      {"Fill", [](TBitmap32& b) { b.Fill(0xFF445566u); }},
      {"CopyRectTo past the right", [&](TBitmap32& b) { sprite.CopyRectTo(b, 36, 4, sprite.BoundsRect()); }},
      {"DrawTo stretched past the bottom", [&](TBitmap32& b) { sprite.DrawTo(b, TRect{3, 20, 30, 45}); }},
      {"SetPixelTS", [](TBitmap32& b) { b.SetPixelTS(7, 8, 0x80FF0000u); }},
      {"HorzLineTS past both ends", [](TBitmap32& b) { b.HorzLineTS(50, 12, -9, 0xC000FF00u); }},
      {"LineTS steep, leaving the picture", [](TBitmap32& b) { b.LineTS(30, -4, 22, 40, 0xFF0000FFu); }},
      {"LineTS backwards", [](TBitmap32& b) { b.LineTS(38, 27, 2, 15, 0x900000FFu, false); }},
      {"Ellipse", [](TBitmap32& b) { b.Ellipse(10, 5, 31, 22, 0xFFFFFFFFu, 0xFF000000u); }},
      {"Polygon", [](TBitmap32& b) {
         TPolygon32 p;
         p.Add(2.5, 3.0);
         p.Add(35.2, 10.7);
         p.Add(12.0, 28.9);
         p.Draw(b, 0xA0FFFF00u);
       }},
      {"overlapping draws of every kind", [&](TBitmap32& b) {
         // Pixel (12, 10) is changed by this fill, the sprite, the horizontal line and the single
         // pixel. Only the first save holds its original colour, so that one has to be written
         // back last.
         b.FillRect(5, 5, 25, 20, 0xFF102030u);
         sprite.DrawTo(b, 10, 8);
         b.HorzLineTS(0, 10, 39, 0x80FFFFFFu);
         b.LineTS(0, 0, 39, 29, 0xFFFF00FFu);
         b.SetPixelTS(12, 10, 0x40000000u);
         sprite.CopyRectTo(b, 14, 9, TRect{2, 2, 8, 6});
       }},
  };
  for (const DrawCase& c : cases) {
    TBitmap32 picture = NumberedPicture(40, 30);
    const TBitmap32 original = NumberedPicture(40, 30);
    // Declared after the picture, so it is destroyed first, while the bitmap it is attached to
    // still exists.
    TUnderlay underlay;
    underlay.Attach(picture);
    c.Draw(picture);
    // Without this check a call that draws nothing would pass the comparison after Restore.
    ASSERT_FALSE(EqualPictures(picture, original)) << c.Name << ": nothing drawn";
    EXPECT_FALSE(underlay.Rects().empty()) << c.Name;
    underlay.Restore();
    EXPECT_TRUE(EqualPictures(picture, original)) << c.Name;
    EXPECT_TRUE(underlay.Rects().empty()) << c.Name;
  }
}

// The hook stays with its bitmap: a copy draws unheard, and a detached
// bitmap is no longer watched.
TEST(Underlay, CopiesAndDetachedBitmapsAreNotWatched) {
  TBitmap32 picture = NumberedPicture(20, 10);
  TUnderlay underlay;
  underlay.Attach(picture);
  TBitmap32 copy = picture;
  copy.FillRect(0, 0, 5, 5, 0xFF000000u);
  TBitmap32 assigned;
  assigned = picture;
  assigned.SetPixelTS(1, 1, 0xFF000000u);
  EXPECT_TRUE(underlay.Rects().empty());
  // Being copied from does not end the watch on the picture itself: one pixel drawn is one pixel
  // saved.
  picture.SetPixelTS(3, 4, 0x80FFFFFFu);
  EXPECT_EQ(underlay.SavedPixels(), 1u);
  // Detach also drops what was saved, so a later Restore would have nothing to put back.
  underlay.Detach();
  EXPECT_EQ(underlay.SavedPixels(), 0u);
  picture.FillRect(0, 0, 20, 10, 0xFF000000u);
  EXPECT_TRUE(underlay.Rects().empty());
}
