#include "platform/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace velmora {

namespace {

// libjpeg's error_exit must not return: jump back and throw outside its frames.
struct TEncodeErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void EncodeErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TEncodeErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Runs the libjpeg calls; holds nothing with a destructor, so the longjmp
// skips nothing. The output buffer is libjpeg's (malloc), freed by the caller.
bool RunEncoder(jpeg_compress_struct& info, TEncodeErrorManager& err, const TBitmap32& bitmap, int quality,
                unsigned char** buffer, unsigned long* size) {
  if (setjmp(err.Jump)) return false;
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(bitmap.Width());
  info.image_height = static_cast<JDIMENSION>(bitmap.Height());
  // $AARRGGBB words lie in memory as B, G, R, A.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const TColor32* line = bitmap.ScanLine(static_cast<int>(info.next_scanline));
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(line));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const TBitmap32& bitmap, int quality) {
  if (bitmap.Empty()) throw std::runtime_error("cannot encode an empty picture as JPEG");
  jpeg_compress_struct info{};
  TEncodeErrorManager err{};
  info.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = EncodeErrorExit;
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = RunEncoder(info, err, bitmap, quality, &buffer, &size);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out;
  if (ok && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok) throw std::runtime_error(err.Message);
  return out;
}

}  // namespace velmora
