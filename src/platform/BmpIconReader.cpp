#include "platform/BmpIconReader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/PictureFile.h"
#include "platform/PngReader.h"

namespace velmora {
namespace {


constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// SDL keeps process-wide state for surfaces (its cache of pixel formats,
// guarded by its own spin lock). The readers take this lock around everything
// they do with SDL surfaces, so loads on several threads are ordered in a way
// the thread sanitizer can see as well.
std::mutex& SdlSurfaceLock() {
  static std::mutex lock;
  return lock;
}

struct TSurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using TSurface = std::unique_ptr<SDL_Surface, TSurfaceFree>;

// Runs an SDL_image loader over a memory buffer and converts its surface to
// $AARRGGBB words.
TSurface LoadSurface(const uint8_t* data, size_t size, SDL_Surface* (*loader)(SDL_RWops*), const char* format) {
  if (size > size_t(MaxPictureFileBytes)) throw std::runtime_error(std::string(format) + ": file too large");
  SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
  if (!stream) throw std::runtime_error(std::string(format) + ": " + SDL_GetError());
  TSurface loaded(loader(stream));
  SDL_RWclose(stream);
  if (!loaded) throw std::runtime_error(std::string(format) + ": " + SDL_GetError());
  CheckPictureSize(loaded->w, loaded->h);
  TSurface converted(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!converted) throw std::runtime_error(std::string(format) + ": " + SDL_GetError());
  return converted;
}

// Copies the rows; compose over black when asked, and make every pixel opaque.
TBitmap32 ToBitmap(const SDL_Surface& surface, bool composeOverBlack) {
  TBitmap32 bitmap(surface.w, surface.h);
  for (int y = 0; y < surface.h; ++y) {
    const auto* source = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface.pixels) +
                                                            size_t(y) * size_t(surface.pitch));
    TColor32* row = bitmap.ScanLine(y);
    for (int x = 0; x < surface.w; ++x) {
      const TColor32 c = source[x];
      if (!composeOverBlack) {
        row[x] = c | 0xFF000000u;
        continue;
      }
      const uint32_t a = AlphaOf(c);
      row[x] = Color32(uint8_t(RedOf(c) * a / 255), uint8_t(GreenOf(c) * a / 255), uint8_t(BlueOf(c) * a / 255));
    }
  }
  return bitmap;
}

// The size in a BMP's header: the 12-byte OS/2 header has 16-bit sizes, the
// later ones signed 32-bit sizes (a negative height means rows from the top).
void CheckBmpHeader(const uint8_t* data, size_t size) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') throw std::runtime_error("BMP: not a BMP file");
  const uint32_t headerSize = ReadLe32(data + 14);
  int64_t width, height;
  if (headerSize == 12) {
    width = ReadLe16(data + 18);
    height = ReadLe16(data + 20);
  } else {
    width = int32_t(ReadLe32(data + 18));
    height = int32_t(ReadLe32(data + 22));
  }
  CheckPictureSize(std::llabs(width), std::llabs(height));
}

// One image of an icon file, with the size and depth from its own header.
struct TIconEntry {
  const uint8_t* Entry;  // its 16 bytes in the directory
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
    TIconEntry e{entry, data + offset, bytes, std::memcmp(data + offset, PngSignature, 8) == 0, 0, 0, 32};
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

TBitmap32 PngIconToBitmap(const TIconEntry& entry) {
  TPngPicture png = ReadPng(entry.Data, entry.Size);
  TBitmap32& bitmap = png.Picture;
  const uint8_t* alpha = png.AlphaData.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    TColor32* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const uint32_t a = *alpha++;
      const TColor32 c = row[x];
      row[x] = Color32(uint8_t(RedOf(c) * a / 255), uint8_t(GreenOf(c) * a / 255), uint8_t(BlueOf(c) * a / 255));
    }
  }
  return std::move(png.Picture);
}

}  // namespace

TBitmap32 ReadBmp(const uint8_t* data, size_t size) {
  CheckBmpHeader(data, size);
  const std::lock_guard<std::mutex> guard(SdlSurfaceLock());
  const TSurface surface = LoadSurface(data, size, &IMG_LoadBMP_RW, "BMP");
  return ToBitmap(*surface, false);
}

void EndPictureThread() { SDL_TLSCleanup(); }

TBitmap32 ReadIcon(const uint8_t* data, size_t size) {
  const std::vector<TIconEntry> entries = IconEntries(data, size);
  const TIconEntry& entry = ChooseIcon(entries);
  CheckPictureSize(entry.Width, entry.Height);
  if (entry.IsPng) return PngIconToBitmap(entry);

  // SDL_image takes the image it prefers: hand it a file of the chosen one only.
  std::vector<uint8_t> single(22 + entry.Size);
  std::memcpy(single.data(), data, 4);
  single[4] = 1;
  single[5] = 0;
  std::memcpy(single.data() + 6, entry.Entry, 12);
  const uint32_t offset = 22;
  for (int i = 0; i < 4; ++i) single[18 + i] = uint8_t(offset >> (8 * i));
  std::memcpy(single.data() + 22, entry.Data, entry.Size);
  const bool cursor = ReadLe16(data + 2) == 2;
  const std::lock_guard<std::mutex> guard(SdlSurfaceLock());
  const TSurface surface =
      LoadSurface(single.data(), single.size(), cursor ? &IMG_LoadCUR_RW : &IMG_LoadICO_RW, cursor ? "CUR" : "ICO");
  return ToBitmap(*surface, true);
}

}  // namespace velmora
