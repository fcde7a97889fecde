#pragma once
// The picture loader: picks the reader by the file's extension (case ignored)
// and gives the picture at its natural size with every alpha byte 255.
//   .jpg .jpeg  JPEG (libjpeg)         .png        PNG (libpng)
//   .gif        GIF, first image composed on the logical screen (giflib)
//   .bmp        BMP (BmpIconReader)    .ico .cur   icon or cursor (BmpIconReader)
// The extension decides: a file whose content is of another format fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/TBitmap32.h"

namespace velmora {

enum class TPictureFormat { Unknown, Jpeg, Png, Gif, Bmp, Icon };

// The reader for a path's extension; Unknown for any other extension.
TPictureFormat PictureFormatOf(const std::string& path);

// Decodes a picture held in memory. Throws std::runtime_error with the
// decoder's reason (an Unknown format included); pictures above the limits of
// PictureLimits.h are refused before their pixels are allocated.
TBitmap32 DecodePicture(TPictureFormat format, const uint8_t* data, size_t size);

// Loads a picture file. Throws std::runtime_error naming the file and the
// reason ("cannot read picture "PATH": REASON") for a missing, unreadable,
// unknown, truncated, corrupt or oversized picture; never crashes on bad input.
TBitmap32 LoadPictureFile(const std::string& path);

}  // namespace velmora
