#pragma once
// PNG reading on libpng: the colour as opaque 32-bit pixels, and the alpha
// separately, as the still picture objects use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

struct TPngPicture {
  // The colour at natural size; every alpha byte is 255. Palettes, gray, 1 to
  // 16 bits per sample and interlacing are all expanded to 8-bit RGB (16-bit
  // samples are scaled with rounding); no gamma correction is applied.
  TBitmap32 Picture;
  // Width x Height alpha bytes, rows from the top. Always filled: 255
  // everywhere when the file has no transparency.
  std::vector<uint8_t> AlphaData;
  // The file has an alpha channel (gray + alpha or RGBA colour types).
  bool HasAlphaChannel = false;
  // The file has any transparency: an alpha channel or a tRNS chunk (a
  // palette with alpha entries, or one transparent gray or RGB value).
  bool HasAlpha = false;
};

// Decodes a PNG held in memory. Throws std::runtime_error with libpng's reason
// for a truncated or corrupt file, and refuses pictures above the limits of
// PictureFile.h before their pixels are allocated.
TPngPicture ReadPng(const uint8_t* data, size_t size);

// Reads a PNG file; errors name the file (PictureFileError).
TPngPicture ReadPngFile(const std::string& path);

}  // namespace velmora
