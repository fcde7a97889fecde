#include "objects/TAnimImgObject.h"

#include <algorithm>
#include <array>

#include "objects/ObjectFolders.h"

namespace velmora {

namespace {

// The classic Windows default system colours (0x00BBGGRR), by index; a
// negative colour names entry (colour and 0xFF). Unknown entries are black.
constexpr std::array<uint32_t, 31> SystemColors = {
    0xC8D0D4,  // scroll bar
    0xA56E3A,  // desktop
    0x6A240A,  // active caption
    0x808080,  // inactive caption
    0xC8D0D4,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC8D0D4,  // active border
    0xC8D0D4,  // inactive border
    0x808080,  // application workspace
    0x6A240A,  // highlight
    0xFFFFFF,  // highlight text
    0xC8D0D4,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC8D0D4,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x404040,  // 3D dark shadow
    0xC8D0D4,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0xB5B5B5,  // alternate button face
    0x800000,  // hot tracking
    0xF0CAA6,  // gradient active caption
    0xC0C0C0,  // gradient inactive caption
    0x6A240A,  // menu highlight
    0xC8D0D4,  // menu bar
};

}  // namespace

TColor32 TAnimImgObject::TransparentColorToColor32(int32_t color) {
  uint32_t winColor = static_cast<uint32_t>(color);
  if (color < 0) {
    const uint32_t index = winColor & 0xFF;
    winColor = index < SystemColors.size() ? SystemColors[index] : 0;
  }
  return WinColorToColor32(winColor & 0xFFFFFF);
}

TColor32 TAnimImgObject::BlendPixel(TColor32 F, TColor32 B, TColor32 M) {
  const uint32_t m = M & 0xFF;
  const uint32_t n = 255 - m;
  const uint32_t r = (RedOf(F) * m + RedOf(B) * n) / 255;
  const uint32_t g = (GreenOf(F) * m + GreenOf(B) * n) / 255;
  const uint32_t b = (BlueOf(F) * m + BlueOf(B) * n) / 255;
  return (m << 24) | (r << 16) | (g << 8) | b;
}

bool TAnimImgObject::ResolveFileNameSilently() {
  ResolvePictureFileName(FileName, ImagesFolder());
  return PictureFileExists(FileName);
}

std::string TAnimImgObject::StoredFileName() const {
  return FileFolder(FileName) == ImagesFolder() ? BareFileName(FileName) : FileName;
}

void TAnimImgObject::Draw(TBitmap32& target) {
  // Interim nearest-pixel stretch through the object's combine, until the
  // drawing layer's stretched draw takes over.
  if (!Displayed || Picture.Empty() || PicWidth <= 0 || PicHeight <= 0) return;
  const TDrawRect r = DrawRect();
  const int64_t w = int64_t(r.Right) - r.Left;
  const int64_t h = int64_t(r.Bottom) - r.Top;
  if (w <= 0 || h <= 0) return;
  const TBitmap32* source = &Picture;
  if (Mirrored) {
    MirrorPicture = Picture;
    for (int y = 0; y < MirrorPicture.Height(); ++y) {
      TColor32* row = MirrorPicture.ScanLine(y);
      std::reverse(row, row + MirrorPicture.Width());
    }
    source = &MirrorPicture;
  }
  const int32_t x0 = std::max<int32_t>(r.Left, 0), x1 = std::min<int32_t>(r.Right, target.Width());
  const int32_t y0 = std::max<int32_t>(r.Top, 0), y1 = std::min<int32_t>(r.Bottom, target.Height());
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t sy = static_cast<int32_t>((int64_t(y) - r.Top) * PicHeight / h);
    const TColor32* src = source->ScanLine(sy);
    TColor32* dst = target.ScanLine(y);
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t sx = static_cast<int32_t>((int64_t(x) - r.Left) * PicWidth / w);
      PixelCombine(src[sx], dst[x], MasterAlpha());
    }
  }
}

}  // namespace velmora
