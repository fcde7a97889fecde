#pragma once
// A bitmap of 32-bit pixels $AARRGGBB (alpha in the top byte), rows from the top.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

using TColor32 = uint32_t;

constexpr uint8_t AlphaOf(TColor32 c) { return uint8_t(c >> 24); }
constexpr uint8_t RedOf(TColor32 c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenOf(TColor32 c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(TColor32 c) { return uint8_t(c); }
constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
// A colour stored in project data as 0x00BBGGRR, as an opaque $AARRGGBB pixel.
constexpr TColor32 WinColorToColor32(uint32_t winColor) {
  return Color32(uint8_t(winColor), uint8_t(winColor >> 8), uint8_t(winColor >> 16));
}

class TBitmap32 {
public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { SetSize(width, height); }

  // New size; the pixels are cleared to 0. A size of 0 (or below) in either
  // direction leaves an empty bitmap.
  void SetSize(int width, int height);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }

  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int y) { return FBits.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth); }
  const TColor32* ScanLine(int y) const {
    return FBits.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
  }
  TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor32> FBits;
};

}  // namespace velmora
