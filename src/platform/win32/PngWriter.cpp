// PNG writing with zlib: 8-bit RGB or RGBA, the SUB filter on every row and
// zlib's fastest level, as frames are written one after another.
#include "platform/PngWriter.h"

#include <zlib.h>

#include <bit>
#include <stdexcept>

#include "os/TAtomicFile.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little,
              "pixels are read as B, G, R, A bytes, the memory order of $AARRGGBB words on little-endian machines");

namespace {

constexpr uint8_t PngFileSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t PngColorRgb = 2;
constexpr uint8_t PngColorRgba = 6;
constexpr uint8_t PngFilterSub = 1;

// Appends the most significant byte first, as PNG stores its integers: 1920 (0x780) becomes 00 00
// 07 80.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length counts the body alone, while the checksum covers the type and the body, hence start
// is taken after the length is written. An empty body, as for IEND, gives length 0 and a checksum
// over the four type letters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  PutBe32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, uint32_t(::crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Builds the whole file in memory: filtered rows, one zlib stream over all of them, then the
// chunks. The callers reject an empty bitmap first.
std::vector<uint8_t> Encode(const TBitmap32& bitmap, TPngAlpha alpha) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const int channels = alpha == TPngAlpha::Keep ? 4 : 3;
  // The filtered rows: a filter byte, then each sample minus the one a pixel to its left.
  const size_t rowBytes = 1 + size_t(width) * size_t(channels);
  std::vector<uint8_t> raw(rowBytes * size_t(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* out = raw.data() + rowBytes * size_t(y);
    *out++ = PngFilterSub;
    const TColor32* row = bitmap.ScanLine(y);
    // Starts at zero again for each row, so a row's first pixel is stored unchanged and no row
    // depends on the one above.
    uint8_t left[4] = {0, 0, 0, 0};
    for (int x = 0; x < width; ++x) {
      const TColor32 c = row[x];
      // Reorders the $AARRGGBB word into PNG's R, G, B, A; with three channels the loop below
      // stops before alpha, which is how it is dropped.
      const uint8_t sample[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
      for (int k = 0; k < channels; ++k) {
        *out++ = uint8_t(sample[k] - left[k]);
        // Remembers the original sample, not the difference. The subtraction wraps modulo 256, so
        // 10 after 250 is stored as 16, and a reader gets 250 + 16 = 10 back.
        left[k] = sample[k];
      }
    }
  }
  // packedSize goes into compress2 as the buffer's capacity, the worst case for this input, and
  // comes out as the length used, to which the buffer is then cut.
  uLongf packedSize = ::compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (::compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 1) != Z_OK)
    throw std::runtime_error("out of memory");
  packed.resize(packedSize);

  std::vector<uint8_t> header;
  PutBe32(header, uint32_t(width));
  PutBe32(header, uint32_t(height));
  header.push_back(8);
  header.push_back(alpha == TPngAlpha::Keep ? PngColorRgba : PngColorRgb);
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // not interlaced

  std::vector<uint8_t> file(PngFileSignature, PngFileSignature + 8);
  PutChunk(file, "IHDR", header);
  // All the compressed data goes into a single IDAT chunk, between the header and the end chunk as
  // PNG requires.
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return file;
}

}  // namespace

void WritePng(const TBitmap32& bitmap, const std::string& path, TPngAlpha alpha) {
  if (bitmap.Empty()) throw std::runtime_error("cannot write PNG \"" + path + "\": the bitmap is empty");
  std::vector<uint8_t> bytes;
  try {
    bytes = Encode(bitmap, alpha);
  } catch (const std::runtime_error& error) {
    // Encode knows no path, so its reason gets one here. Errors from the file object below lie
    // outside this try and pass through unchanged.
    throw std::runtime_error("cannot write PNG \"" + path + "\": " + error.what());
  }
  // Created only once encoding has succeeded, so a failed encode does not touch the path.
  TAtomicFile file(path, TFileAccess::faShared);
  file.Write(bytes);
  file.Commit();
}

std::vector<uint8_t> PngBytes(const TBitmap32& bitmap, TPngAlpha alpha) {
  if (bitmap.Empty()) throw std::runtime_error("cannot encode PNG: the bitmap is empty");
  try {
    return Encode(bitmap, alpha);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + error.what());
  }
}

}  // namespace velmora
