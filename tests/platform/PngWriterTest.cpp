// WritePng: what it writes reads back identically, ImageMagick reads it, and a
// failed write leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "TestSupport.h"
#include "platform/PngReader.h"
#include "platform/PngWriter.h"

using namespace velmora;
using testsupport::TempDir;

namespace {

// Every byte value appears in every channel; widths that are not a multiple of 4.
TBitmap32 Sample(int width, int height) {
  // A fresh bitmap is filled by a fixed formula, so two calls with the same size give the same
  // picture and a test can compare against the bitmap it passed in.
  TBitmap32 bitmap(width, height);
  // The uint8_t casts wrap modulo 256. At (30, 20) red is 210 + 20 = 230, green is 260 + 90 = 350,
  // stored as 94, blue is 600, stored as 88, and alpha is 330 + 100 = 430, stored as 174.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, Color32(uint8_t(x * 7 + y), uint8_t(y * 13 + x * 3), uint8_t(x * y), uint8_t(x * 11 + y * 5)));
  return bitmap;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The iterator gives entries in no set order and does not descend into subfolders. The callers
  // expect a single name, so the order does not matter; a test with several names would have to
  // sort them first.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace

TEST(PngWriterTest, RgbaReadsBackIdentically) {
  TempDir dir;
  const TBitmap32 bitmap = Sample(37, 23);
  WritePng(bitmap, dir / "out.png", TPngAlpha::Keep);
  const TPngPicture png = ReadPngFile(dir / "out.png");
  ASSERT_EQ(png.Picture.Width(), 37);
  ASSERT_EQ(png.Picture.Height(), 23);
  EXPECT_TRUE(png.HasAlphaChannel);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const TColor32 c = bitmap.Pixel(x, y);
      // The reader splits the pixel: Picture holds the colour with its alpha forced to 255, and
      // the real alpha sits in AlphaData.
      ASSERT_EQ(png.Picture.Pixel(x, y), c | 0xFF000000u) << x << ", " << y;
      // AlphaData runs row by row without padding, so (30, 20) is at 20 * 37 + 30 = 770.
      ASSERT_EQ(png.AlphaData[size_t(y * 37 + x)], AlphaOf(c)) << x << ", " << y;
    }
}

// The bytes in memory are the file's bytes.
TEST(PngWriterTest, PngBytesAreTheFileWritten) {
  TempDir dir;
  const TBitmap32 bitmap = Sample(37, 23);
  WritePng(bitmap, dir / "out.png", TPngAlpha::Keep);
  EXPECT_EQ(PngBytes(bitmap, TPngAlpha::Keep), testsupport::ReadBytes(dir / "out.png"));
  // An empty bitmap has no PNG form, in memory as on disk.
  EXPECT_THROW(PngBytes(TBitmap32()), std::runtime_error);
}

TEST(PngWriterTest, RgbDropsTheAlphaOnly) {
  TempDir dir;
  const TBitmap32 bitmap = Sample(37, 23);
  // Without the third argument the alpha is dropped.
  WritePng(bitmap, dir / "out.png");
  const TPngPicture png = ReadPngFile(dir / "out.png");
  EXPECT_FALSE(png.HasAlpha);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(png.Picture.Pixel(x, y), bitmap.Pixel(x, y) | 0xFF000000u);
}

TEST(PngWriterTest, ImageMagickReadsTheFile) {
  TempDir dir;
  const TBitmap32 bitmap = Sample(37, 23);
  WritePng(bitmap, dir / "rgb.png");
  WritePng(bitmap, dir / "rgba.png", TPngAlpha::Keep);
  const TColor32 c = bitmap.Pixel(30, 20);
  char expected[64];
  // With the bytes worked out at Sample, this gives "37 23 230,94,88".
  std::snprintf(expected, sizeof expected, "37 23 %d,%d,%d", RedOf(c), GreenOf(c), BlueOf(c));
  for (const char* name : {"rgb.png", "rgba.png"}) {
    // The fx values run from 0 to 1, so times 255, plus 0.5 and cut to an integer, they are the
    // stored byte again. The single quotes keep the shell away from the braces and percent signs.
    const auto result = testsupport::Run("/usr/bin/convert '" + (dir / name) +
                            "' -format '%w %h %[fx:int(255*p{30,20}.r+0.5)],%[fx:int(255*p{30,20}.g+0.5)],"
                            "%[fx:int(255*p{30,20}.b+0.5)]' info:");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, expected) << name;
  }
  const auto alpha = testsupport::Run("/usr/bin/convert '" + (dir / "rgba.png") + "' -format '%[fx:int(255*p{30,20}.a+0.5)]' info:");
  EXPECT_EQ(alpha.Output, std::to_string(AlphaOf(c)));
}

TEST(PngWriterTest, ReplacesAnExistingFile) {
  TempDir dir;
  testsupport::WriteText(dir / "out.png", "old");
  WritePng(Sample(5, 4), dir / "out.png");
  EXPECT_EQ(ReadPngFile(dir / "out.png").Picture.Width(), 5);
  // The listing also shows that no temporary file stays beside the result.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"out.png"});
}

TEST(PngWriterTest, FailuresNameTheFileAndLeaveNothingBehind) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "folder.png");
  const struct {
    TBitmap32 Bitmap;
    std::string Path;
  } cases[] = {
      {TBitmap32(), dir / "empty.png"},
      {Sample(5, 4), dir / "no-such-folder/out.png"},
      {Sample(5, 4), dir / "folder.png"},  // the rename over a folder fails after the write
  };
  for (const auto& c : cases) {
    try {
      WritePng(c.Bitmap, c.Path);
      // ADD_FAILURE records the miss and goes on, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.Path;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("\"" + c.Path + "\""), std::string::npos) << error.what();
    }
  }
  // The folder made above must survive the failed rename, and no partial or temporary file may
  // join it.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"folder.png"});
}
