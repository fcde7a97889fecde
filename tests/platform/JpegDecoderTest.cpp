#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "platform/JpegDecoder.h"

using namespace velmora;
using namespace testsupport;

namespace {

// Makes a JPEG with ImageMagick: a 40 x 30 picture, red left half, blue right half.
std::vector<uint8_t> MakeJpeg(const TempDir& dir, const std::string& options, const std::string& name) {
  std::string path = dir / name;
  std::string cmd = "/usr/bin/convert -size 20x30 xc:'#FF0000' -size 20x30 xc:'#0000FF' +append " + options +
                    " '" + path + "' 2>&1";
  CommandResult r = Run(cmd);
  if (r.ExitCode != 0) throw std::runtime_error("convert failed: " + r.Output);
  return ReadBytes(path);
}

TBitmap32 Decode(const std::vector<uint8_t>& bytes) { return DecodeJpeg(bytes.data(), bytes.size()); }

// Position of the frame header (SOF0 or SOF2) marker in a JPEG file.
size_t FindFrameHeader(const std::vector<uint8_t>& bytes) {
  for (size_t i = 2; i + 9 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) return i;
  throw std::runtime_error("no frame header");
}

void SetFrameSize(std::vector<uint8_t>& bytes, int width, int height) {
  size_t sof = FindFrameHeader(bytes);
  bytes[sof + 5] = uint8_t(height >> 8);
  bytes[sof + 6] = uint8_t(height);
  bytes[sof + 7] = uint8_t(width >> 8);
  bytes[sof + 8] = uint8_t(width);
}

}  // namespace

struct JpegCase {
  const char* Name;
  const char* Options;
  bool Gray;
};

class JpegDecoderKinds : public ::testing::TestWithParam<JpegCase> {};

// Every kind an encoder writes decodes to the full size, opaque, with the colours
// in the right halves (within the loss of the encoding).
TEST_P(JpegDecoderKinds, DecodesFullSizeOpaqueColours) {
  TempDir dir;
  const JpegCase& c = GetParam();
  TBitmap32 bmp = Decode(MakeJpeg(dir, c.Options, std::string(c.Name) + ".jpg"));
  ASSERT_EQ(bmp.Width(), 40);
  ASSERT_EQ(bmp.Height(), 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(AlphaOf(bmp.Pixel(x, y)), 255) << x << "," << y;
  TColor32 left = bmp.Pixel(5, 15), right = bmp.Pixel(34, 15);
  if (c.Gray) {
    // ImageMagick takes Rec. 709 luminance: red 54, blue 18; every pixel is a grey.
    EXPECT_EQ(RedOf(left), BlueOf(left));
    EXPECT_EQ(RedOf(right), GreenOf(right));
    EXPECT_NEAR(RedOf(left), 54, 4);
    EXPECT_NEAR(RedOf(right), 18, 4);
  } else {
    EXPECT_GT(RedOf(left), 235);
    EXPECT_LT(BlueOf(left), 20);
    EXPECT_GT(BlueOf(right), 235);
    EXPECT_LT(RedOf(right), 20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, JpegDecoderKinds,
    ::testing::Values(JpegCase{"Baseline", "-quality 90", false},
                      JpegCase{"Subsampled", "-quality 85 -sampling-factor 4:2:0", false},
                      JpegCase{"Progressive", "-interlace JPEG", false},
                      JpegCase{"Grayscale", "-colorspace Gray", true},
                      JpegCase{"Cmyk", "-colorspace CMYK", false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(JpegDecoder, RejectsTruncatedAndCorruptDataWithTheLibraryMessage) {
  TempDir dir;
  std::vector<uint8_t> good = MakeJpeg(dir, "-quality 90", "good.jpg");

  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3));
  try {
    Decode(truncated);
    FAIL() << "truncated JPEG decoded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Premature end"), std::string::npos) << e.what();
  }

  std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  try {
    Decode(notJpeg);
    FAIL() << "garbage decoded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Not a JPEG file"), std::string::npos) << e.what();
  }

  EXPECT_THROW(DecodeJpeg(nullptr, 0), std::runtime_error);
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 2);
  EXPECT_THROW(Decode(headerOnly), std::runtime_error);
}

// The size check runs on the header alone: a small file that claims a huge
// picture is refused without its pixels being allocated.
TEST(JpegDecoder, RefusesHugePicturesBeforeAllocating) {
  TempDir dir;
  std::vector<uint8_t> good = MakeJpeg(dir, "-quality 90", "small.jpg");
  struct {
    int W, H;
    bool Allowed;
  } cases[] = {{16385, 8, false}, {8, 16385, false}, {9000, 8000, false}, {16384, 1, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    SetFrameSize(bytes, c.W, c.H);
    try {
      Decode(bytes);
      ADD_FAILURE() << c.W << "x" << c.H << " decoded";
    } catch (const std::runtime_error& e) {
      bool tooLarge = std::string(e.what()).find("too large") != std::string::npos;
      // An allowed size gets past the check and fails on the missing data instead.
      EXPECT_EQ(tooLarge, !c.Allowed) << c.W << "x" << c.H << ": " << e.what();
    }
  }
}
