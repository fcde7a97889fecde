// The BMP and icon reader: every layout ImageMagick writes, decoded to the
// pixels ImageMagick decodes from the same file; the layouts it does not
// write (top-down rows, run-length moves, icon masks over alpha, 5-6-5
// widening) on files built here; damaged files refused with a clear error.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/BmpIconReader.h"
#include "platform/PictureLoader.h"

using namespace velmora;
using testsupport::Fixture;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

const std::string ImageMagick = "/usr/bin/convert";

std::string HexOf(TColor32 c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", c);
  return text;
}

void Add16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Add32(std::vector<uint8_t>& b, uint32_t v) {
  Add16(b, v & 0xFFFF);
  Add16(b, v >> 16);
}

// A BMP with a 40-byte header (and, for bit fields, the three masks after it).
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         const std::vector<uint32_t>& masksOrPalette, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> b = {'B', 'M'};
  const uint32_t offset = 14 + 40 + uint32_t(4 * masksOrPalette.size());
  Add32(b, offset + uint32_t(pixels.size()));
  Add32(b, 0);
  Add32(b, offset);
  Add32(b, 40);
  Add32(b, uint32_t(width));
  Add32(b, uint32_t(height));
  Add16(b, 1);
  Add16(b, bits);
  Add32(b, compression);
  Add32(b, uint32_t(pixels.size()));
  Add32(b, 2835);
  Add32(b, 2835);
  Add32(b, compression == 3 ? 0 : uint32_t(masksOrPalette.size()));
  Add32(b, 0);
  for (uint32_t v : masksOrPalette) Add32(b, v);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// An icon file of one bitmap image: colour rows, then the 1-bit mask rows.
std::vector<uint8_t> MakeIcon(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                          const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> image;
  Add32(image, 40);
  Add32(image, uint32_t(width));
  Add32(image, uint32_t(2 * height));
  Add16(image, 1);
  Add16(image, bits);
  for (int i = 0; i < 4; ++i) Add32(image, 0);  // no compression, sizes
  Add32(image, uint32_t(palette.size()));
  Add32(image, 0);
  for (uint32_t v : palette) Add32(image, v);
  image.insert(image.end(), pixels.begin(), pixels.end());
  image.insert(image.end(), mask.begin(), mask.end());
  std::vector<uint8_t> b;
  Add16(b, 0);
  Add16(b, 1);
  Add16(b, 1);
  b.push_back(uint8_t(width));
  b.push_back(uint8_t(height));
  b.push_back(0);
  b.push_back(0);
  Add16(b, 1);
  Add16(b, bits);
  Add32(b, uint32_t(image.size()));
  Add32(b, 22);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

std::vector<std::string> RowOf(const TBitmap32& picture, int y) {
  std::vector<std::string> row;
  for (int x = 0; x < picture.Width(); ++x) row.push_back(HexOf(picture.Pixel(x, y)));
  return row;
}

// The message of the error that reading bytes as a BMP (or an icon) throws, "" when it reads.
std::string DecodeError(const std::vector<uint8_t>& bytes, bool bmp) {
  try {
    bmp ? ReadBmp(bytes.data(), bytes.size()) : ReadIcon(bytes.data(), bytes.size());
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// A 29 x 13 picture with every kind of colour (odd sides: rows need padding),
// as PAM with alpha: opaque, except a transparent first column.
void WriteColourPattern(const std::string& path) {
  std::string pam = "P7\nWIDTH 29\nHEIGHT 13\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 29; ++x) {
      pam += char(9 * x);
      pam += char(19 * y);
      pam += char((5 * x + 13 * y) % 256);
      pam += char(x == 0 ? 0 : 255);
    }
  testsupport::WriteText(path, pam);
}

}  // namespace

// Each file as ImageMagick writes it, against ImageMagick's own decoding:
// BMPs without their alpha (the reader makes every pixel opaque), icons
// composed over black. Channels of fewer than 8 bits are widened otherwise
// than ImageMagick widens them: there the bits stored are compared.
TEST(BmpIconReaderTest, DecodesWhatImageMagickWritesAsImageMagickDoes) {
  TempDir dir;
  const std::string source = dir / "pattern.pam";
  WriteColourPattern(source);
  const struct {
    const char* Name;
    const char* Options;  // between the source and the output
    int Bits;  // stored bits a channel (at least)
  } cases[] = {
      {"os2-24.bmp", "-alpha off -type TrueColor BMP2:", 8},
      {"os2-palette.bmp", "-alpha off -type Palette BMP2:", 8},
      {"win3-24.bmp", "-alpha off -type TrueColor BMP3:", 8},
      {"win3-palette.bmp", "-alpha off -type Palette -compress None BMP3:", 8},
      {"win3-rle8.bmp", "-alpha off -type Palette -compress RLE BMP3:", 8},
      {"win3-16-colours.bmp", "-alpha off -colors 16 -type Palette BMP3:", 8},
      {"win3-16-colours-rle.bmp", "-alpha off -colors 16 -type Palette -compress RLE BMP3:", 8},
      {"win3-mono.bmp", "-alpha off -monochrome BMP3:", 8},
      {"win3-gray.bmp", "-alpha off -type Grayscale BMP3:", 8},
      {"v5-32-alpha.bmp", "-type TrueColorAlpha BMP:", 8},
      {"v5-24.bmp", "-alpha off -type TrueColor BMP:", 8},
      {"v5-palette.bmp", "-alpha off -type Palette BMP:", 8},
      {"v5-rgb565.bmp", "-alpha off -define bmp:subtype=RGB565 BMP:", 5},
      {"v5-rgb555.bmp", "-alpha off -define bmp:subtype=RGB555 BMP:", 5},
      {"v5-argb1555.bmp", "-define bmp:subtype=ARGB1555 BMP:", 5},
      {"v5-argb4444.bmp", "-define bmp:subtype=ARGB4444 BMP:", 4},
      {"icon.ico", "", 8},
      {"cursor.cur", "", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir / c.Name;
    const std::string options = c.Options;
    const bool icon = options.find("BMP") == std::string::npos;
    const std::string output = icon ? file : options.substr(options.rfind(' ') + 1) + file;
    const std::string flags = icon ? options : options.substr(0, options.rfind(' '));
    ASSERT_EQ(testsupport::Run(ImageMagick + " " + source + " -strip " + flags + " " + output).ExitCode, 0);

    const TBitmap32 ours = LoadPictureFile(file);
    const std::string flatten = icon ? "-background black -alpha remove -alpha off" : "-alpha off";
    const std::string rgb = dir / "decoded.rgb";
    ASSERT_EQ(testsupport::Run(ImageMagick + " '" + file + "' " + flatten + " -depth 8 rgb:" + rgb).ExitCode, 0);
    const std::vector<uint8_t> theirs = ReadBytes(rgb);
    ASSERT_EQ(ours.Width(), 29);
    ASSERT_EQ(ours.Height(), 13);
    ASSERT_EQ(theirs.size(), size_t(29 * 13 * 3));
    int wrong = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 29; ++x) {
        const TColor32 c32 = ours.Pixel(x, y);
        const uint8_t* p = &theirs[size_t(3 * (y * 29 + x))];
        const int drop = 8 - c.Bits;
        const bool same = AlphaOf(c32) == 255 && RedOf(c32) >> drop == p[0] >> drop &&
                          GreenOf(c32) >> drop == p[1] >> drop && BlueOf(c32) >> drop == p[2] >> drop;
        if (!same && ++wrong <= 3)
          ADD_FAILURE() << "(" << x << ", " << y << ") ours " << HexOf(c32) << ", ImageMagick's " << int(p[0]) << " "
                        << int(p[1]) << " " << int(p[2]);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Rows stored from the top (a negative height) give the same picture.
TEST(BmpIconReaderTest, TopDownRowsGiveTheSamePicture) {
  const std::vector<uint8_t> bottomUp = ReadBytes(Fixture("pictures/bmp24.bmp"));
  std::vector<uint8_t> topDown = bottomUp;
  const int32_t width = int32_t(bottomUp[18] | bottomUp[19] << 8), height = int32_t(bottomUp[22] | bottomUp[23] << 8);
  const size_t offset = bottomUp[10] | bottomUp[11] << 8, stride = size_t((width * 3 + 3) / 4 * 4);
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + std::ptrdiff_t(offset + size_t(height - 1 - y) * stride), stride,
                topDown.begin() + std::ptrdiff_t(offset + size_t(y) * stride));
  const uint32_t negative = uint32_t(-height);
  for (int k = 0; k < 4; ++k) topDown[22 + size_t(k)] = uint8_t(negative >> (8 * k));

  const TBitmap32 a = ReadBmp(bottomUp.data(), bottomUp.size()), b = ReadBmp(topDown.data(), topDown.size());
  ASSERT_EQ(b.Width(), a.Width());
  ASSERT_EQ(b.Height(), a.Height());
  for (int y = 0; y < a.Height(); ++y) EXPECT_EQ(RowOf(b, y), RowOf(a, y)) << y;
}

// n-bit channels are widened rounding down (value * 255 / largest), except
// the green of 5-6-5 pixels in red-green-blue order (4 g + g / 24), as the
// pictures have always been read.
TEST(BmpIconReaderTest, SixteenBitChannelsWidenAsTheyAlwaysHave) {
  // Bottom row only: red 31 / green 63 / blue 31, red 4 / green 24 / blue 5, and 0.
  const std::vector<uint8_t> pixels565 = {0xFF, 0xFF, 0x05, 0x23, 0x00, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> rgb565 = MakeBmp(3, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, pixels565);
  EXPECT_EQ(RowOf(ReadBmp(rgb565.data(), rgb565.size()), 0),
            (std::vector<std::string>{"FFFFFEFF", "FF206129", "FF000000"}));
  // The same bits as blue-green-red: its green is widened like every other channel.
  const std::vector<uint8_t> bgr565 = MakeBmp(3, 1, 16, 3, {0x001F, 0x07E0, 0xF800}, pixels565);
  EXPECT_EQ(RowOf(ReadBmp(bgr565.data(), bgr565.size()), 0),
            (std::vector<std::string>{"FFFFFFFF", "FF296120", "FF000000"}));
  // Plain 16-bit pixels are 5-5-5: 0x7FFF is white, 0x0C63 is 3 / 3 / 3.
  const std::vector<uint8_t> rgb555 = MakeBmp(2, 1, 16, 0, {}, {0xFF, 0x7F, 0x63, 0x0C});
  EXPECT_EQ(RowOf(ReadBmp(rgb555.data(), rgb555.size()), 0), (std::vector<std::string>{"FFFFFFFF", "FF181818"}));
}

// Run-length data: a run past the end of its row goes on into the next row
// down, a move skips pixels (they keep colour 0), indices past the palette
// show black, and the data must end with its end mark.
TEST(BmpIconReaderTest, RunLengthRowsMovesAndEnd) {
  const std::vector<uint32_t> palette = {0x000000FF, 0x0000FF00, 0x00FF0000};
  // 3 x 3, rows of 4 indices: the bottom row "1 1 1", end of row; six of
  // "2" (the middle row, its padding, two of the bottom row), end of row; a
  // move of 1 right in the top row, then index 7; the end.
  const std::vector<uint8_t> runs = {3, 1, 0, 0, 6, 2, 0, 0, 0, 2, 1, 0, 1, 7, 0, 1};
  const std::vector<uint8_t> bmp = MakeBmp(3, 3, 8, 1, palette, runs);
  const TBitmap32 picture = ReadBmp(bmp.data(), bmp.size());
  EXPECT_EQ(RowOf(picture, 2), (std::vector<std::string>{"FFFF0000", "FFFF0000", "FF00FF00"}));
  EXPECT_EQ(RowOf(picture, 1), (std::vector<std::string>{"FFFF0000", "FFFF0000", "FFFF0000"}));
  EXPECT_EQ(RowOf(picture, 0), (std::vector<std::string>{"FF0000FF", "FF000000", "FF0000FF"}));

  std::vector<uint8_t> noEnd = MakeBmp(3, 3, 8, 1, palette, {3, 1});
  EXPECT_NE(DecodeError(noEnd, true).find("cut short"), std::string::npos) << DecodeError(noEnd, true);
}

// In an icon a clear mask bit makes its pixel opaque whatever its alpha; under
// a set bit the pixel keeps its own alpha (a palette entry's fourth byte).
TEST(BmpIconReaderTest, IconMaskAndAlpha) {
  // 4 x 1, 32 bits: alpha 128, 128, 0, 0 over the mask bits 0 1 0 1.
  std::vector<uint8_t> pixels;
  for (uint8_t alpha : {128, 128, 0, 0}) pixels.insert(pixels.end(), {0x40, 0x80, 0xC0, alpha});
  const std::vector<uint8_t> icon32 = MakeIcon(4, 1, 32, {}, pixels, {0x50, 0, 0, 0});
  EXPECT_EQ(RowOf(ReadIcon(icon32.data(), icon32.size()), 0),
            (std::vector<std::string>{"FFC08040", "FF604020", "FFC08040", "FF000000"}));

  // 4 x 1, 4 bits: entry 1 has no alpha byte, entry 2 an alpha of 0x80.
  const std::vector<uint8_t> icon4 = MakeIcon(4, 1, 4, {0, 0x00FFFFFF, 0x80FF0000}, {0x12, 0x10, 0, 0}, {0x50, 0, 0, 0});
  EXPECT_EQ(RowOf(ReadIcon(icon4.data(), icon4.size()), 0),
            (std::vector<std::string>{"FFFFFFFF", "FF800000", "FFFFFFFF", "FF000000"}));
}

// Damaged files: a clear error naming the file, never a crash; a file cut
// anywhere either still holds its picture or is refused.
TEST(BmpIconReaderTest, DamagedFilesAreRefusedClearly) {
  const std::vector<uint8_t> good = MakeBmp(2, 2, 8, 0, {0x000000, 0xFFFFFF}, {0, 1, 0, 0, 1, 0, 0, 0});
  std::vector<uint8_t> pastEnd = good;
  pastEnd[10] = 0xF0;  // the pixels start far past the end
  std::vector<uint8_t> outsidePalette = good;
  outsidePalette.back() = 0;
  outsidePalette[outsidePalette.size() - 4] = 5;
  std::vector<uint8_t> header = good;
  header[14] = 20;  // no header is 20 bytes long
  std::vector<uint8_t> depth = good;
  depth[28] = 7;
  std::vector<uint8_t> iconDepth = MakeIcon(1, 1, 2, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
  std::vector<uint8_t> iconCut = MakeIcon(8, 8, 32, {}, std::vector<uint8_t>(8 * 8 * 4), {0, 0, 0, 0});

  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Reason;
  } cases[] = {
      {"past-end.bmp", pastEnd, "past the end"},
      {"outside-palette.bmp", outsidePalette, "outside the palette"},
      {"header.bmp", header, "header size"},
      {"depth.bmp", depth, "7-bit"},
      {"rows.bmp", std::vector<uint8_t>(good.begin(), good.end() - 5), "cut short"},
      {"depth.ico", iconDepth, "2-bit"},
      {"mask.ico", iconCut, "cut short"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir / c.Name;
    testsupport::WriteBytes(path, c.Bytes);
    try {
      LoadPictureFile(path);
      ADD_FAILURE() << c.Name << " loaded";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
    }
  }

  for (const char* name : {"bmp8.bmp", "bmp8-rle.bmp", "bmp24.bmp", "bmp32.bmp", "icon.ico", "cursor.cur"}) {
    const std::vector<uint8_t> whole = ReadBytes(Fixture(std::string("pictures/") + name));
    const bool bmp = std::string(name).ends_with(".bmp");
    for (size_t size = 0; size < whole.size(); ++size) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
      const std::string error = DecodeError(cut, bmp);
      // Only the last row's padding (or, in an icon, the last mask row's) may go.
      if (error.empty()) {
        EXPECT_GE(size + 4, whole.size()) << name << " cut to " << size;
      }
    }
  }
}
