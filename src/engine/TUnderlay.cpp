/*
 * Keeps an undo log in two vectors that grow and empty together: Save, called through the bitmap's
 * hook, appends a rectangle and its pixels, and Restore walks back from the end, finding each
 * block by rectangle size alone.
 */
#include "engine/TUnderlay.h"

#include <algorithm>

namespace velmora {

TUnderlay::~TUnderlay() { Detach(); }

void TUnderlay::Attach(TBitmap32& bitmap) {
  Detach();
  FBitmap = &bitmap;
  FBitmap->SetDamageHook(TDamageHook{&TUnderlay::Save, this});
}

void TUnderlay::Detach() {
  // The hook holds a raw pointer to this object, so it must go first.
  if (FBitmap != nullptr) FBitmap->SetDamageHook(TDamageHook{});
  FBitmap = nullptr;
  Clear();
}

// The rectangle comes clipped to the bitmap.
void TUnderlay::Save(void* self, const TRect& rect) {
  auto* underlay = static_cast<TUnderlay*>(self);
  const TBitmap32& bitmap = *underlay->FBitmap;
  underlay->FRects.push_back(rect);
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const TColor32* row = bitmap.ScanLine(y);
    underlay->FPixels.insert(underlay->FPixels.end(), row + rect.Left, row + rect.Right);
  }
}

void TUnderlay::Restore() {
  if (FBitmap != nullptr) {
    // Saves of 2 x 3, then 4 x 1 pixels move end from 10 to 6, then 0; where they overlap, the
    // older pixels land last.
    size_t end = FPixels.size();
    for (auto rect = FRects.rbegin(); rect != FRects.rend(); ++rect) {
      const size_t width = static_cast<size_t>(rect->Width());
      end -= width * static_cast<size_t>(rect->Height());
      const TColor32* from = FPixels.data() + end;
      for (int y = rect->Top; y < rect->Bottom; ++y, from += width) {
        std::copy(from, from + width, FBitmap->ScanLine(y) + rect->Left);
      }
    }
  }
  Clear();
}

void TUnderlay::Clear() {
  // Both keep their capacity for the next frame.
  FRects.clear();
  FPixels.clear();
}

}  // namespace velmora
