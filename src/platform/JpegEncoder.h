#pragma once
// JPEG encoding on libjpeg: 32-bit pixels to a whole baseline JPEG file in memory.
#include <cstdint>
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

// Encodes the colour of the bitmap's pixels (alpha ignored) as a JFIF JPEG of
// the given quality (1..100) with 4:2:0 chroma sampling. Throws
// std::runtime_error for an empty bitmap or with libjpeg's own message.
std::vector<uint8_t> EncodeJpeg(const TBitmap32& bitmap, int quality);

}  // namespace velmora
