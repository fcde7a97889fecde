#pragma once
// What every picture reader shares: the size limits, checked against the sizes
// in a file's header before any pixel memory is allocated; the error that names
// the file a picture came from; reading a picture file into memory.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/PictureLimits.h"

namespace velmora {

// Throws std::runtime_error when a picture of this size must not be decoded:
// a side of 0 or below, or beyond the limits of PictureLimits.h.
inline void CheckPictureSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    throw std::runtime_error("empty picture size " + std::to_string(width) + " x " + std::to_string(height));
  if (!PictureSizeAllowed(width, height))
    throw std::runtime_error("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large (at most " + std::to_string(MaxPictureSide) +
                             " pixels a side and " + std::to_string(MaxPicturePixels) + " pixels)");
}

// The message of every picture file error: the file, then the decoder's reason.
inline std::runtime_error PictureFileError(const std::string& path, const std::string& reason) {
  return std::runtime_error("cannot read picture \"" + path + "\": " + reason);
}

// Picture files above this size are refused unread.
constexpr int64_t MaxPictureFileBytes = int64_t(1) << 30;

// The whole file; throws PictureFileError when it cannot be opened or read.
std::vector<uint8_t> ReadPictureFile(const std::string& path);

}  // namespace velmora
