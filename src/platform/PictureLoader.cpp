#include "platform/PictureLoader.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/BmpIconReader.h"
#include "platform/JpegDecoder.h"
#include "platform/PictureFile.h"
#include "platform/PngReader.h"
#include "platform/TGifImage.h"

namespace velmora {

TPictureFormat PictureFormatOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TPictureFormat::Unknown;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return TPictureFormat::Jpeg;
  if (extension == "png") return TPictureFormat::Png;
  if (extension == "gif") return TPictureFormat::Gif;
  if (extension == "bmp") return TPictureFormat::Bmp;
  if (extension == "ico" || extension == "cur") return TPictureFormat::Icon;
  return TPictureFormat::Unknown;
}

TBitmap32 DecodePicture(TPictureFormat format, const uint8_t* data, size_t size) {
  switch (format) {
    case TPictureFormat::Jpeg:
      try {
        return DecodeJpeg(data, size);
      } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("JPEG: ") + error.what());
      }
    case TPictureFormat::Png:
      return std::move(ReadPng(data, size).Picture);
    case TPictureFormat::Gif:
      return TGifImage::ReadFromMemory(data, size, {.FirstFrameOnly = true}).RenderFirstFrame();
    case TPictureFormat::Bmp:
      return ReadBmp(data, size);
    case TPictureFormat::Icon:
      return ReadIcon(data, size);
    case TPictureFormat::Unknown:
      break;
  }
  throw std::runtime_error("unknown picture format");
}

TBitmap32 LoadPictureFile(const std::string& path) {
  const TPictureFormat format = PictureFormatOf(path);
  if (format == TPictureFormat::Unknown) throw PictureFileError(path, "unknown picture format");
  const std::vector<uint8_t> bytes = ReadPictureFile(path);
  try {
    return DecodePicture(format, bytes.data(), bytes.size());
  } catch (const std::runtime_error& error) {
    throw PictureFileError(path, error.what());
  }
}

}  // namespace velmora
