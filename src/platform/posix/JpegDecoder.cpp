#include "platform/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/PictureLimits.h"

namespace velmora {

namespace {

// libjpeg reports errors through error_exit, which must not return. We jump
// back to the decode function and turn the message into an exception there,
// outside of libjpeg's C frames.
struct TJpegErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings that mean the data is damaged (a truncated file, a bad code) are
// errors for us: a half-grey picture is not what the file meant. Harmless
// warnings (extra bytes between markers, unknown versions) are ignored.
bool IsDataWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_HIT_MARKER:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel < 0 && IsDataWarning(cinfo->err->msg_code)) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

// Destroys the decompressor on every way out of DecodeJpeg.
struct TDecompressGuard {
  jpeg_decompress_struct* Info;
  ~TDecompressGuard() { jpeg_destroy_decompress(Info); }
};

// CMYK rows as Adobe writes them are inverted (0 is full ink); others are not.
void CmykRowToColor32(const JSAMPLE* cmyk, TColor32* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now each value is the amount of light left: channel = value * k / 255.
    out[x] = Color32(uint8_t((c * k + 127) / 255), uint8_t((m * k + 127) / 255), uint8_t((y * k + 127) / 255));
  }
}

// Runs the libjpeg calls. Holds no object with a destructor, so the longjmp of
// ErrorExit skips nothing. Returns false when libjpeg raised an error; the
// message is then in err.Message. A picture over the size limit returns true
// with *tooLarge set and nothing allocated.
bool RunDecoder(jpeg_decompress_struct& info, TJpegErrorManager& err, const uint8_t* data, size_t size,
                TBitmap32& bitmap, bool& tooLarge) {
  if (setjmp(err.Jump)) return false;

  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  info.scale_num = 1;
  info.scale_denom = 1;
  jpeg_calc_output_dimensions(&info);
  if (!PictureSizeAllowed(info.output_width, info.output_height)) {
    tooLarge = true;
    return true;
  }

  bitmap.SetSize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  jpeg_start_decompress(&info);

  JSAMPARRAY cmykRows = nullptr;
  if (cmyk) cmykRows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   info.output_width * 4, 1);
  while (info.output_scanline < info.output_height) {
    TColor32* row = bitmap.ScanLine(static_cast<int>(info.output_scanline));
    if (cmyk) {
      if (jpeg_read_scanlines(&info, cmykRows, 1) != 1) break;
      CmykRowToColor32(cmykRows[0], row, info.output_width, info.saw_Adobe_marker);
    } else {
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
      if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

TBitmap32 DecodeJpeg(const uint8_t* data, size_t size) {
  if (size == 0 || data == nullptr) throw std::runtime_error("Empty input file");

  jpeg_decompress_struct info{};
  TJpegErrorManager err{};
  info.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = ErrorExit;
  err.Pub.emit_message = EmitMessage;
  err.Pub.output_message = OutputMessage;
  jpeg_create_decompress(&info);
  TDecompressGuard guard{&info};

  TBitmap32 bitmap;
  bool tooLarge = false;
  if (!RunDecoder(info, err, data, size, bitmap, tooLarge)) throw std::runtime_error(err.Message);
  if (tooLarge)
    throw std::runtime_error("JPEG picture of " + std::to_string(info.output_width) + " x " +
                             std::to_string(info.output_height) + " pixels is too large");
  return bitmap;
}

}  // namespace velmora
