#pragma once
// Windows bitmaps (.bmp) and icons/cursors (.ico, .cur), decoded by SDL2_image
// from memory. No SDL subsystem is initialised: no window, no audio device.
#include <cstddef>
#include <cstdint>

#include "platform/TBitmap32.h"

namespace velmora {

// A BMP of any depth SDL reads (1, 4, 8 bits with palette and RLE, 16, 24, 32
// bits). Every alpha byte of the result is 255. Throws std::runtime_error with
// the decoder's reason; sizes above the limits of PictureFile.h are refused
// from the header, before SDL allocates anything.
TBitmap32 ReadBmp(const uint8_t* data, size_t size);

// An icon or cursor file: of its images, the 32 x 32 one with the most bits per
// pixel, else the largest (PNG-compressed images included). Pixels that the
// icon's mask or alpha makes transparent are composed over black; every alpha
// byte of the result is 255. Errors as ReadBmp.
TBitmap32 ReadIcon(const uint8_t* data, size_t size);

// SDL keeps a little data per thread (its error text) from the first BMP or
// icon read on. A thread that read any, other than the thread that runs SDL's
// window, calls this last before it ends, or those bytes are lost.
void EndPictureThread();

}  // namespace velmora
