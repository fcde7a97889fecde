#pragma once
// Windows bitmaps (.bmp) and icons/cursors (.ico, .cur), decoded from memory.
#include <cstddef>
#include <cstdint>

#include "platform/TBitmap32.h"

namespace velmora {

// A BMP with the 12-byte OS/2 header or a Windows header of 40 bytes or more
// (V4, V5): 1, 2, 4 and 8 bits with a palette, RLE8 and RLE4, 16 bits (5-5-5
// unless bit fields say otherwise), 24 and 32 bits; rows from the bottom or,
// with a negative height, from the top. Every alpha byte of the result is 255.
// Throws std::runtime_error "BMP: REASON"; sizes above the limits of
// PictureFile.h are refused from the header, before anything is allocated.
TBitmap32 ReadBmp(const uint8_t* data, size_t size);

// An icon or cursor file: of its images, the 32 x 32 one with the most bits per
// pixel, else the largest (PNG-compressed images included). Pixels that the
// icon's mask or alpha makes transparent are composed over black; every alpha
// byte of the result is 255. Errors as ReadBmp ("ICO: ..." or "CUR: ...").
TBitmap32 ReadIcon(const uint8_t* data, size_t size);

}  // namespace velmora
