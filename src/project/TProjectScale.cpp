#include <algorithm>

#include "platform/Numerics.h"
#include "platform/Resize.h"
#include "project/TProject.h"

namespace velmora {

// Scales the background (bilinear) and the mask (nearest, so every pixel keeps
// one of the mask words) to the target, which KeepAspect first shrinks to the
// picture's proportions; the amplitudes follow the width, the jitters the height.
// An empty picture or target has no proportions to scale by and leaves the
// project as it is.
void TProject::ScaleToSize(bool KeepAspect, int32_t Width, int32_t Height) {
  const int32_t w = Background.Width();
  const int32_t h = Background.Height();
  int64_t a = Width;
  int64_t b = Height;
  if (w <= 0 || h <= 0 || a <= 0 || b <= 0) return;
  // A picture relatively wider than the target keeps the target width,
  // any other keeps the target height.
  if (KeepAspect) {
    const long double r = static_cast<long double>(w) / h;
    if (w > (h * a) / b) {
      b = std::max<int64_t>(1, Round(a / r));
    } else {
      a = std::max<int64_t>(1, Round(r * b));
    }
  }
  // The wave records scaled by the same ratios.
  const long double widthRatio = static_cast<long double>(a) / w;
  const long double heightRatio = static_cast<long double>(b) / h;
  for (TWaveParam& wave : WaveParams) {
    wave.Amplitude = static_cast<int32_t>(Round(wave.Amplitude * widthRatio));
    wave.Jitter = static_cast<int32_t>(Round(wave.Jitter * heightRatio));
  }
  // The pictures themselves: smooth for the background, exact for the mask.
  Background = ResizeBilinear(Background, static_cast<int>(a), static_cast<int>(b));
  AreaMask = ResizeNearest(AreaMask, static_cast<int>(a), static_cast<int>(b));
}

}  // namespace velmora
