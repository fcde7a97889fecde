#include "platform/BmpIconReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/PictureFile.h"
#include "platform/PngReader.h"

namespace velmora {
namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The compression field of a bitmap header.
enum class TBmpCompression : uint32_t { bcRgb = 0, bcRle8 = 1, bcRle4 = 2, bcBitfields = 3, bcOther };

// The sizes of the bitmap headers this reader knows by their layout.
enum TBmpHeaderSize : uint32_t {
  hsCore = 12,       // OS/2 1.x: 16-bit sides, 3-byte palette entries
  hsInfo = 40,       // Windows 3: the masks of BI_BITFIELDS follow it
  hsV3 = 56,         // adds the alpha mask (and from here on V4, V5)
  hsOs2Second = 64,  // OS/2 2.x: its "bitfields" are a compression
};

constexpr size_t FileHeaderSize = 14;
constexpr int PaletteSize = 256;

[[noreturn]] void Fail(const char* format, const std::string& reason) {
  throw std::runtime_error(std::string(format) + ": " + reason);
}

// Bytes of one row in a bitmap: whole 32-bit words.
size_t RowStride(int64_t width, int bitsPerPixel) { return size_t((width * bitsPerPixel + 31) / 32 * 4); }

// A channel of n bits (1..7) widened to 8 bits: scaled so that the largest
// value is 255, rounded down (as the pictures have always been widened).
uint8_t WidenChannel(uint32_t value, int bits) {
  const uint32_t largest = (1u << bits) - 1u;
  return uint8_t(value * 255u / largest);
}

// The one layout widened its own way: the 6-bit green of 5-6-5 pixels in this
// order goes to 4 g + g / 24 (so 63 gives 254).
constexpr uint32_t Rgb565Masks[3] = {0xF800, 0x07E0, 0x001F};
uint8_t WidenRgb565Green(uint32_t green) { return uint8_t(4 * green + green / 24); }

// One colour channel of a packed pixel: where its mask puts it, and how many bits.
struct TChannel {
  int Shift = 0;
  int Bits = 0;

  explicit TChannel(uint32_t mask) {
    if (mask == 0) return;
    Shift = std::countr_zero(mask);
    Bits = std::popcount(mask);
  }
  uint8_t Of(uint32_t pixel) const {
    if (Bits == 0) return 0;
    const uint32_t value = (pixel >> Shift) & ((Bits >= 32 ? 0 : (1u << Bits)) - 1u);
    // Channels wider than 8 bits keep their top 8.
    return Bits >= 8 ? uint8_t(value >> (Bits - 8)) : WidenChannel(value, Bits);
  }
};

// What the header of a BMP file says about its pixels.
struct TBmpLayout {
  int64_t Width = 0, Height = 0;  // Height > 0; TopDown for rows stored from the top
  bool TopDown = false;
  int Bits = 0;
  TBmpCompression Compression = TBmpCompression::bcRgb;
  uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
  size_t PaletteAt = 0, PaletteEntrySize = 4;
  uint32_t ColoursUsed = 0;
  size_t PixelsAt = 0;
};

TBmpLayout ReadBmpLayout(const uint8_t* data, size_t size) {
  TBmpLayout l;
  if (size < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') Fail("BMP", "not a BMP file");
  l.PixelsAt = ReadLe32(data + 10);
  const uint32_t headerSize = ReadLe32(data + FileHeaderSize);
  const uint8_t* h = data + FileHeaderSize;
  if (headerSize == hsCore) {
    if (size < FileHeaderSize + hsCore) Fail("BMP", "truncated header");
    l.Width = ReadLe16(h + 4);
    l.Height = ReadLe16(h + 6);
    l.Bits = ReadLe16(h + 10);
    l.PaletteEntrySize = 3;
  } else if (headerSize >= hsInfo) {
    if (size < FileHeaderSize + hsInfo) Fail("BMP", "truncated header");
    l.Width = int32_t(ReadLe32(h + 4));
    l.Height = int32_t(ReadLe32(h + 8));
    l.Bits = ReadLe16(h + 14);
    const uint32_t compression = ReadLe32(h + 16);
    l.ColoursUsed = ReadLe32(h + 32);
    // Other compressions (JPEG, PNG, ...) are read as plain pixels without
    // masks, as they always were.
    l.Compression = compression <= uint32_t(TBmpCompression::bcBitfields) ? TBmpCompression(compression)
                                                                         : TBmpCompression::bcOther;
    if (l.Compression == TBmpCompression::bcBitfields) {
      if (headerSize == hsOs2Second) Fail("BMP", "compressed BMP files not supported");
      // The masks follow the 40 bytes, inside a longer header or after a short one.
      const size_t masksAt = FileHeaderSize + hsInfo;
      if (size < masksAt + 12) Fail("BMP", "truncated header");
      l.RedMask = ReadLe32(data + masksAt);
      l.GreenMask = ReadLe32(data + masksAt + 4);
      l.BlueMask = ReadLe32(data + masksAt + 8);
    }
  } else {
    Fail("BMP", "invalid BMP header size " + std::to_string(headerSize));
  }
  l.PaletteAt = FileHeaderSize + headerSize;
  CheckPictureSize(std::llabs(l.Width), std::llabs(l.Height));
  if (l.Width <= 0 || l.Height == 0)
    Fail("BMP", "bad dimensions " + std::to_string(l.Width) + " x " + std::to_string(l.Height));
  if (l.Height < 0) {
    l.TopDown = true;
    l.Height = -l.Height;
  }

  switch (l.Bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 15:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail("BMP", std::to_string(l.Bits) + "-bit pixels are not supported");
  }
  const bool indexed = l.Bits <= 8;
  const bool runs = l.Compression == TBmpCompression::bcRle8 || l.Compression == TBmpCompression::bcRle4;
  if (runs && !indexed) Fail("BMP", "run-length compression needs pixels of 8 bits or fewer");
  if (l.Compression == TBmpCompression::bcBitfields && indexed && l.RedMask != 0)
    Fail("BMP", "bit fields need 16, 24 or 32-bit pixels");
  // Plain 16-bit pixels are 5-5-5; without a red mask the depth's own layout
  // holds: 4-4-4 for 12 bits, 5-5-5 for 15, 5-6-5 for 16, 8-8-8 above.
  if (l.Compression == TBmpCompression::bcRgb && (l.Bits == 15 || l.Bits == 16)) l.Bits = 15;
  if (!indexed && l.RedMask == 0) {
    if (l.Bits == 12) {
      l.RedMask = 0x0F00;
      l.GreenMask = 0x00F0;
      l.BlueMask = 0x000F;
    } else if (l.Bits == 15) {
      l.RedMask = 0x7C00;
      l.GreenMask = 0x03E0;
      l.BlueMask = 0x001F;
    } else if (l.Bits == 16) {
      l.RedMask = Rgb565Masks[0];
      l.GreenMask = Rgb565Masks[1];
      l.BlueMask = Rgb565Masks[2];
    } else {
      l.RedMask = 0x00FF0000;
      l.GreenMask = 0x0000FF00;
      l.BlueMask = 0x000000FF;
    }
  }
  // Without a count every index of the expanded 8-bit pixels may be used.
  if (indexed && (l.ColoursUsed == 0 || l.ColoursUsed > PaletteSize)) l.ColoursUsed = PaletteSize;
  if (l.PixelsAt > size) Fail("BMP", "the pixels start past the end of the file");
  return l;
}

// The palette as $AARRGGBB; entries beyond the file are white.
std::array<TColor32, PaletteSize> ReadBmpPalette(const uint8_t* data, size_t size, const TBmpLayout& l) {
  std::array<TColor32, PaletteSize> palette{};
  for (uint32_t i = 0; i < l.ColoursUsed; ++i) {
    uint8_t bgr[3] = {255, 255, 255};
    const size_t at = l.PaletteAt + i * l.PaletteEntrySize;
    for (size_t k = 0; k < 3; ++k)
      if (at + k < size && at >= l.PaletteAt) bgr[k] = data[at + k];
    palette[i] = Color32(bgr[2], bgr[1], bgr[0]);
  }
  return palette;
}

// Runs of indices (RLE8, RLE4) into a bottom-up grid of pitch bytes a row.
// A run past the end of a row goes on into the row above, and what falls
// outside the grid is dropped; pixels nothing sets keep index 0. A stream
// without its end mark is an error.
std::vector<uint8_t> DecodeRle(const uint8_t* data, size_t size, const TBmpLayout& l, size_t pitch) {
  const int64_t total = int64_t(pitch) * l.Height;
  std::vector<uint8_t> grid(size_t(total), 0);
  const uint8_t* p = data + l.PixelsAt;
  const uint8_t* const end = data + size;
  const bool rle8 = l.Compression == TBmpCompression::bcRle8;
  int64_t row = total - int64_t(pitch);
  int64_t column = 0;
  auto put = [&](uint8_t index) {
    const int64_t spot = row + column++;
    if (spot >= 0 && spot < total) grid[size_t(spot)] = index;
  };
  auto truncated = [] { Fail("BMP", "the compressed pixels are cut short"); };
  for (;;) {
    if (p == end) truncated();
    uint8_t count = *p++;
    if (count != 0) {
      if (p == end) truncated();
      const uint8_t pixel = *p++;
      for (int k = 0; k < count; ++k) put(rle8 ? pixel : (k % 2 == 0 ? pixel >> 4 : pixel & 0x0F));
      continue;
    }
    if (p == end) truncated();
    const uint8_t escape = *p++;
    if (escape == 0) {  // end of a row
      column = 0;
      row -= int64_t(pitch);
    } else if (escape == 1) {  // end of the picture
      return grid;
    } else if (escape == 2) {  // a move right and up
      if (end - p < 2) truncated();
      column += p[0];
      row -= int64_t(p[1]) * int64_t(pitch);
      p += 2;
    } else {  // indices as they are, padded to a whole 16-bit word
      const size_t bytes = rle8 ? escape : (size_t(escape) + 1) / 2;
      if (size_t(end - p) < bytes) truncated();
      for (int k = 0; k < escape; ++k) put(rle8 ? p[k] : (k % 2 == 0 ? p[k / 2] >> 4 : p[k / 2] & 0x0F));
      p += bytes;
      if (bytes % 2 == 1) {
        if (p == end) truncated();
        ++p;
      }
    }
  }
}

TBitmap32 DecodeBmp(const uint8_t* data, size_t size) {
  const TBmpLayout l = ReadBmpLayout(data, size);
  const int width = int(l.Width), height = int(l.Height);
  TBitmap32 bitmap(width, height);
  auto rowOf = [&](int64_t stored) { return bitmap.ScanLine(int(l.TopDown ? stored : height - 1 - stored)); };

  if (l.Bits <= 8) {
    const std::array<TColor32, PaletteSize> palette = ReadBmpPalette(data, size, l);
    if (l.Compression == TBmpCompression::bcRle8 || l.Compression == TBmpCompression::bcRle4) {
      // Indices past the palette's colours show black.
      const size_t pitch = (size_t(width) + 3) & ~size_t(3);
      const std::vector<uint8_t> grid = DecodeRle(data, size, l, pitch);
      for (int y = 0; y < height; ++y) {
        const uint8_t* indices = grid.data() + size_t(y) * pitch;
        TColor32* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) row[x] = indices[x] < l.ColoursUsed ? palette[indices[x]] : 0xFF000000u;
      }
      return bitmap;
    }
    const size_t stride = RowStride(width, l.Bits);
    const size_t used = (size_t(width) * size_t(l.Bits) + 7) / 8;  // the last row needs no padding
    if (size - l.PixelsAt < used || (size - l.PixelsAt - used) / stride < size_t(height - 1))
      Fail("BMP", "the pixels are cut short");
    const int perByte = 8 / l.Bits;
    const uint8_t mask = uint8_t((1u << l.Bits) - 1u);
    for (int64_t stored = 0; stored < height; ++stored) {
      const uint8_t* source = data + l.PixelsAt + size_t(stored) * stride;
      TColor32* row = rowOf(stored);
      for (int x = 0; x < width; ++x) {
        const int shift = 8 - l.Bits * (x % perByte + 1);
        const uint8_t index = uint8_t(source[x / perByte] >> shift) & mask;
        if (index >= l.ColoursUsed) Fail("BMP", "a pixel's colour is outside the palette");
        row[x] = palette[index];
      }
    }
    return bitmap;
  }

  const int bytesPerPixel = (l.Bits + 7) / 8;
  const size_t stride = RowStride(width, bytesPerPixel * 8);
  if ((size - l.PixelsAt) / stride < size_t(height)) Fail("BMP", "the pixels are cut short");
  const TChannel red(l.RedMask), green(l.GreenMask), blue(l.BlueMask);
  const bool rgb565 = bytesPerPixel == 2 && l.RedMask == Rgb565Masks[0] && l.GreenMask == Rgb565Masks[1] &&
                      l.BlueMask == Rgb565Masks[2];
  for (int64_t stored = 0; stored < height; ++stored) {
    const uint8_t* source = data + l.PixelsAt + size_t(stored) * stride;
    TColor32* row = rowOf(stored);
    for (int x = 0; x < width; ++x, source += bytesPerPixel) {
      uint32_t pixel = 0;
      for (int k = bytesPerPixel - 1; k >= 0; --k) pixel = (pixel << 8) | source[k];
      const uint8_t g = rgb565 ? WidenRgb565Green((pixel >> 5) & 0x3F) : green.Of(pixel);
      row[x] = Color32(red.Of(pixel), g, blue.Of(pixel));
    }
  }
  return bitmap;
}

// One image of an icon file, with the size and depth from its own header.
struct TIconEntry {
  const uint8_t* Data;
  size_t Size;
  bool IsPng;
  int64_t Width, Height, Bits;
};

std::vector<TIconEntry> IconEntries(const uint8_t* data, size_t size) {
  if (size < 6 || ReadLe16(data) != 0 || (ReadLe16(data + 2) != 1 && ReadLe16(data + 2) != 2))
    throw std::runtime_error("ICO: not an icon or cursor file");
  const size_t count = ReadLe16(data + 4);
  if (count == 0 || size < 6 + 16 * count) throw std::runtime_error("ICO: truncated directory");
  std::vector<TIconEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + 6 + 16 * i;
    const size_t bytes = ReadLe32(entry + 8);
    const size_t offset = ReadLe32(entry + 12);
    if (offset > size || bytes > size - offset) throw std::runtime_error("ICO: truncated file");
    if (bytes < 40) continue;
    TIconEntry e{data + offset, bytes, std::memcmp(data + offset, PngSignature, 8) == 0, 0, 0, 32};
    if (e.IsPng) {
      e.Width = ReadBe32(e.Data + 16);
      e.Height = ReadBe32(e.Data + 20);
    } else {
      e.Width = int32_t(ReadLe32(e.Data + 4));
      e.Height = int32_t(ReadLe32(e.Data + 8)) / 2;  // the colour rows and the mask rows
      e.Bits = ReadLe16(e.Data + 14);
    }
    entries.push_back(e);
  }
  if (entries.empty()) throw std::runtime_error("ICO: no image inside the file");
  return entries;
}

// The area of an entry for comparing sizes. A PNG entry's sides run up to
// 2^32 - 1, so their product needs the full unsigned 64 bits; a negative side
// (a bitmap entry's header) counts as 0.
uint64_t IconArea(const TIconEntry& e) {
  auto side = [](int64_t v) { return uint64_t(std::clamp<int64_t>(v, 0, UINT32_MAX)); };
  return side(e.Width) * side(e.Height);
}

// The 32 x 32 image with the most bits per pixel, else the largest.
const TIconEntry& ChooseIcon(const std::vector<TIconEntry>& entries) {
  auto better = [](const TIconEntry& a, const TIconEntry& b) {
    const bool a32 = a.Width == 32 && a.Height == 32, b32 = b.Width == 32 && b.Height == 32;
    if (a32 != b32) return a32;
    if (IconArea(a) != IconArea(b)) return IconArea(a) > IconArea(b);
    return a.Bits > b.Bits;
  };
  const TIconEntry* best = &entries.front();
  for (const TIconEntry& e : entries)
    if (better(e, *best)) best = &e;
  return *best;
}

// An $AARRGGBB colour composed over black, opaque.
TColor32 OverBlack(TColor32 c) {
  const uint32_t a = AlphaOf(c);
  return Color32(uint8_t(RedOf(c) * a / 255), uint8_t(GreenOf(c) * a / 255), uint8_t(BlueOf(c) * a / 255));
}

TBitmap32 PngIconToBitmap(const TIconEntry& entry) {
  TPngPicture png = ReadPng(entry.Data, entry.Size);
  TBitmap32& bitmap = png.Picture;
  const uint8_t* alpha = png.AlphaData.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    TColor32* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = OverBlack((row[x] & 0x00FFFFFFu) | (uint32_t(*alpha++) << 24));
  }
  return std::move(png.Picture);
}

// A bitmap image of an icon: a 40-byte header, the palette (1, 4, 8 bits), the
// colour rows and then the 1-bit mask rows, both from the bottom up. A clear
// mask bit makes its pixel opaque; under a set one the pixel keeps the alpha
// it has: a palette entry's fourth byte, a 32-bit pixel's own, 0 for 24 bits.
TBitmap32 BitmapIconToBitmap(const TIconEntry& entry, const char* format) {
  const uint8_t* data = entry.Data;
  const size_t size = entry.Size;
  if (ReadLe32(data) != hsInfo) Fail(format, "unsupported icon bitmap header");
  const int64_t width = int32_t(ReadLe32(data + 4)), storedHeight = int32_t(ReadLe32(data + 8));
  const int bits = ReadLe16(data + 14);
  if (ReadLe32(data + 16) != uint32_t(TBmpCompression::bcRgb)) Fail(format, "compressed icons are not supported");
  uint32_t colours = ReadLe32(data + 32);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    Fail(format, std::to_string(bits) + "-bit icons are not supported");
  if (width < 0 || width > 0xFFFFFF || storedHeight < 0 || storedHeight > 0xFFFFFF)
    Fail(format, "bad icon dimensions");
  const int64_t height = storedHeight >> 1;
  CheckPictureSize(width, height);

  size_t at = hsInfo;
  std::array<TColor32, PaletteSize> palette{};
  if (bits <= 8) {
    if (colours == 0) colours = 1u << bits;
    if (colours > PaletteSize) Fail(format, "too many palette colours");
    if ((size - at) / 4 < colours) Fail(format, "the palette is cut short");
    for (uint32_t i = 0; i < colours; ++i, at += 4) palette[i] = ReadLe32(data + at);
  }
  const size_t stride = RowStride(width, bits);
  const size_t maskStride = RowStride(width, 1);
  const size_t maskUsed = (size_t(width) + 7) / 8;  // the last mask row needs no padding
  const size_t need = stride * size_t(height) + maskStride * size_t(height - 1) + maskUsed;
  if (size - at < need) Fail(format, "the pixels are cut short");

  TBitmap32 bitmap{static_cast<int>(width), static_cast<int>(height)};
  const uint8_t* pixels = data + at;
  const uint8_t* masks = pixels + stride * size_t(height);
  for (int64_t stored = 0; stored < height; ++stored) {
    const uint8_t* source = pixels + size_t(stored) * stride;
    const uint8_t* mask = masks + size_t(stored) * maskStride;
    TColor32* row = bitmap.ScanLine(int(height - 1 - stored));
    for (int64_t x = 0; x < width; ++x) {
      TColor32 c;
      if (bits <= 8) {
        const int perByte = 8 / bits;
        const int shift = 8 - bits * int(x % perByte + 1);
        c = palette[(source[x / perByte] >> shift) & ((1u << bits) - 1u)];
      } else if (bits == 24) {
        const uint8_t* bgr = source + 3 * x;
        c = uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
      } else {
        c = ReadLe32(source + 4 * x);
      }
      if (((mask[x / 8] >> (7 - x % 8)) & 1) == 0) c |= 0xFF000000u;
      row[x] = OverBlack(c);
    }
  }
  return bitmap;
}

}  // namespace

TBitmap32 ReadBmp(const uint8_t* data, size_t size) {
  if (size > size_t(MaxPictureFileBytes)) Fail("BMP", "file too large");
  return DecodeBmp(data, size);
}

TBitmap32 ReadIcon(const uint8_t* data, size_t size) {
  const std::vector<TIconEntry> entries = IconEntries(data, size);
  const TIconEntry& entry = ChooseIcon(entries);
  CheckPictureSize(entry.Width, entry.Height);
  if (entry.IsPng) return PngIconToBitmap(entry);
  return BitmapIconToBitmap(entry, ReadLe16(data + 2) == 2 ? "CUR" : "ICO");
}

}  // namespace velmora
