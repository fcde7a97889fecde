#pragma once
// The resizes used when a project is scaled to the screen.
#include "platform/TBitmap32.h"

namespace velmora {

// The picture resized to width x height with bilinear interpolation of the
// colour: destination pixel centres are mapped onto the source
// ((x + 0.5) * W / width - 0.5, clamped at the borders), and the four nearest
// source pixels are weighted in fixed point (8-bit fractions). The alpha byte is
// not carried: every result pixel has alpha 255. An empty source or target size
// gives an empty bitmap. Drawing properties are not copied.
TBitmap32 ResizeBilinear(const TBitmap32& source, int width, int height);

// The bitmap resized to width x height by nearest-neighbour sampling of whole
// 32-bit words, never blending: target column i takes source column
// (2i + 1) * W div (2 * width) (rows alike), so every target word is one of the
// source's words. An empty source or target size gives an empty bitmap.
TBitmap32 ResizeNearest(const TBitmap32& source, int width, int height);

}  // namespace velmora
