/*
 * Turns decoded GIF frames, held as colour indices, into 32-bit pixels. RenderFirstFrame fills a
 * bitmap with the background colour and has DrawFrame paint frame 0 over it, using the table that
 * ColorsOf picks. Reading from a file only loads the bytes and passes them to the memory decoder.
 */
#include "platform/TGifImage.h"

#include <algorithm>
#include <stdexcept>

#include "platform/PictureFile.h"

namespace velmora {

TGifImage TGifImage::ReadFromFile(const std::string& path, const TGifReadOptions& options) {
  // Outside the try, so a failure to load passes through unchanged and only decoding errors get
  // the path added here.
  const std::vector<uint8_t> bytes = ReadPictureFile(path);
  try {
    return ReadFromMemory(bytes.data(), bytes.size(), options);
  } catch (const std::runtime_error& error) {
    throw PictureFileError(path, error.what());
  }
}

const std::vector<TColor32>& TGifImage::ColorsOf(const TGifFrame& frame) const {
  return frame.LocalColors.empty() ? GlobalColors : frame.LocalColors;
}

TColor32 TGifImage::BackgroundColor() const {
  if (BackgroundIndex >= 0 && size_t(BackgroundIndex) < GlobalColors.size()) return GlobalColors[BackgroundIndex];
  return Color32(0, 0, 0);
}

int TGifImage::GlobalColorIndex(TColor32 color) const {
  for (size_t i = 0; i < GlobalColors.size(); ++i)
    if ((GlobalColors[i] & 0x00FFFFFFu) == (color & 0x00FFFFFFu)) return int(i);
  return -1;
}

void TGifImage::DrawFrame(size_t index, TBitmap32& target, bool transparent) const {
  // An index past the last frame throws std::out_of_range.
  const TGifFrame& frame = Frames.at(index);
  if (frame.Indices.empty()) return;
  // Every index maps to a colour: entries beyond the table are opaque black.
  TColor32 palette[256];
  const std::vector<TColor32>& colors = ColorsOf(frame);
  // Filling all 256 entries lets the pixel loop look up any byte without a range check.
  for (size_t i = 0; i < 256; ++i) palette[i] = i < colors.size() ? colors[i] : Color32(0, 0, 0);
  const bool skip = transparent && frame.Transparent;

  // The bounds are frame columns and rows, not target ones. With Left -3, Width 10 and a target 5
  // wide, x runs from 3 to 7 and lands on target columns 0 to 4. A frame wholly outside gives x1
  // <= x0 or y1 <= y0, so nothing is painted.
  const int x0 = std::max(0, -frame.Left);
  const int x1 = std::min(frame.Width, target.Width() - frame.Left);
  const int y0 = std::max(0, -frame.Top);
  const int y1 = std::min(frame.Height, target.Height() - frame.Top);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* source = frame.Indices.data() + size_t(y) * size_t(frame.Width);
    TColor32* row = target.ScanLine(frame.Top + y);
    for (int x = x0; x < x1; ++x) {
      const uint8_t i = source[x];
      if (skip && i == frame.TransparentIndex) continue;
      row[frame.Left + x] = palette[i];
    }
  }
}

TBitmap32 TGifImage::RenderFirstFrame() const {
  if (Frames.empty() || Width <= 0 || Height <= 0) throw std::runtime_error("GIF: the file holds no image");
  TBitmap32 picture(Width, Height);
  const TColor32 background = BackgroundColor();
  for (int y = 0; y < picture.Height(); ++y) std::fill_n(picture.ScanLine(y), picture.Width(), background);
  DrawFrame(0, picture, true);
  return picture;
}

}  // namespace velmora
