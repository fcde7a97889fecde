#pragma once
// The blend arithmetic of the drawing layer, exact to the integer:
// a colour byte F laid over B with the alpha byte m becomes
// (F * m + B * (255 - m)) div 255.
#include <cstdint>

#include "platform/TBitmap32.h"

namespace velmora {

// x div 255 for 0 <= x <= 65790 (every F * m + B * (255 - m) is at most 65025).
constexpr uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// (f * m + b * (255 - m)) div 255 for bytes f, b and alpha m (0..255).
constexpr uint32_t BlendByte(uint32_t f, uint32_t b, uint32_t m) { return Div255(f * m + b * (255 - m)); }

// The red, green and blue bytes of F blended over those of B by m, with the
// given alpha byte.
constexpr TColor32 BlendRGB(TColor32 F, TColor32 B, uint32_t m, uint32_t alpha) {
  return (alpha << 24) | (BlendByte((F >> 16) & 0xFF, (B >> 16) & 0xFF, m) << 16) |
         (BlendByte((F >> 8) & 0xFF, (B >> 8) & 0xFF, m) << 8) | BlendByte(F & 0xFF, B & 0xFF, m);
}

// The blend of the drawing primitives: the colour's own alpha byte blends its
// colour bytes over B; the result is opaque (alpha 255).
constexpr TColor32 BlendOver(TColor32 color, TColor32 B) { return BlendRGB(color, B, color >> 24, 255); }

// The usual custom combine of a picture over a frame, for a whole run: for each i,
// unless skipKey and F[i] == key, B[i] := the colour bytes of F[i] blended over
// B[i] by m = the low byte of M[i], with alpha byte m. Vectorised; exactly the
// same result as the per-pixel formula.
void BlendRGBSpan(const TColor32* F, TColor32* B, const TColor32* M, int count, bool skipKey, TColor32 key);

}  // namespace velmora
