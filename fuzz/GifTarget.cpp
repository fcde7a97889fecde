// A GIF as an animated object plays it: decoded, the first frame rendered,
// then the painter stepped by hand through every frame and loop.
#include <algorithm>
#include <exception>
#include <mutex>

#include "FuzzTargets.h"
#include "objects/TGifPainter.h"
#include "platform/TGifImage.h"

namespace velmora::fuzz {

namespace {

// Enough steps to pass every frame of a small animation a few times.
constexpr int MaxSteps = 2000;
constexpr int64_t MaxPaintedPixels = int64_t(1) << 26;
constexpr TColor32 KeyColor = 0x00FFFF00;

}  // namespace

int FuzzGif(const uint8_t* data, size_t size) {
  TGifImage image;
  try {
    image = TGifImage::ReadFromMemory(data, size);
    (void)image.RenderFirstFrame();
  } catch (const std::exception&) {
    return 0;
  }
  if (image.Frames.empty() || image.Width <= 0 || image.Height <= 0) return 0;
  TBitmap32 picture(image.Width, image.Height);
  std::mutex lock;
  TGifPainter painter(image, picture, lock, KeyColor, true, 1000);
  const std::lock_guard<std::mutex> guard(lock);
  uint32_t now = 0xFFFFFF00u;  // across the wrap of the tick count
  painter.PaintFirstFrame(now);
  // Every loop clears the whole picture: bound the work by the picture's size.
  const int64_t steps = std::min<int64_t>(MaxSteps, MaxPaintedPixels / (int64_t(image.Width) * image.Height) + 2);
  for (int64_t step = 0; step < steps && !painter.Finished(); ++step) {
    now += painter.FrameTime(painter.CurrentFrame());
    painter.AdvanceTo(now);
  }
  return 0;
}

}  // namespace velmora::fuzz
