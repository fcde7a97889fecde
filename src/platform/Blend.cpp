#include "platform/Blend.h"

#include <emmintrin.h>

namespace velmora {

void BlendRGBSpan(const TColor32* F, TColor32* B, const TColor32* M, int count, bool skipKey, TColor32 key) {
  int i = 0;
  // Four pixels at a time: bytes widened to 16-bit lanes, where F * m + B * (255 - m)
  // (at most 65025) and the exact div 255 both fit.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i all255 = _mm_set1_epi16(255);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i keys = _mm_set1_epi32(int(key));
  const __m128i useKey = skipKey ? _mm_set1_epi32(-1) : zero;
  for (; i + 4 <= count; i += 4) {
    __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(F + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i));
    __m128i m = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(M + i)), lowByte);
    __m128i m16 = _mm_or_si128(m, _mm_slli_epi32(m, 16));  // m in both halves of each pixel
    __m128i mLo = _mm_unpacklo_epi32(m16, m16), mHi = _mm_unpackhi_epi32(m16, m16);
    auto blendHalf = [&](__m128i f16, __m128i b16, __m128i m) {
      __m128i x = _mm_add_epi16(_mm_mullo_epi16(f16, m), _mm_mullo_epi16(b16, _mm_sub_epi16(all255, m)));
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    __m128i lo = blendHalf(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero), mLo);
    __m128i hi = blendHalf(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero), mHi);
    __m128i result = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), colourBytes), _mm_slli_epi32(m, 24));
    __m128i keep = _mm_and_si128(_mm_cmpeq_epi32(f, keys), useKey);
    result = _mm_or_si128(_mm_and_si128(keep, b), _mm_andnot_si128(keep, result));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(B + i), result);
  }
  for (; i < count; ++i) {
    if (skipKey && F[i] == key) continue;
    B[i] = BlendRGB(F[i], B[i], M[i] & 0xFF, M[i] & 0xFF);
  }
}

}  // namespace velmora
