#pragma once
// The largest picture any reader accepts: the check runs on the header's size,
// before any pixel memory is allocated.
#include <cstdint>

namespace velmora {

constexpr int64_t MaxPictureSide = 16384;
constexpr int64_t MaxPicturePixels = int64_t(64) * 1024 * 1024;

constexpr bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
         width * height <= MaxPicturePixels;
}

}  // namespace velmora
