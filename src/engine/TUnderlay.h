#pragma once
// The pixels under whatever is drawn over the waves. The engine composes each
// frame on the wave bitmap itself: every rectangle a drawing function is
// about to change is saved first (through the bitmap's damage hook), and
// Restore puts them back, last first, before the next wave pass, which needs
// the wave pixels of the frame before. This saves copying the whole picture
// into a second bitmap on every frame.
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

class TUnderlay {
public:
  TUnderlay() = default;
  ~TUnderlay();
  TUnderlay(const TUnderlay&) = delete;
  TUnderlay& operator=(const TUnderlay&) = delete;

  // Starts saving what is drawn on bitmap (which must outlive the underlay or
  // the next Attach or Detach), forgetting anything saved before.
  void Attach(TBitmap32& bitmap);
  // Stops saving; forgets what was saved.
  void Detach();
  // Puts every saved rectangle back, the last saved first, and forgets them.
  void Restore();
  // Forgets what was saved, leaving the pixels as they are.
  void Clear();
  // What is saved, in the order it was drawn (for tests and measurement).
  const std::vector<TRect>& Rects() const { return FRects; }
  size_t SavedPixels() const { return FPixels.size(); }

private:
  static void Save(void* self, const TRect& rect);

  TBitmap32* FBitmap = nullptr;
  std::vector<TRect> FRects;
  std::vector<TColor32> FPixels;  // the rectangles' pixels, row by row, one after another
};

}  // namespace velmora
