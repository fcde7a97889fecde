#include "platform/Resize.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace velmora {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are read as bytes blue, green, red, alpha");

// One axis of the bilinear mapping: for each target index the two source
// indices and the weights of the first and the second, packed as the 16-bit
// pair (first | second << 16) that _mm_madd_epi16 multiplies with.
struct TBilinearAxis {
  std::vector<int> First, Second;
  std::vector<uint32_t> Weights;
  // Weights sum to 1 << bits.
  TBilinearAxis(int source, int target, int bits)
      : First(size_t(target)), Second(size_t(target)), Weights(size_t(target)) {
    // Centre mapping in 16.16 fixed point: (i + 0.5) * source / target - 0.5.
    const int64_t step = (int64_t(source) << 16) / target;
    int64_t pos = step / 2 - 32768;
    for (int i = 0; i < target; ++i, pos += step) {
      int64_t p = std::clamp<int64_t>(pos, 0, (int64_t(source) - 1) << 16);
      int k = int(p >> 16);
      uint32_t w = uint32_t((p & 0xFFFF) + (1 << (15 - bits))) >> (16 - bits);  // 0 .. 1 << bits
      First[size_t(i)] = k;
      Second[size_t(i)] = std::min(k + 1, source - 1);
      Weights[size_t(i)] = ((1u << bits) - w) | w << 16;
    }
  }
};

// Across: 7-bit weights, so each channel (value * 128, at most 32640) fits a
// signed 16-bit lane. The row holds the four bytes of each target pixel in
// memory order (blue, green, red, alpha).
constexpr int HorzBits = 7;
// Down: 8-bit weights; value * 128 * 256 is rounded back to a byte.
constexpr int VertBits = 8;
constexpr int Shift = HorzBits + VertBits;

void InterpolateAcross(const TColor32* src, const TBilinearAxis& x, int16_t* out, int width) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < width; ++i) {
    __m128i a = _mm_cvtsi32_si128(int(src[x.First[size_t(i)]]));
    __m128i b = _mm_cvtsi32_si128(int(src[x.Second[size_t(i)]]));
    __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);  // a0 b0 a1 b1 ... as 16 bits
    __m128i sums = _mm_madd_epi16(pairs, _mm_set1_epi32(int(x.Weights[size_t(i)])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(sums, sums));
  }
}

// Down: each byte := (top * v + bottom * w + half) >> Shift, alpha forced to 255.
void InterpolateDown(const int16_t* top, const int16_t* bottom, uint32_t weights, TColor32* out, int width) {
  const __m128i vw = _mm_set1_epi32(int(weights));
  const __m128i half = _mm_set1_epi32(1 << (Shift - 1));
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  auto four = [&](const int16_t* a, const int16_t* b) {  // 4 lanes -> 4 32-bit values
    __m128i pairs = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, vw), half), Shift);
  };
  int i = 0;
  for (; i + 4 <= width; i += 4) {
    const int16_t* a = top + 4 * i;
    const int16_t* b = bottom + 4 * i;
    __m128i p01 = _mm_packs_epi32(four(a, b), four(a + 4, b + 4));
    __m128i p23 = _mm_packs_epi32(four(a + 8, b + 8), four(a + 12, b + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(p01, p23), opaque));
  }
  const uint32_t v = weights & 0xFFFF, w = weights >> 16;
  for (; i < width; ++i) {
    uint32_t c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = (uint32_t(top[4 * i + k]) * v + uint32_t(bottom[4 * i + k]) * w + (1u << (Shift - 1))) >> Shift;
    out[i] = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
  }
}

}  // namespace

TBitmap32 ResizeBilinear(const TBitmap32& source, int width, int height) {
  TBitmap32 result;
  if (source.Empty() || width <= 0 || height <= 0) return result;
  result.SetSize(width, height);
  if (width == source.Width() && height == source.Height()) {
    // Every target pixel maps onto its own source pixel with weight 0: the
    // interpolation would give each colour back unchanged, made opaque.
    const TColor32* src = source.Bits();
    TColor32* out = result.Bits();
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) out[i] = src[i] | 0xFF000000u;
    return result;
  }
  const TBilinearAxis xs(source.Width(), width, HorzBits), ys(source.Height(), height, VertBits);
  // Two rows interpolated across, kept while consecutive target rows share
  // their source rows.
  std::vector<int16_t> top(4 * size_t(width)), bottom(4 * size_t(width));
  int topRow = -1, bottomRow = -1;
  for (int y = 0; y < height; ++y) {
    const int r0 = ys.First[size_t(y)], r1 = ys.Second[size_t(y)];
    if (r0 != topRow) {
      if (r0 == bottomRow) {
        std::swap(top, bottom);
        std::swap(topRow, bottomRow);
      } else {
        InterpolateAcross(source.ScanLine(r0), xs, top.data(), width);
        topRow = r0;
      }
    }
    if (r1 != bottomRow) {
      InterpolateAcross(source.ScanLine(r1), xs, bottom.data(), width);
      bottomRow = r1;
    }
    InterpolateDown(top.data(), bottom.data(), ys.Weights[size_t(y)], result.ScanLine(y), width);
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
