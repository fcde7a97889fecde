#include "platform/Resize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora {

namespace {

// One axis of the bilinear mapping: for each target index the two source indices
// and the weight (0..256) of the second.
struct TBilinearAxis {
  std::vector<int> First, Second;
  std::vector<uint32_t> Weight;
  TBilinearAxis(int source, int target) : First(size_t(target)), Second(size_t(target)), Weight(size_t(target)) {
    // Centre mapping in 16.16 fixed point: (i + 0.5) * source / target - 0.5.
    const int64_t step = (int64_t(source) << 16) / target;
    int64_t pos = step / 2 - 32768;
    for (int i = 0; i < target; ++i, pos += step) {
      int64_t p = std::clamp<int64_t>(pos, 0, (int64_t(source) - 1) << 16);
      int k = int(p >> 16);
      First[size_t(i)] = k;
      Second[size_t(i)] = std::min(k + 1, source - 1);
      Weight[size_t(i)] = uint32_t((p & 0xFFFF) + 128) >> 8;  // 0..256
    }
  }
};

// A source row interpolated across: 4 channels of each target pixel as value * 256.
void InterpolateRow(const TColor32* src, const TBilinearAxis& x, uint16_t* out, int width) {
  for (int i = 0; i < width; ++i) {
    TColor32 a = src[x.First[size_t(i)]], b = src[x.Second[size_t(i)]];
    uint32_t w = x.Weight[size_t(i)], v = 256 - w;
    out[4 * i + 0] = uint16_t((a & 0xFF) * v + (b & 0xFF) * w);
    out[4 * i + 1] = uint16_t(((a >> 8) & 0xFF) * v + ((b >> 8) & 0xFF) * w);
    out[4 * i + 2] = uint16_t(((a >> 16) & 0xFF) * v + ((b >> 16) & 0xFF) * w);
  }
}

}  // namespace

TBitmap32 ResizeBilinear(const TBitmap32& source, int width, int height) {
  TBitmap32 result;
  if (source.Empty() || width <= 0 || height <= 0) return result;
  result.SetSize(width, height);
  const TBilinearAxis xs(source.Width(), width), ys(source.Height(), height);
  // Two interpolated rows, kept while consecutive target rows share source rows.
  std::vector<uint16_t> top(4 * size_t(width)), bottom(4 * size_t(width));
  int topRow = -1, bottomRow = -1;
  for (int y = 0; y < height; ++y) {
    const int r0 = ys.First[size_t(y)], r1 = ys.Second[size_t(y)];
    if (r0 != topRow) {
      if (r0 == bottomRow) {
        std::swap(top, bottom);
        std::swap(topRow, bottomRow);
      } else {
        InterpolateRow(source.ScanLine(r0), xs, top.data(), width);
        topRow = r0;
      }
    }
    if (r1 != bottomRow) {
      InterpolateRow(source.ScanLine(r1), xs, bottom.data(), width);
      bottomRow = r1;
    }
    const uint32_t w = ys.Weight[size_t(y)], v = 256 - w;
    const uint16_t* a = top.data();
    const uint16_t* b = bottom.data();
    TColor32* out = result.ScanLine(y);
    for (int i = 0; i < width; ++i) {
      uint32_t blue = (a[4 * i] * v + b[4 * i] * w + 32768) >> 16;
      uint32_t green = (a[4 * i + 1] * v + b[4 * i + 1] * w + 32768) >> 16;
      uint32_t red = (a[4 * i + 2] * v + b[4 * i + 2] * w + 32768) >> 16;
      out[i] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  return result;
}

TBitmap32 ResizeNearest(const TBitmap32& source, int width, int height) {
  TBitmap32 result;
  if (source.Empty() || width <= 0 || height <= 0) return result;
  result.SetSize(width, height);
  std::vector<int> columns(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) columns[size_t(i)] = int((2 * int64_t(i) + 1) * source.Width() / (2 * int64_t(width)));
  for (int y = 0; y < height; ++y) {
    const TColor32* src = source.ScanLine(int((2 * int64_t(y) + 1) * source.Height() / (2 * int64_t(height))));
    TColor32* out = result.ScanLine(y);
    for (int i = 0; i < width; ++i) out[i] = src[columns[size_t(i)]];
  }
  return result;
}

}  // namespace velmora
