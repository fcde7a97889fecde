#include "platform/PngWriter.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "os/TAtomicFile.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little,
              "pixels are written as B, G, R, A bytes, the memory order of $AARRGGBB words on little-endian machines");

namespace {

struct TPngSink {
  FILE* File;  // or, when null, Bytes
  char Message[256];
  std::vector<uint8_t>* Bytes = nullptr;
};

[[noreturn]] void OnPngWriteError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<TPngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->Message, sizeof sink->Message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, size_t count) {
  auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
  if (!sink->File) {
    sink->Bytes->insert(sink->Bytes->end(), data, data + count);
    return;
  }
  if (std::fwrite(data, 1, count, sink->File) != count) png_error(png, std::strerror(errno));
}

void OnPngFlush(png_structp) {}

struct TPngWriteHandles {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngWriteHandles() {
    if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
  }
};

// The libpng calls; libpng leaves this frame by longjmp on an error (the result
// is then false), so it holds no object with a destructor.
bool EncodePng(png_structp png, png_infop info, TPngSink& sink, const TBitmap32& bitmap, TPngAlpha alpha,
               std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &sink, &OnPngWrite, &OnPngFlush);
  png_set_IHDR(png, info, uint32_t(bitmap.Width()), uint32_t(bitmap.Height()), 8,
               alpha == TPngAlpha::Keep ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Speed first (frames are written one after another): the fastest zlib level
  // and the SUB filter only, which suits gradients; about 2.5 times faster than
  // the defaults on a 1920 x 1080 frame.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  png_set_bgr(png);
  if (alpha == TPngAlpha::Drop) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

// Writes the PNG into an open file (or, without one, into bytes); returns the
// reason of a failure, empty on success.
std::string WriteTo(FILE* file, const TBitmap32& bitmap, TPngAlpha alpha, std::vector<uint8_t>* bytes = nullptr) {
  TPngSink sink{file, {}, bytes};
  TPngWriteHandles handles;
  handles.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, &OnPngWriteError, &OnPngWriteWarning);
  if (!handles.Png) return "out of memory";
  handles.Info = png_create_info_struct(handles.Png);
  if (!handles.Info) return "out of memory";
  std::vector<png_bytep> rows(size_t(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<TColor32*>(bitmap.ScanLine(y)));
  if (!EncodePng(handles.Png, handles.Info, sink, bitmap, alpha, rows)) return sink.Message;
  return {};
}

}  // namespace

void WritePng(const TBitmap32& bitmap, const std::string& path, TPngAlpha alpha) {
  auto fail = [&](const std::string& reason) {
    return std::runtime_error("cannot write PNG \"" + path + "\": " + reason);
  };
  if (bitmap.Empty()) throw fail("the bitmap is empty");

  // Encoded in memory first, so that the file is written by the one writer
  // that replaces files whole.
  std::vector<uint8_t> bytes;
  const std::string reason = WriteTo(nullptr, bitmap, alpha, &bytes);
  if (!reason.empty()) throw fail(reason);
  TAtomicFile file(path, TFileAccess::faShared);
  file.Write(bytes);
  file.Commit();
}

std::vector<uint8_t> PngBytes(const TBitmap32& bitmap, TPngAlpha alpha) {
  if (bitmap.Empty()) throw std::runtime_error("cannot encode PNG: the bitmap is empty");
  std::vector<uint8_t> bytes;
  const std::string reason = WriteTo(nullptr, bitmap, alpha, &bytes);
  if (!reason.empty()) throw std::runtime_error("cannot encode PNG: " + reason);
  return bytes;
}

}  // namespace velmora
