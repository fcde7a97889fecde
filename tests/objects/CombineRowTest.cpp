/*
 * Checks that the static CombineRow of still and GIF picture objects agrees with their
 * PixelCombine. Both get the same random source, background and mask values, each working on its
 * own copy of the background, and the finished rows are compared whole.
 */
#include <gtest/gtest.h>

#include <vector>

#include "objects/TGifObject.h"
#include "objects/TImgObject.h"
#include "platform/TRandom.h"

using namespace velmora;

namespace {

// Random rows in which about a third of the source pixels are the key colour.
struct TRows {
  std::vector<TColor32> F, B, M;
  // The seed is fixed, so a given key colour yields the same rows every time. The length 301 is
  // odd, which leaves a remainder for code that works in blocks.
  explicit TRows(TColor32 key) {
    TRandom random(11);
    for (int i = 0; i < 301; ++i) {
      F.push_back(random.Random(3) == 0 ? key : TColor32(random.Random(1 << 30)) * 4u + TColor32(random.Random(4)));
      B.push_back(TColor32(random.Random(1 << 30)) * 4u);
      M.push_back(TColor32(random.Random(256)));
    }
  }
};

// The row combine that draws use must give exactly what PixelCombine gives pixel by pixel.
template <class TObject>
void ExpectRowEqualsPixels(TObject& object) {
  // The key colour goes into the rows here, so the caller must set it first.
  const TRows rows(object.KeyColor);
  std::vector<TColor32> byRow = rows.B, byPixel = rows.B;
  TObject::CombineRow(&object, rows.F.data(), byRow.data(), rows.M.data(), int(rows.F.size()));
  for (size_t i = 0; i < rows.F.size(); ++i) object.PixelCombine(rows.F[i], byPixel[i], rows.M[i]);
  EXPECT_EQ(byRow, byPixel);
}

}  // namespace

TEST(CombineRow, StillPictureRowMatchesPixelCombineForEveryTransparencyRule) {
  struct Case { bool transparent; uint8_t type; bool png; };
  // The five cases cover types 0, 1 and 2, transparency switched off, and both values of IsPNG.
  for (Case c : {Case{true, 0, true}, {true, 1, true}, {true, 0, false}, {false, 1, false}, {true, 2, false}}) {
    TImgObject object;
    object.KeyColor = 0xFF102030u;
    object.PictureSettings.Transparent = c.transparent;
    object.PictureSettings.TransparentType = c.type;
    object.IsPNG = c.png;
    SCOPED_TRACE(::testing::Message() << c.transparent << " " << int(c.type) << " " << c.png);
    ExpectRowEqualsPixels(object);
  }
}

TEST(CombineRow, GifRowMatchesPixelCombine) {
  TGifObject object;
  object.KeyColor = 0xFF00FF00u;
  ExpectRowEqualsPixels(object);
}
