// PNG reading through the Windows Imaging Component; what the file says about
// transparency is read from its chunks by us.
#include "platform/PngReader.h"

#include <cstring>
#include <stdexcept>

#include "platform/ByteOrder.h"
#include "platform/PictureFile.h"
#include "platform/win32/WicCodec.h"

namespace velmora {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t PngAlphaBit = 4;  // colour types 4 (gray + alpha) and 6 (RGBA)

struct TPngFacts {
  bool HasAlphaChannel = false;
  bool HasTransparencyChunk = false;
};

// Walks the chunks before the pixel data: the colour type in IHDR, a tRNS
// chunk, and every chunk but the pixel data within the file.
TPngFacts ReadPngFacts(const uint8_t* data, size_t size) {
  if (size < 24 || std::memcmp(data, PngSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
    throw std::runtime_error("PNG: Not a PNG file");
  try {
    CheckPictureSize(ReadBe32(data + 16), ReadBe32(data + 20));
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string("PNG: ") + error.what());
  }
  TPngFacts facts;
  if (size > 25) facts.HasAlphaChannel = (data[25] & PngAlphaBit) != 0;
  size_t at = 8;
  while (at <= size && size - at >= 8) {
    const uint32_t length = ReadBe32(data + at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    if (type == "IEND" || type == "IDAT") break;
    if (length > size - at - 8) throw std::runtime_error("PNG: the " + type + " chunk runs past the end of the file");
    if (type == "tRNS") facts.HasTransparencyChunk = true;
    at += 12 + size_t(length);
  }
  return facts;
}

}  // namespace

TPngPicture ReadPng(const uint8_t* data, size_t size) {
  const TPngFacts facts = ReadPngFacts(data, size);
  TWicSession wic("PNG");
  TComRef<IWICBitmapDecoder> decoder = wic.Decoder(data, size, GUID_ContainerFormatPng);
  TComRef<IWICBitmapFrameDecode> frame;
  wic.Check(decoder->GetFrame(0, frame.Put()), "no picture");

  TPngPicture result;
  result.Picture = wic.FramePixels(frame.Get());
  result.HasAlphaChannel = facts.HasAlphaChannel;
  result.HasAlpha = facts.HasAlphaChannel || facts.HasTransparencyChunk;
  // The alpha bytes move out of the pixels, which become opaque.
  const int width = result.Picture.Width();
  const int height = result.Picture.Height();
  result.AlphaData.resize(size_t(width) * size_t(height));
  uint8_t* alpha = result.AlphaData.data();
  for (int y = 0; y < height; ++y) {
    TColor32* row = result.Picture.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      *alpha++ = result.HasAlpha ? uint8_t(row[x] >> 24) : 0xFF;
      row[x] |= 0xFF000000u;
    }
  }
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
