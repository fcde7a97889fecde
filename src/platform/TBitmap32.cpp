#include "platform/TBitmap32.h"

namespace velmora {

void TBitmap32::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    FWidth = FHeight = 0;
    FBits.clear();
    return;
  }
  FWidth = width;
  FHeight = height;
  FBits.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

}  // namespace velmora
