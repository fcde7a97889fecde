#pragma once
// PNG writing on libpng, for rendered frames and test output.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

enum class TPngAlpha {
  Drop,  // 8-bit RGB: what the screen shows (frames are opaque)
  Keep,  // 8-bit RGBA: the alpha bytes too
};

// Writes the bitmap as an 8-bit RGB PNG (or RGBA with TPngAlpha::Keep). The file
// is written under a temporary name in the same folder and then renamed over
// path, so no half-written file is ever left. Throws std::runtime_error naming
// the file: an empty bitmap, a folder that cannot be written, a full disk.
void WritePng(const TBitmap32& bitmap, const std::string& path, TPngAlpha alpha = TPngAlpha::Drop);

// The same PNG as bytes in memory. Throws std::runtime_error for an empty bitmap.
std::vector<uint8_t> PngBytes(const TBitmap32& bitmap, TPngAlpha alpha = TPngAlpha::Drop);

}  // namespace velmora
