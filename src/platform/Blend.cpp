#include "platform/Blend.h"

#include <immintrin.h>

#include "platform/CpuFeatures.h"

namespace velmora {

namespace {

// Both vector versions widen the bytes to 16-bit lanes and compute, modulo 2^16,
// x = B * 255 + (F - B) * m, which is F * m + B * (255 - m) (at most 65025, so
// the modular result is the true one), then x div 255 as the high half of
// x * 0x8081 shifted right by 7 (exact for every x up to 65025).

void BlendRGBSpanScalar(const TColor32* F, TColor32* B, const TColor32* M, int count, bool skipKey, TColor32 key) {
  for (int i = 0; i < count; ++i) {
    if (skipKey && F[i] == key) continue;
    B[i] = BlendRGB(F[i], B[i], M[i] & 0xFF, M[i] & 0xFF);
  }
}

void BlendRGBSpanSse2(const TColor32* F, TColor32* B, const TColor32* M, int count, bool skipKey, TColor32 key) {
  int i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i reciprocal = _mm_set1_epi16(short(0x8081));
  const __m128i keys = _mm_set1_epi32(int(key));
  const __m128i useKey = skipKey ? _mm_set1_epi32(-1) : zero;
  auto blendHalf = [&](__m128i f16, __m128i b16, __m128i m) {
    __m128i x = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(b16, 8), b16), _mm_mullo_epi16(_mm_sub_epi16(f16, b16), m));
    return _mm_srli_epi16(_mm_mulhi_epu16(x, reciprocal), 7);
  };
  for (; i + 4 <= count; i += 4) {
    __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(F + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i));
    __m128i m = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(M + i)), lowByte);
    __m128i m16 = _mm_or_si128(m, _mm_slli_epi32(m, 16));  // m in both halves of each pixel
    __m128i lo = blendHalf(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi32(m16, m16));
    __m128i hi = blendHalf(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi32(m16, m16));
    __m128i result = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), colourBytes), _mm_slli_epi32(m, 24));
    __m128i keep = _mm_and_si128(_mm_cmpeq_epi32(f, keys), useKey);
    result = _mm_or_si128(_mm_and_si128(keep, b), _mm_andnot_si128(keep, result));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(B + i), result);
  }
  BlendRGBSpanScalar(F + i, B + i, M + i, count - i, skipKey, key);
}

// m of each pixel (its M's low byte) spread over the four 16-bit lanes of the
// pixel's channels, for pixels 0, 1 (and 4, 5 in the upper half) or 2, 3 (6, 7).
template <bool SkipKey>
__attribute__((target("avx2"))) void BlendRGBSpanAvx2(const TColor32* F, TColor32* B, const TColor32* M, int count,
                                                      TColor32 key) {
  int i = 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i reciprocal = _mm256_set1_epi16(short(0x8081));
  const __m256i keys = _mm256_set1_epi32(int(key));
  const char z = char(0x80);  // pshufb: a zero byte
  const __m256i spreadLo = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 4, z, 4, z, 4, z, 4, z,  //
                                            0, z, 0, z, 0, z, 0, z, 4, z, 4, z, 4, z, 4, z);
  const __m256i spreadHi = _mm256_setr_epi8(8, z, 8, z, 8, z, 8, z, 12, z, 12, z, 12, z, 12, z,  //
                                            8, z, 8, z, 8, z, 8, z, 12, z, 12, z, 12, z, 12, z);
  auto blendHalf = [&](__m256i f16, __m256i b16, __m256i m) __attribute__((target("avx2"))) {
    __m256i x = _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(b16, 8), b16),
                                 _mm256_mullo_epi16(_mm256_sub_epi16(f16, b16), m));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, reciprocal), 7);
  };
  // Unpacking works within each 128-bit half, and so does packing back: the
  // pixel order comes out as it went in.
  for (; i + 8 <= count; i += 8) {
    __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i));
    __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(M + i));
    __m256i lo = blendHalf(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(b, zero), _mm256_shuffle_epi8(m, spreadLo));
    __m256i hi = blendHalf(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(b, zero), _mm256_shuffle_epi8(m, spreadHi));
    __m256i result =
        _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), colourBytes), _mm256_slli_epi32(m, 24));
    if constexpr (SkipKey) result = _mm256_blendv_epi8(result, b, _mm256_cmpeq_epi32(f, keys));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(B + i), result);
  }
  BlendRGBSpanSse2(F + i, B + i, M + i, count - i, SkipKey, key);
}

}  // namespace

void BlendRGBSpan(const TColor32* F, TColor32* B, const TColor32* M, int count, bool skipKey, TColor32 key) {
  switch (VectorLevel()) {
    case TVectorLevel::Avx512:
    case TVectorLevel::Avx2:
      if (skipKey)
        BlendRGBSpanAvx2<true>(F, B, M, count, key);
      else
        BlendRGBSpanAvx2<false>(F, B, M, count, key);
      break;
    case TVectorLevel::Sse2: BlendRGBSpanSse2(F, B, M, count, skipKey, key); break;
    case TVectorLevel::Scalar: BlendRGBSpanScalar(F, B, M, count, skipKey, key); break;
  }
}

}  // namespace velmora
