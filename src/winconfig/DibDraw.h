#pragma once
// Puts a 32-bit picture on a Win32 device context pixel for pixel: the
// bitmap's $AARRGGBB pixels are the bytes of a top-down 32-bit DIB.
#include <windows.h>

#include "platform/TBitmap32.h"

namespace velmora {

// Draws the whole picture with its top left corner at (X, Y).
void DrawBitmapAt(HDC DC, const TBitmap32& Picture, int X, int Y);

}  // namespace velmora
