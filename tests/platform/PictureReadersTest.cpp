// The picture readers on files made by ImageMagick (tests/fixtures/make-pictures.sh),
// and on truncated, corrupt and oversized files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TestSupport.h"
#include "platform/BmpIconReader.h"
#include "platform/PictureLimits.h"
#include "platform/PictureLoader.h"
#include "platform/PngReader.h"
#include "platform/TGifImage.h"

using namespace velmora;
using testsupport::Fixture;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {
// A new file each time: rewriting a file in place makes ext4 flush it to disk.
void WriteFresh(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Removing a path that does not exist is no error, so the first write to a name works too.
  std::filesystem::remove(path);
  testsupport::WriteBytes(path, bytes);
}
}  // namespace

namespace {

// The pattern of the lossless fixtures (17 x 11).
constexpr int PatternWidth = 17;
constexpr int PatternHeight = 11;
// No channel wraps in its byte: the far corner (16, 10) gives 240, 230 and 7 * 16 + 11 * 10 = 222.
TColor32 PatternColor(int x, int y) { return Color32(uint8_t(15 * x), uint8_t(23 * y), uint8_t(7 * x + 11 * y)); }
// The clamp matters at the right edge: column 16 gives at least 256, which the cast alone would
// turn into 0.
uint8_t PatternAlpha(int x, int y) { return uint8_t(std::min(255, 16 * x + 2 * y)); }
uint8_t PatternGray(int x, int y) { return uint8_t(12 * x + 3 * y); }

std::string Picture(const std::string& name) { return Fixture("pictures/" + name); }

// Colours are compared as eight hex digits so that a failed check prints readable channels instead
// of a decimal number.
std::string Hex(TColor32 c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", c);
  return text;
}

// The message of the error that loading path throws, "" when it loads.
std::string LoadError(const std::string& path) {
  // Only std::runtime_error counts as a reported failure. Another exception type passes through
  // and fails the calling test.
  try {
    LoadPictureFile(path);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

}  // namespace

// Lossless files: the exact pattern, every alpha byte 255. Some leave column 0
// out: it is transparent there, and its colour is the encoder's choice.
struct TLosslessCase {
  const char* File;
  // Set for fixtures with transparency in column 0; the colour check then starts at column 1.
  bool SkipColumn0;
};

class LosslessPictureTest : public ::testing::TestWithParam<TLosslessCase> {};

// The colours must come back unblended. In png-rgba.png the pixel (1, 0) has alpha 16, yet the
// loader must give its full pattern colour with alpha 255.
TEST_P(LosslessPictureTest, GivesThePatternExactlyAndOpaque) {
  const TBitmap32 picture = LoadPictureFile(Picture(GetParam().File));
  ASSERT_EQ(picture.Width(), PatternWidth);
  ASSERT_EQ(picture.Height(), PatternHeight);
  for (int y = 0; y < PatternHeight; ++y)
    for (int x = GetParam().SkipColumn0 ? 1 : 0; x < PatternWidth; ++x)
      ASSERT_EQ(Hex(picture.Pixel(x, y)), Hex(PatternColor(x, y))) << "at " << x << ", " << y;
  // Column 0 is checked here for its alpha alone, so it must be opaque even in the files whose
  // colours there are skipped.
  for (int y = 0; y < PatternHeight; ++y)
    ASSERT_EQ(AlphaOf(picture.Pixel(0, y)), 255);
}

// No name generator is given, so the tests are numbered by their place in this list; an entry put
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Fixtures, LosslessPictureTest,
                         ::testing::Values(TLosslessCase{"png-rgb.png", false},
                                           TLosslessCase{"png-interlaced.png", false},
                                           TLosslessCase{"png-rgba.png", true},
                                           TLosslessCase{"png-rgba16.png", true},
                                           TLosslessCase{"png-palette-trns.png", true},
                                           TLosslessCase{"gif-interlaced.gif", false},
                                           TLosslessCase{"gif-transparent.gif", true},
                                           TLosslessCase{"bmp8.bmp", false},
                                           TLosslessCase{"bmp8-rle.bmp", false},
                                           TLosslessCase{"bmp24.bmp", false},
                                           TLosslessCase{"bmp32.bmp", false}));

// The reader returns transparency in AlphaData and leaves the picture itself opaque. The 16-bit
// file must come down to the same 8-bit alpha values as the 8-bit one.
TEST(PngReaderTest, GivesTheAlphaChannelApartFromOpaquePixels) {
  for (const char* name : {"png-rgba.png", "png-rgba16.png"}) {
    SCOPED_TRACE(name);
    const TPngPicture png = ReadPngFile(Picture(name));
    EXPECT_TRUE(png.HasAlpha);
    EXPECT_TRUE(png.HasAlphaChannel);
    // ASSERT stops the test here on a wrong size, since the loop below would otherwise index past
    // the end. The expected size is 17 * 11 = 187, one byte a pixel, with no row padding: (2, 1)
    // is at index 19.
    ASSERT_EQ(png.AlphaData.size(), size_t(PatternWidth * PatternHeight));
    for (int y = 0; y < PatternHeight; ++y)
      for (int x = 0; x < PatternWidth; ++x) {
        ASSERT_EQ(png.AlphaData[size_t(y * PatternWidth + x)], PatternAlpha(x, y)) << x << ", " << y;
        ASSERT_EQ(AlphaOf(png.Picture.Pixel(x, y)), 255);
      }
  }
}

TEST(PngReaderTest, GrayWithAlphaExpandsToGrayColourAndKeepsTheAlpha) {
  const TPngPicture png = ReadPngFile(Picture("png-gray-alpha.png"));
  EXPECT_TRUE(png.HasAlphaChannel);
  for (int y = 0; y < PatternHeight; ++y)
    for (int x = 0; x < PatternWidth; ++x) {
      // At (3, 2) the grey is 12 * 3 + 3 * 2 = 42, expected in all three colour channels, and the
      // alpha is 16 * 3 + 2 * 2 = 52.
      const uint8_t g = PatternGray(x, y);
      ASSERT_EQ(Hex(png.Picture.Pixel(x, y)), Hex(Color32(g, g, g))) << x << ", " << y;
      ASSERT_EQ(png.AlphaData[size_t(y * PatternWidth + x)], PatternAlpha(x, y));
    }
}

// The two flags differ here: HasAlpha is also set by transparent palette entries, while
// HasAlphaChannel needs alpha stored with the pixels.
TEST(PngReaderTest, PaletteTransparencyIsAlphaButNoAlphaChannel) {
  const TPngPicture png = ReadPngFile(Picture("png-palette-trns.png"));
  EXPECT_TRUE(png.HasAlpha);
  EXPECT_FALSE(png.HasAlphaChannel);
  for (int y = 0; y < PatternHeight; ++y)
    for (int x = 0; x < PatternWidth; ++x)
      ASSERT_EQ(png.AlphaData[size_t(y * PatternWidth + x)], x == 0 ? 0 : 255) << x << ", " << y;
}

TEST(PngReaderTest, OpaquePngHasNoAlphaAndFullAlphaData) {
  const TPngPicture png = ReadPngFile(Picture("png-rgb.png"));
  EXPECT_FALSE(png.HasAlpha);
  EXPECT_FALSE(png.HasAlphaChannel);
  // AlphaData is filled even when HasAlpha is false, so code that reads it by pixel needs no
  // special case for opaque files.
  EXPECT_EQ(std::count(png.AlphaData.begin(), png.AlphaData.end(), 255), PatternWidth * PatternHeight);
}

// This only proves that the fixture really is interlaced. The row order is checked by
// LosslessPictureTest on the same file: a GIF of 11 rows stores them as 0, 8, 4, 2, 6, 10, 1, 3,
// 5, 7, 9.
TEST(GifImageTest, InterlacedRowsComeBackInPictureOrder) {
  const TGifImage gif = TGifImage::ReadFromFile(Picture("gif-interlaced.gif"));
  ASSERT_EQ(gif.Frames.size(), 1u);
  EXPECT_TRUE(gif.Frames[0].Interlaced);
}

TEST(GifImageTest, TransparentIndexIsReportedAndShowsTheBackgroundInTheStill) {
  const TGifImage gif = TGifImage::ReadFromFile(Picture("gif-transparent.gif"));
  ASSERT_EQ(gif.Frames.size(), 1u);
  const TGifFrame& frame = gif.Frames[0];
  // TransparentIndex is compared below only once both flags are known to be set, hence ASSERT.
  ASSERT_TRUE(frame.HasControl);
  ASSERT_TRUE(frame.Transparent);
  // The indices are stored row by row with the frame's own width as the stride, not the screen's.
  // The transparent index must fill column 0 and be absent from column 1, which catches a row
  // shifted by one.
  for (int y = 0; y < PatternHeight; ++y) {
    EXPECT_EQ(frame.Indices[size_t(y * frame.Width)], frame.TransparentIndex);
    EXPECT_NE(frame.Indices[size_t(y * frame.Width + 1)], frame.TransparentIndex);
  }
  const TBitmap32 still = LoadPictureFile(Picture("gif-transparent.gif"));
  // The still has no transparency left: where the image is transparent, the screen's background
  // colour shows.
  for (int y = 0; y < PatternHeight; ++y) EXPECT_EQ(Hex(still.Pixel(0, y)), Hex(gif.BackgroundColor()));

  // Painted without transparency, the transparent index shows its own colour.
  TBitmap32 opaque(gif.Width, gif.Height);
  // The last argument turns transparency off, so column 0 is painted from the palette instead of
  // being left as it was.
  gif.DrawFrame(0, opaque, false);
  EXPECT_EQ(Hex(opaque.Pixel(0, 0)), Hex(gif.ColorsOf(frame)[frame.TransparentIndex]));
}

TEST(GifImageTest, AnimationKeepsFramesControlsAndLoopCount) {
  const TGifImage gif = TGifImage::ReadFromFile(Picture("gif-animated.gif"));
  EXPECT_EQ(gif.Width, 8);
  EXPECT_EQ(gif.Height, 6);
  EXPECT_EQ(gif.LoopCount, 0);
  EXPECT_FALSE(gif.Truncated);
  ASSERT_EQ(gif.Frames.size(), 2u);
  const TGifFrame& first = gif.Frames[0];
  EXPECT_EQ(first.Left, 2);
  EXPECT_EQ(first.Top, 1);
  EXPECT_EQ(first.Width, 3);
  EXPECT_EQ(first.Height, 2);
  EXPECT_TRUE(first.HasControl);
  // GIF delays count hundredths of a second, so 10 is 100 ms. Disposal 1 leaves the image in place
  // for the next one.
  EXPECT_EQ(first.DelayCs, 10);
  EXPECT_EQ(first.Disposal, 1);
  EXPECT_EQ(Hex(gif.BackgroundColor()), Hex(Color32(255, 255, 255)));
  // The lookup goes from colour to index in the global table and gives -1 for a colour the table
  // lacks.
  EXPECT_EQ(gif.GlobalColorIndex(Color32(255, 255, 255)), gif.BackgroundIndex);
  EXPECT_EQ(gif.GlobalColorIndex(Color32(1, 2, 3)), -1);
  // A pixel's colour takes two steps: its index from the frame, then the table ColorsOf returns
  // for that same frame.
  EXPECT_EQ(Hex(gif.ColorsOf(gif.Frames[1])[gif.Frames[1].Indices[0]]), Hex(Color32(255, 0, 0)));

  // With FirstFrameOnly the same file gives one frame instead of two.
  EXPECT_EQ(TGifImage::ReadFromFile(Picture("gif-animated.gif"), {.FirstFrameOnly = true}).Frames.size(), 1u);
}

// The still has the size of the logical screen, 8 x 6, not of its first image, which is 3 x 2.
TEST(GifImageTest, StillIsTheFirstImageOnTheLogicalScreen) {
  const TBitmap32 still = LoadPictureFile(Picture("gif-animated.gif"));
  ASSERT_EQ(still.Width(), 8);
  ASSERT_EQ(still.Height(), 6);
  const TColor32 blue = Color32(0, 0, 255), white = Color32(255, 255, 255);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // The first image sits at (2, 1) and covers columns 2 to 4 of rows 1 and 2. Its top left
      // pixel is transparent and shows the white background, which leaves five blue pixels.
      const bool patch = x >= 2 && x < 5 && y >= 1 && y < 3 && !(x == 2 && y == 1);
      ASSERT_EQ(Hex(still.Pixel(x, y)), Hex(patch ? blue : white)) << x << ", " << y;
    }
}

// The part of the image beyond the screen is dropped without an error, and the screen does not
// grow to hold it. The two pixels checked are near and at the bottom right corner, where a wrong
// clip would show.
TEST(GifImageTest, ImageReachingPastTheScreenIsClipped) {
  const TBitmap32 still = LoadPictureFile(Picture("gif-offscreen.gif"));
  ASSERT_EQ(still.Width(), 8);
  ASSERT_EQ(still.Height(), 6);
  EXPECT_EQ(Hex(still.Pixel(6, 4)), Hex(Color32(255, 0, 0)));
  EXPECT_EQ(Hex(still.Pixel(7, 5)), Hex(Color32(0, 255, 0)));
}

TEST(GifImageTest, ImagesBeyondThePixelBudgetAreRefused) {
  try {
    // The caller sets this limit; the same file loads without it in the tests above. The screen
    // has only 48 pixels and the first image 6, so the reader does not hold just those areas
    // against the 4096.
    TGifImage::ReadFromFile(Picture("gif-animated.gif"), {.MaxTotalPixels = 4096});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    // The wording tells this refusal from the "too large" one given for the size of a screen or a
    // single image.
    EXPECT_NE(std::string(error.what()).find("pixels together"), std::string::npos) << error.what();
  }
}

TEST(GifImageTest, FileEndingAfterACompleteImageKeepsThatImage) {
  TempDir dir;
  std::vector<uint8_t> bytes = ReadBytes(Picture("gif-animated.gif"));
  // A GIF ends with a one-byte trailer. Without it both images are still complete, so both are
  // kept.
  bytes.resize(bytes.size() - 1);  // no trailer
  WriteFresh(dir / "a.gif", bytes);
  EXPECT_EQ(TGifImage::ReadFromFile(dir / "a.gif").Frames.size(), 2u);
  // The cuts add up: the file is now 9 bytes shorter than the fixture. The damaged last image is
  // dropped and Truncated reports it, but the first image survives and nothing is thrown.
  bytes.resize(bytes.size() - 8);  // the last image cut short
  WriteFresh(dir / "a.gif", bytes);
  const TGifImage gif = TGifImage::ReadFromFile(dir / "a.gif");
  EXPECT_TRUE(gif.Truncated);
  EXPECT_EQ(gif.Frames.size(), 1u);
}

// JPEG is lossy: the colours ImageMagick decodes, within a small tolerance.
TEST(JpegPictureTest, BaselineProgressiveGrayAndCmykDecode) {
  // Each line holds a file name, a position and the red, green and blue expected there.
  std::ifstream expected(Picture("jpeg-expected.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(expected, line)) {
    std::istringstream fields(line);
    std::string name;
    int x, y, r, g, b;
    fields >> name >> x >> y >> r >> g >> b;
    SCOPED_TRACE(line);
    const TBitmap32 picture = LoadPictureFile(Picture(name));
    ASSERT_EQ(picture.Width(), 64);
    ASSERT_EQ(picture.Height(), 16);
    const TColor32 c = picture.Pixel(x, y);
    EXPECT_EQ(AlphaOf(c), 255);
    EXPECT_NEAR(RedOf(c), r, 3);
    EXPECT_NEAR(GreenOf(c), g, 3);
    EXPECT_NEAR(BlueOf(c), b, 3);
    ++checked;
  }
  // Without this count a missing or empty list would pass, as the loop would never run.
  EXPECT_EQ(checked, 16);
}

// The 32 x 32 image is preferred when there is one; otherwise the largest wins, here 256 over 48.
// Cursors go through the same reader. The colours checked have three different channel values, so
// swapped red and blue would show.
TEST(IconPictureTest, TakesThe32PixelImageElseTheLargest) {
  const TBitmap32 icon = LoadPictureFile(Picture("icon.ico"));
  ASSERT_EQ(icon.Width(), 32);
  ASSERT_EQ(icon.Height(), 32);
  EXPECT_EQ(Hex(icon.Pixel(3, 5)), Hex(Color32(0xFF, 0x80, 0x00)));
  EXPECT_EQ(Hex(icon.Pixel(31, 31)), Hex(Color32(0x40, 0x50, 0x60)));

  const TBitmap32 large = LoadPictureFile(Picture("icon-png.ico"));  // 48 (BMP) and 256 (PNG)
  ASSERT_EQ(large.Width(), 256);
  EXPECT_EQ(Hex(large.Pixel(100, 200)), Hex(Color32(0xA0, 0xB0, 0xC0)));

  const TBitmap32 cursor = LoadPictureFile(Picture("cursor.cur"));
  ASSERT_EQ(cursor.Width(), 32);
  EXPECT_EQ(Hex(cursor.Pixel(3, 5)), Hex(Color32(0xFF, 0x80, 0x00)));
}

// The choice rests on the name alone and needs no file. The dot in "dir.png/noext" belongs to the
// folder, so that name has no extension.
TEST(PictureLoaderTest, PicksTheReaderByExtensionIgnoringCase) {
  EXPECT_EQ(PictureFormatOf("a/b.JPEG"), TPictureFormat::Jpeg);
  EXPECT_EQ(PictureFormatOf("b.Jpg"), TPictureFormat::Jpeg);
  EXPECT_EQ(PictureFormatOf("b.PnG"), TPictureFormat::Png);
  EXPECT_EQ(PictureFormatOf("b.gif"), TPictureFormat::Gif);
  EXPECT_EQ(PictureFormatOf("b.BMP"), TPictureFormat::Bmp);
  EXPECT_EQ(PictureFormatOf("b.ico"), TPictureFormat::Icon);
  EXPECT_EQ(PictureFormatOf("b.CUR"), TPictureFormat::Icon);
  EXPECT_EQ(PictureFormatOf("b.tga"), TPictureFormat::Unknown);
  EXPECT_EQ(PictureFormatOf("dir.png/noext"), TPictureFormat::Unknown);

  TempDir dir;
  // Loading a real file shows that the loader itself, not just PictureFormatOf, ignores case.
  WriteFresh(dir / "UPPER.PNG", ReadBytes(Picture("png-rgb.png")));
  EXPECT_EQ(LoadPictureFile(dir / "UPPER.PNG").Width(), PatternWidth);
}

TEST(PictureLoaderTest, ErrorsNameTheFileAndTheReason) {
  TempDir dir;
  WriteFresh(dir / "png-named.gif", ReadBytes(Picture("png-rgb.png")));
  WriteFresh(dir / "picture.tga", ReadBytes(Picture("png-rgb.png")));
  // A sound named as a PNG: its chunks are not taken for a PNG's.
  WriteFresh(dir / "sound.png", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0});
  // The content never overrides the extension: a valid PNG named .tga is refused as unknown, and
  // one named .gif goes to the GIF reader, which rejects it. The last path is the temporary folder
  // itself.
  const struct {
    std::string Path, Reason;
  } cases[] = {
      {dir / "missing.png", "No such file"},
      {dir / "picture.tga", "unknown picture format"},
      {dir / "png-named.gif", "GIF"},
      {dir / "sound.png", "PNG: Not a PNG file"},
      {dir.Path().string() + "/.", "unknown picture format"},
  };
  for (const auto& c : cases) {
    const std::string message = LoadError(c.Path);
    // The message must hold the full path in quotes as well as the reason.
    EXPECT_NE(message.find("\"" + c.Path + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
  }
}

// Every fixture cut short at many lengths and damaged at many places: an error
// naming the file or a picture of the right size, never a crash (the sanitizer
// build watches the reads and writes).
TEST(BadPictureTest, TruncatedAndDamagedFilesFailCleanly) {
  TempDir dir;
  for (const char* name :
       {"png-rgb.png", "png-interlaced.png", "png-palette-trns.png", "png-rgba16.png", "png-gray-alpha.png",
        "gif-interlaced.gif", "gif-transparent.gif", "gif-animated.gif", "bmp8.bmp", "bmp8-rle.bmp", "bmp24.bmp",
        "bmp32.bmp", "icon.ico", "icon-png.ico", "cursor.cur", "jpeg-baseline.jpg", "jpeg-progressive.jpg",
        "jpeg-cmyk.jpg"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> original = ReadBytes(Picture(name));
    const TBitmap32 good = LoadPictureFile(Picture(name));
    const std::string path = dir / name;
    // About 40 cuts a file, starting with an empty one. The max keeps the step at 1 or more; a
    // step of 0, from a file under 40 bytes, would loop forever.
    for (size_t cut = 0; cut < original.size(); cut += std::max<size_t>(1, original.size() / 40)) {
      WriteFresh(path, std::vector<uint8_t>(original.begin(), original.begin() + long(cut)));
      const std::string message = LoadError(path);
      // A cut in the first half must fail. The animated GIF is exempt because its first image may
      // already be complete there, and a complete image is kept. Later cuts may load, for instance
      // when only a trailer is lost.
      if (cut < original.size() / 2 && std::string(name) != "gif-animated.gif") {
        EXPECT_FALSE(message.empty()) << "cut at " << cut;
      }
      if (!message.empty()) {
        EXPECT_NE(message.find(path), std::string::npos) << message;
      }
    }
    for (size_t at = 0; at < original.size(); at += std::max<size_t>(1, original.size() / 60)) {
      std::vector<uint8_t> damaged = original;
      // XOR with a nonzero value changes each byte it touches, so no round tests an undamaged
      // file. The min keeps the last run of four inside the file.
      for (size_t i = at; i < std::min(damaged.size(), at + 4); ++i) damaged[i] ^= 0xA5;
      WriteFresh(path, damaged);
      try {
        const TBitmap32 picture = LoadPictureFile(path);
        // Damage may still leave a loadable picture, so only its area is limited. The width is
        // widened first so that the product cannot overflow an int.
        EXPECT_LE(int64_t(picture.Width()) * picture.Height(), MaxPicturePixels);
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
      }
    }
  }
}

namespace {

// Writes the highest byte first, as PNG and JPEG store numbers: 20000 becomes 00 00 4E 20. The
// caller must make sure that four bytes exist at that position, as nothing here checks it.
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
// Writes the lowest byte first, as GIF, BMP and ICO do: 20000 becomes 20 4E. Bits above the low 16
// are dropped.
void PutLe16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutLe16(b, at, v & 0xFFFF);
  PutLe16(b, at + 2, v >> 16);
}

// A real PNG whose IHDR claims another size (with a correct CRC).
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = ReadBytes(Picture("png-rgb.png"));
  // IHDR's data starts at 16, after the 8-byte signature, the chunk length and the type. Width and
  // height come first in it.
  PutBe32(b, 16, width);
  PutBe32(b, 20, height);
  // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12. It must be written
  // after the sizes, or the file would be refused for its checksum and the size check never
  // reached.
  PutBe32(b, 29, uint32_t(crc32(0, b.data() + 12, 17)));
  return b;
}

// An icon of two PNG images: a real one and one whose header claims the
// given size.
std::vector<uint8_t> IconWithPngClaiming(uint32_t width, uint32_t height) {
  const std::vector<uint8_t> real = ReadBytes(Picture("png-rgb.png"));
  const std::vector<uint8_t> claiming = PngClaiming(width, height);
  // A 6-byte header and two 16-byte entries, at 6 and 22, so the image data starts at 38. The size
  // bytes of both entries stay 0, which ICO reads as 256; only the PNG headers tell the images
  // apart.
  std::vector<uint8_t> b(6 + 2 * 16, 0);
  PutLe16(b, 2, 1);
  PutLe16(b, 4, 2);
  // An entry holds its image's length at offset 8 and its position in the file at offset 12. The
  // second image follows the first directly.
  PutLe32(b, 6 + 8, uint32_t(real.size()));
  PutLe32(b, 6 + 12, 38);
  PutLe32(b, 22 + 8, uint32_t(claiming.size()));
  PutLe32(b, 22 + 12, 38 + uint32_t(real.size()));
  b.insert(b.end(), real.begin(), real.end());
  b.insert(b.end(), claiming.begin(), claiming.end());
  return b;
}

// A real PNG with a chunk after IHDR that announces `length` bytes and ends
// the file after a few of them.
std::vector<uint8_t> PngWithLongChunk(uint32_t length, const char* type) {
  std::vector<uint8_t> b = ReadBytes(Picture("png-rgb.png"));
  std::vector<uint8_t> chunk(8);
  PutBe32(chunk, 0, length);
  std::memcpy(chunk.data() + 4, type, 4);
  for (char c : std::string("date:create")) chunk.push_back(uint8_t(c));
  // Offset 33 is the end of IHDR: 8 bytes of signature and 25 of chunk. The new chunk brings 11
  // bytes of data and no CRC, with the original chunks still behind it.
  b.insert(b.begin() + 33, chunk.begin(), chunk.end());
  return b;
}

}  // namespace

TEST(BadPictureTest, OversizedHeadersAreRefusedBeforeDecoding) {
  TempDir dir;
  std::vector<uint8_t> gifScreen = ReadBytes(Picture("gif-interlaced.gif"));
  // The logical screen's width and height are 16-bit fields at offsets 6 and 8.
  PutLe16(gifScreen, 6, 20000);
  PutLe16(gifScreen, 8, 20000);
  std::vector<uint8_t> gifArea = gifScreen;  // each side allowed, 256 megapixels
  PutLe16(gifArea, 6, 16000);
  PutLe16(gifArea, 8, 16000);
  std::vector<uint8_t> gifFrame = ReadBytes(Picture("gif-animated.gif"));  // screen 8 x 6, image 20000 x 20000
  const size_t descriptor = 0x2E;
  // 0x2C starts a GIF image descriptor. If the fixture is ever made anew with another layout, the
  // test stops here instead of patching the wrong bytes.
  ASSERT_EQ(gifFrame[descriptor], 0x2C);
  PutLe16(gifFrame, descriptor + 5, 20000);
  PutLe16(gifFrame, descriptor + 7, 20000);
  std::vector<uint8_t> bmpWide = ReadBytes(Picture("bmp24.bmp"));
  // In a BMP the width is at offset 18 and the height at 22, after the 14-byte file header and the
  // info header's size field.
  PutLe32(bmpWide, 18, 20000);
  PutLe32(bmpWide, 22, 20000);
  std::vector<uint8_t> bmpTopDown = ReadBytes(Picture("bmp24.bmp"));
  PutLe32(bmpTopDown, 18, 16000);
  // A negative height marks rows stored from the top down. The limit must be applied to its
  // magnitude, as a signed product of 16000 and -16000 would fall below any maximum.
  PutLe32(bmpTopDown, 22, uint32_t(-16000));
  std::vector<uint8_t> icon = ReadBytes(Picture("cursor.cur"));  // its one image: BMP header at offset 22
  PutLe32(icon, 22 + 4, 20000);
  // The height in an icon's BMP header counts the colour rows and the mask rows together, so 40000
  // stands for a picture 20000 high.
  PutLe32(icon, 22 + 8, 40000);
  std::vector<uint8_t> jpeg = ReadBytes(Picture("jpeg-baseline.jpg"));
  const uint8_t startOfFrame[] = {0xFF, 0xC0};
  const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(startOfFrame), std::end(startOfFrame));
  ASSERT_NE(sof, jpeg.end());
  // Height and width lie next to each other 5 bytes after the marker, two bytes each, so one
  // 32-bit write sets both.
  PutBe32(jpeg, size_t(sof - jpeg.begin()) + 5, (20000u << 16) | 20000u);

  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Reason;
  } cases[] = {
      {"wide.png", PngClaiming(20000, 10), "too large"},
      {"area.png", PngClaiming(16000, 16000), "too large"},
      {"screen.gif", gifScreen, "too large"},
      {"area.gif", gifArea, "too large"},
      {"frame.gif", gifFrame, "too large"},
      {"wide.bmp", bmpWide, "too large"},
      {"topdown.bmp", bmpTopDown, "too large"},
      {"huge.cur", icon, "too large"},
      // The largest image by far; its area does not fit a signed 64-bit product.
      {"png-sides-2^32.ico", IconWithPngClaiming(0xFFFFFFFFu, 0xFFFFFFFFu), "too large"},
      {"huge.jpg", jpeg, "20000"},
      // Chunks that announce more than the file holds, refused before libpng allocates them.
      {"text-1.9GB.png", PngWithLongChunk(0x73524742, "tEXt"), "tEXt chunk runs past the end"},
      {"profile-9MB.png", PngWithLongChunk(9000000, "iCCP"), "iCCP chunk runs past the end"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.Name;
    WriteFresh(path, c.Bytes);
    const std::string message = LoadError(path);
    EXPECT_NE(message.find(path), std::string::npos) << c.Name << ": " << message;
    EXPECT_NE(message.find(c.Reason), std::string::npos) << c.Name << ": " << message;
  }
}

// The readers keep no shared state: objects may load their pictures on several
// threads at once, and GIF painters draw from one decoded file each.
TEST(PictureLoaderThreadTest, LoadsOnSeveralThreadsAtOnce) {
  const std::vector<std::string> names = {"png-rgba16.png", "gif-animated.gif", "bmp8-rle.bmp", "icon.ico",
                                          "cursor.cur",     "jpeg-cmyk.jpg",    "png-interlaced.png"};
  std::vector<TBitmap32> expected;
  for (const std::string& name : names) expected.push_back(LoadPictureFile(Picture(name)));
  // Each thread writes only its own counter, so no lock is needed, and the results are checked on
  // the main thread after the joins.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t)
    threads.emplace_back([&, t] {
      // Thread t starts at file t, so the threads tend to decode different formats at the same
      // moment: for t = 3 and i = 5 the index is 8 % 7 = 1.
      for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < names.size(); ++i) {
          const TBitmap32 picture = LoadPictureFile(Picture(names[(i + t) % names.size()]));
          const TBitmap32& want = expected[(i + t) % names.size()];
          // The sizes are compared first, as std::equal would read past the smaller buffer if they
          // differed.
          if (picture.Width() != want.Width() || picture.Height() != want.Height() ||
              !std::equal(picture.Bits(), picture.Bits() + size_t(picture.Width()) * size_t(picture.Height()),
                          want.Bits()))
            ++mismatches[t];
        }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
