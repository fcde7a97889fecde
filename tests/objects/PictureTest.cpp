// Still pictures and GIF animations, on files made by ImageMagick.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <string>

#include "TestSupport.h"
#include "objects/TGifObject.h"
#include "objects/TGifPainter.h"
#include "objects/TImgObject.h"
#include "platform/PngReader.h"
#include "platform/TClock.h"

using namespace velmora;

namespace {

constexpr TColor32 Red = 0xFFFF0000, Blue = 0xFF0000FF, Lime = 0xFF00FF00, White = 0xFFFFFFFF;
constexpr TColor32 Grey = 0xFF808080, Key = 0x00FFFF00;

// Pictures made by tests/fixtures/objects/make-fixtures.sh (ImageMagick).
std::string Picture(const std::string& name) { return testsupport::Fixture("objects/" + name); }

// A picture object on a manual clock, drawn at (0, 0) at its natural size on
// an 8 x 8 scene.
template <class T>
struct PictureObject {
  TManualClock Clock{1000};
  std::unique_ptr<T> Object = std::make_unique<T>();
  T& O = *Object;

  explicit PictureObject(const std::string& file) {
    O.SetClock(Clock);
    O.SetSeedSource([] { return 1u; });
    O.SetManualStepping(true);
    O.PictureSettings.FileName = file;
    // ImageMagick's GIF frames store transparent index 0 with their flag off:
    // with Transparent on, that colour would turn see-through. The GIF tests
    // switch it on where they test transparency.
    O.PictureSettings.Transparent = !std::is_same_v<T, TGifObject>;
    O.Sizes.DesignWidth = O.Sizes.OutputWidth = 8;
    O.Sizes.DesignHeight = O.Sizes.OutputHeight = 8;
    O.Settings.WidthSize = O.Settings.HeightSize = 100;
    O.Settings.Opacity = 10;
    O.Settings.PosLeftType = O.Settings.PosTopType = 1;  // the left and top bounds: the picture's corner at (0, 0)
    O.Settings.RestrictArea = true;
    if constexpr (std::is_same_v<T, TGifObject>) O.PictureSettings.AnimSpeed = 10;
  }
  TBitmap32 Draw(bool mirrored = false) {
    TBitmap32 frame(8, 8);
    frame.Fill(Grey);
    TObjectGuard guard(O);
    O.State(guard).Mirrored = mirrored;
    O.Draw(frame, guard);
    return frame;
  }
  TColor32 Pixel(int x, int y) {
    TObjectGuard guard(O);
    return O.Picture.Pixel(x, y);
  }
  void AdvanceTo(uint32_t ms) {
    Clock.SetTicks(1000 + ms);
    O.AdvanceAnimation(Clock.Ticks());
  }
};

TColor32 Blend(TColor32 f, TColor32 b, uint32_t m) {
  auto mix = [&](int shift) { return ((((f >> shift) & 255) * m + ((b >> shift) & 255) * (255 - m)) / 255) << shift; };
  return (m << 24) | mix(16) | mix(8) | mix(0);
}

}  // namespace

// ---------------------------------------------------------------- still pictures

TEST(StillPicture, KeyColourHidesEveryPixelOfTheBottomLeftColour) {
  const std::string bmp =
      Picture("key.bmp");
  for (bool transparent : {true, false}) {
    PictureObject<TImgObject> p(bmp);
    p.O.PictureSettings.TransparentType = 1;
    p.O.PictureSettings.Transparent = transparent;
    p.O.Start();
    ASSERT_EQ(p.O.PicWidth, 4);
    EXPECT_EQ(p.O.KeyColor, White);
    const TBitmap32 frame = p.Draw();
    EXPECT_EQ(frame.Pixel(0, 3), transparent ? Grey : White);
    EXPECT_EQ(frame.Pixel(2, 1), transparent ? Grey : White);
    EXPECT_EQ(frame.Pixel(1, 1), Blue);
    EXPECT_EQ(frame.Pixel(4, 0), Grey);  // outside the picture
  }
}

TEST(StillPicture, TransparentColourTypeTwoWithSystemColours) {
  const std::string bmp =
      Picture("syscolor.bmp");
  PictureObject<TImgObject> p(bmp);
  p.O.PictureSettings.TransparentType = 2;
  p.O.PictureSettings.TransparentColor = int32_t(0xFF00000F);  // the button face system colour
  p.O.Start();
  EXPECT_EQ(p.O.KeyColor, 0xFFD4D0C8u);
  const TBitmap32 frame = p.Draw();
  EXPECT_EQ(frame.Pixel(0, 0), Grey);
  EXPECT_EQ(frame.Pixel(0, 1), Red);
  EXPECT_EQ(TAnimImgObject::TransparentColorToColor32(0x0000FF), Red);
  EXPECT_EQ(TAnimImgObject::TransparentColorToColor32(int32_t(0xFF000005)), White);  // window
}

TEST(StillPicture, PngAlphaBlendsWithTheMasterAlphaAndFollowsTheMirror) {
  const std::string png = Picture("alpha.png");
  const TPngPicture source = ReadPngFile(png);
  for (int opacity : {10, 5}) {
    for (bool mirrored : {false, true}) {
      PictureObject<TImgObject> p(png);
      p.O.PictureSettings.TransparentType = 0;
      p.O.Settings.Opacity = opacity;
      p.O.Start();
      ASSERT_TRUE(p.O.IsPNG);
      ASSERT_TRUE(p.O.HasAlpha);
      const uint32_t master = p.O.MasterAlpha();
      const TBitmap32 frame = p.Draw(mirrored);
      for (int x = 0; x < 4; ++x) {
        const int sx = mirrored ? 3 - x : x;
        const uint32_t m = source.AlphaData[size_t(sx)] * master / 255;
        EXPECT_EQ(frame.Pixel(x, 0), Blend(source.Picture.Pixel(sx, 0), Grey, m))
            << "opacity " << opacity << " mirrored " << mirrored << " x " << x;
      }
    }
  }
}

TEST(StillPicture, PngWithTypeOneIgnoresItsAlphaAndUsesTheKey) {
  const std::string png = Picture("alpha-key.png");
  for (bool transparent : {true, false}) {
    PictureObject<TImgObject> p(png);
    p.O.PictureSettings.TransparentType = 1;
    p.O.PictureSettings.Transparent = transparent;
    p.O.Start();
    const TBitmap32 frame = p.Draw();
    EXPECT_EQ(frame.Pixel(0, 1), transparent ? Grey : Red);
    EXPECT_EQ(frame.Pixel(1, 0), Blue);  // drawn with the master alpha, not its own
  }
}

TEST(StillPicture, MissingOrUnreadablePicturesDrawNothing) {
  testsupport::TempDir dir;
  const std::string broken = dir / "broken.png";
  testsupport::WriteText(broken, "not a png");
  for (const std::string& file : {dir / "missing.png", broken}) {
    PictureObject<TImgObject> p(file);
    p.O.SetImagesFolder(dir / "images/");
    p.O.Start();
    const TBitmap32 frame = p.Draw();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(frame.Pixel(x, y), Grey) << file;
  }
}

TEST(StillPicture, SizesOfZeroOrBelowDrawNothing) {
  const std::string bmp = Picture("red.bmp");
  for (int size : {0, -50}) {
    PictureObject<TImgObject> p(bmp);
    p.O.PictureSettings.Transparent = false;
    p.O.Settings.WidthSize = size;
    p.O.Start();
    const TBitmap32 frame = p.Draw();
    EXPECT_EQ(frame.Pixel(0, 0), Grey) << size;
    EXPECT_EQ(frame.Pixel(3, 3), Grey) << size;
  }
}

// ---------------------------------------------------------------- GIF pictures

TEST(GifPicture, SingleFrameIsDrawnOnceWithoutPainter) {
  const std::string gif = Picture("own.gif");
  PictureObject<TGifObject> p(gif);
  p.O.PictureSettings.Transparent = true;
  p.O.SetManualStepping(false);
  p.O.Start();
  EXPECT_EQ(p.O.Painter, nullptr);
  EXPECT_EQ(p.O.PicWidth, 4);
  EXPECT_EQ(p.Pixel(1, 1), Blue);
  EXPECT_EQ(p.Pixel(0, 0), Key);  // never painted: exactly the key colour
  const TBitmap32 frame = p.Draw();
  EXPECT_EQ(frame.Pixel(2, 2), Blue);
  EXPECT_EQ(frame.Pixel(0, 0), Grey);
  p.O.Stop();
}

TEST(GifPicture, EveryDisposalMethodPixelByPixel) {
  struct Case {
    const char* dispose;
    TColor32 underSquare;  // where frame 1's blue square was, once frame 2 is shown
  };
  for (Case c : {Case{"Undefined", Blue}, {"None", Blue}, {"Background", Key}, {"Previous", Red}}) {
    // A red screen, a blue square at (1, 1) with the method, a lime pixel at (0, 0).
    PictureObject<TGifObject> p(Picture(std::string("dispose-") + c.dispose + ".gif"));
    p.O.Start();
    ASSERT_NE(p.O.Painter, nullptr);
    ASSERT_EQ(p.O.GifImage->Frames.size(), 3u);
    EXPECT_EQ(p.Pixel(1, 1), Red) << c.dispose;
    p.AdvanceTo(95);
    EXPECT_EQ(p.Pixel(1, 1), Red) << c.dispose;
    p.AdvanceTo(100);
    EXPECT_EQ(p.Pixel(1, 1), Blue) << c.dispose;
    EXPECT_EQ(p.Pixel(2, 2), Blue) << c.dispose;
    p.AdvanceTo(200);
    EXPECT_EQ(p.Pixel(0, 0), Lime) << c.dispose;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool square = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        const TColor32 expected = x == 0 && y == 0 ? Lime : square ? c.underSquare : Red;
        EXPECT_EQ(p.Pixel(x, y), expected) << c.dispose << " at " << x << "," << y;
      }
    p.AdvanceTo(300);  // the loop begins again on a cleared picture
    EXPECT_EQ(p.Pixel(0, 0), Red) << c.dispose;
    EXPECT_EQ(p.Pixel(1, 1), Red) << c.dispose;
  }
}

TEST(GifPicture, LoopCountEndsOnTheLastFrame) {
  const std::string gif = Picture("loop-twice.gif");
  PictureObject<TGifObject> p(gif);
  p.O.Start();
  p.AdvanceTo(300);
  EXPECT_EQ(p.Pixel(0, 0), Red);  // the second play
  p.AdvanceTo(500);
  EXPECT_EQ(p.Pixel(0, 0), Lime);
  p.AdvanceTo(5000);
  EXPECT_EQ(p.Pixel(0, 0), Lime);  // stays on the last frame
  EXPECT_TRUE(p.O.Painter->Finished());
}

// A jump of the clock passes over whole loops without painting them: the
// picture, the frame and the end of a counted animation are exactly those of
// playing every frame in 5 ms steps.
TEST(GifPicture, AJumpOverManyLoopsShowsWhatPlayingEveryFrameShows) {
  for (const char* name : {"dispose-Previous.gif", "dispose-Background.gif", "dispose-None.gif", "loop-twice.gif",
                           "ball.gif", "three.gif"}) {
    for (uint32_t at : {95u, 300u, 305u, 950u, 3000u + 150u, 12345u}) {
      PictureObject<TGifObject> stepped(Picture(name));
      PictureObject<TGifObject> jumped(Picture(name));
      stepped.O.Start();
      jumped.O.Start();
      ASSERT_NE(jumped.O.Painter, nullptr) << name;
      for (uint32_t t = 5; t <= at; t += 5) stepped.AdvanceTo(t);
      stepped.AdvanceTo(at);
      jumped.AdvanceTo(at);
      EXPECT_EQ(jumped.O.Painter->CurrentFrame(), stepped.O.Painter->CurrentFrame()) << name << " at " << at;
      EXPECT_EQ(jumped.O.Painter->Finished(), stepped.O.Painter->Finished()) << name << " at " << at;
      TObjectGuard a(stepped.O), b(jumped.O);
      ASSERT_EQ(jumped.O.Picture.Width(), stepped.O.Picture.Width());
      for (int y = 0; y < stepped.O.Picture.Height(); ++y)
        for (int x = 0; x < stepped.O.Picture.Width(); ++x)
          ASSERT_EQ(jumped.O.Picture.Pixel(x, y), stepped.O.Picture.Pixel(x, y)) << name << " at " << at;
    }
  }
}

TEST(GifPicture, AnimSpeedScalesTheFrameDelays) {
  const std::string gif = Picture("speed.gif");
  struct Case {
    int animSpeed;
    int percent;
    uint32_t frameMs;
  };
  for (Case c : {Case{1, 10, 1000}, {10, 100, 100}, {11, 150, 66}, {20, 600, 16}, {28, 1000, 10}, {40, 1000, 10}}) {
    EXPECT_EQ(TGifObject::AnimationSpeedPercent(c.animSpeed), c.percent);
    PictureObject<TGifObject> p(gif);
    p.O.PictureSettings.AnimSpeed = c.animSpeed;
    p.O.Start();
    p.AdvanceTo(c.frameMs - 1);
    EXPECT_EQ(p.Pixel(0, 0), Red) << c.animSpeed;
    p.AdvanceTo(c.frameMs);
    EXPECT_EQ(p.Pixel(0, 0), Blue) << c.animSpeed;
  }
  EXPECT_EQ(TGifObject::AnimationSpeedPercent(0), 0);
  EXPECT_EQ(TGifObject::AnimationSpeedPercent(-3), 0);
  PictureObject<TGifObject> stopped(gif);
  stopped.O.PictureSettings.AnimSpeed = 0;
  stopped.O.Start();
  stopped.AdvanceTo(100000);
  EXPECT_EQ(stopped.Pixel(0, 0), Red);  // speed 0 stands on the current frame
}

TEST(GifPicture, TransparencySettingsChangeTheFramesBeforePainting) {
  // Two opaque frames: white with a blue square; white is the bottom-left colour.
  const std::string opaque = Picture("opaque.gif");
  // A frame with its own transparent pixels around a blue square.
  const std::string own = Picture("own.gif");
  struct Case {
    std::string file;
    bool transparent;
    uint8_t type;
    int32_t color;
    TColor32 corner;  // pixel (0, 0) of the picture
    TColor32 square;  // pixel (1, 1)
  };
  // opaque.gif's frames store transparent index 0 (the blue) with their flag
  // off; type 0 switches every frame's flag on, so the blue turns see-through.
  for (const Case& c : {Case{opaque, true, 0, 0, White, Key}, Case{opaque, false, 0, 0, White, Blue},
                        Case{opaque, true, 1, 0, Key, Blue},
                        Case{opaque, false, 1, 0, White, Blue}, Case{opaque, true, 2, 0xFF0000, White, Key},
                        Case{own, true, 0, 0, Key, Blue}}) {
    PictureObject<TGifObject> p(c.file);
    p.O.PictureSettings.Transparent = c.transparent;
    p.O.PictureSettings.TransparentType = c.type;
    p.O.PictureSettings.TransparentColor = c.color;
    p.O.Start();
    EXPECT_EQ(p.Pixel(0, 0), c.corner) << c.file << " type " << int(c.type) << " transparent " << c.transparent;
    EXPECT_EQ(p.Pixel(1, 1), c.square) << c.file << " type " << int(c.type);
  }
  // A colour missing from the table, or Transparent off: the own transparent pixels are painted.
  for (auto [transparent, type] : {std::pair{true, uint8_t(2)}, std::pair{false, uint8_t(0)}}) {
    PictureObject<TGifObject> p(own);
    p.O.PictureSettings.Transparent = transparent;
    p.O.PictureSettings.TransparentType = type;
    p.O.PictureSettings.TransparentColor = 0x123456;
    p.O.Start();
    EXPECT_NE(p.Pixel(0, 0), Key) << transparent;
    EXPECT_EQ(AlphaOf(p.Pixel(0, 0)), 255);
  }
}

TEST(GifPicture, BadFilesShowWhatDecodes) {
  testsupport::TempDir dir;
  const std::string good = Picture("three.gif");
  auto bytes = testsupport::ReadBytes(good);
  // Cut inside the last image: the complete frames stay.
  testsupport::WriteBytes(dir / "cut.gif", std::vector<uint8_t>(bytes.begin(), bytes.end() - 12));
  // Only a header and a logical screen of 65535 x 65535 (over the size limit).
  testsupport::WriteBytes(dir / "huge.gif", {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x3B});
  // A logical screen and no image at all.
  testsupport::WriteBytes(dir / "empty.gif", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, 0x3B});
  {
    PictureObject<TGifObject> p(dir / "cut.gif");
    p.O.Start();
    ASSERT_EQ(p.O.PicWidth, 8);
    EXPECT_EQ(p.Pixel(0, 0), Red);
    p.AdvanceTo(100);
    EXPECT_EQ(p.Pixel(0, 0), Blue);
    p.AdvanceTo(1000);
  }
  for (const char* name : {"huge.gif", "empty.gif"}) {
    PictureObject<TGifObject> p(dir / name);
    p.O.Start();
    EXPECT_EQ(p.O.PicWidth, 0) << name;
    const TBitmap32 frame = p.Draw();
    EXPECT_EQ(frame.Pixel(0, 0), Grey) << name;
  }
}

TEST(GifPictureThread, PainterPlaysOnItsOwnThreadAndStopsWithTheObject) {
  const std::string gif = Picture("fast.gif");
  PictureObject<TGifObject> p(gif);
  p.O.SetManualStepping(false);
  p.O.PictureSettings.AnimSpeed = 28;
  p.O.Start();
  bool sawBlue = false;
  for (int i = 0; i < 2500 && !sawBlue; ++i) {  // up to 5 s on a loaded machine
    sawBlue = p.Pixel(0, 0) == Blue;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(sawBlue);
  p.O.Stop();
  EXPECT_FALSE(p.O.Painting);
  const TColor32 last = p.Pixel(0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(p.Pixel(0, 0), last);  // a stopped GIF keeps the frame last painted
}
