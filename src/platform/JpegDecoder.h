#pragma once
// JPEG decoding on libjpeg: a whole JPEG file in memory to full-size pixels.
#include <cstddef>
#include <cstdint>

#include "platform/TBitmap32.h"

namespace velmora {

// Decodes the JPEG file held in data[0..size) into $AARRGGBB pixels with alpha
// 255. Colour, grayscale, CMYK and YCCK pictures are accepted. Throws
// std::runtime_error with libjpeg's own message on corrupt or truncated data,
// and refuses pictures over 16384 pixels on a side or 64 megapixels before any
// pixel memory is allocated.
TBitmap32 DecodeJpeg(const uint8_t* data, size_t size);

}  // namespace velmora
