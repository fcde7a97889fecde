#include "platform/PngReader.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/ByteOrder.h"
#include "platform/PictureFile.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little,
              "PNG rows are decoded as B, G, R, A bytes, which read as $AARRGGBB words on little-endian machines");

namespace {

// How many text and other ancillary chunks are kept: libpng's upstream
// default, which this build leaves unlimited.
constexpr png_uint_32 MaxPngAncillaryChunks = 1000;

// The input of one decode and the reason of libpng's error, if any.
struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Position;
  char Message[256];
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
  std::snprintf(source->Message, sizeof source->Message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (count > source->Size - source->Position) png_error(png, "unexpected end of file");
  std::memcpy(out, source->Data + source->Position, count);
  source->Position += count;
}

struct TPngReadHandles {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngReadHandles() {
    if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

// The libpng calls of one decode. libpng leaves this frame by longjmp on an
// error (the result is then false and the reason in source.Message), so it
// holds no object with a destructor: the rows and the result live in the caller.
bool DecodePng(png_structp png, png_infop info, TPngSource& source, TPngPicture& result,
               std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, &OnPngRead);
  png_set_user_limits(png, uint32_t(MaxPictureSide), uint32_t(MaxPictureSide));
  png_set_chunk_cache_max(png, MaxPngAncillaryChunks);
  png_read_info(png, info);

  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  CheckPictureSize(width, height);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  result.HasAlphaChannel = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  result.HasAlpha = result.HasAlphaChannel || hasTransparencyChunk;

  // Every colour type to 8-bit B, G, R, A.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTransparencyChunk) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!result.HasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected decoded row size");

  result.Picture.SetSize(int(width), int(height));
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(result.Picture.ScanLine(int(y)));
  png_read_image(png, rows.data());
  return true;
}

// Moves the alpha bytes out of the pixels into AlphaData; the pixels become opaque.
void SplitAlpha(TPngPicture& result) {
  const int width = result.Picture.Width();
  const int height = result.Picture.Height();
  result.AlphaData.resize(size_t(width) * size_t(height));
  uint8_t* alpha = result.AlphaData.data();
  for (int y = 0; y < height; ++y) {
    TColor32* row = result.Picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      *alpha++ = uint8_t(row[x] >> 24);
      row[x] |= 0xFF000000u;
    }
  }
}

// The size in IHDR, always the first chunk, checked before libpng starts;
// libpng's own user limits stay on as well.
void CheckHeaderSize(const uint8_t* data, size_t size) {
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return;  // libpng reports it
  try {
    CheckPictureSize(ReadBe32(data + 16), ReadBe32(data + 20));
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string("PNG: ") + error.what());
  }
}

// Every chunk but the pixel data must lie within the file. libpng allocates
// (and clears) a text or profile chunk's announced length before reading it,
// so a few bytes announcing 1.9 GB would cost that memory before the file is
// found short. The pixel data is streamed: a cut IDAT keeps libpng's handling.
void CheckChunkLengths(const uint8_t* data, size_t size) {
  static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, Signature, 8) != 0) return;  // not a PNG at all: libpng reports it
  size_t at = 8;  // after the signature
  while (at <= size && size - at >= 8) {
    const uint32_t length = ReadBe32(data + at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    if (type == "IEND") return;
    if (type != "IDAT" && length > size - at - 8)
      throw std::runtime_error("PNG: the " + type + " chunk runs past the end of the file");
    at += 12 + size_t(length);
  }
}

}  // namespace

TPngPicture ReadPng(const uint8_t* data, size_t size) {
  CheckHeaderSize(data, size);
  CheckChunkLengths(data, size);
  TPngSource source{data, size, 0, {}};
  TPngReadHandles handles;
  handles.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &OnPngError, &OnPngWarning);
  if (!handles.Png) throw std::runtime_error("PNG: out of memory");
  handles.Info = png_create_info_struct(handles.Png);
  if (!handles.Info) throw std::runtime_error("PNG: out of memory");

  TPngPicture result;
  std::vector<png_bytep> rows;
  bool decoded = false;
  try {
    decoded = DecodePng(handles.Png, handles.Info, source, result, rows);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string("PNG: ") + error.what());
  }
  if (!decoded) throw std::runtime_error(std::string("PNG: ") + source.Message);
  SplitAlpha(result);
  return result;
}

TPngPicture ReadPngFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadPictureFile(path);
  try {
    return ReadPng(bytes.data(), bytes.size());
  } catch (const std::runtime_error& error) {
    throw PictureFileError(path, error.what());
  }
}

}  // namespace velmora
