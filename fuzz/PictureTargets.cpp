// Still pictures through the picture loader, one target per reader family.
// The PNG target also reads the alpha as still picture objects do.
#include <exception>

#include "FuzzTargets.h"
#include "platform/PictureLoader.h"
#include "platform/PngReader.h"

namespace velmora::fuzz {

namespace {

void Decode(TPictureFormat format, const uint8_t* data, size_t size) {
  try {
    const TBitmap32 picture = DecodePicture(format, data, size);
    if (!picture.Empty()) (void)picture.Pixel(picture.Width() - 1, picture.Height() - 1);
  } catch (const std::exception&) {
  }
}

}  // namespace

int FuzzPng(const uint8_t* data, size_t size) {
  Decode(TPictureFormat::Png, data, size);
  try {
    const TPngPicture png = ReadPng(data, size);
    if (png.AlphaData.size() != size_t(png.Picture.Width()) * size_t(png.Picture.Height())) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}

int FuzzJpeg(const uint8_t* data, size_t size) {
  Decode(TPictureFormat::Jpeg, data, size);
  return 0;
}

// "BM" starts a bitmap; anything else goes to the icon and cursor reader.
int FuzzBmpIcon(const uint8_t* data, size_t size) {
  const bool bitmap = size >= 2 && data[0] == 'B' && data[1] == 'M';
  Decode(bitmap ? TPictureFormat::Bmp : TPictureFormat::Icon, data, size);
  return 0;
}

}  // namespace velmora::fuzz
