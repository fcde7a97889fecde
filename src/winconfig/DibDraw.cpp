/*
 * Hands the picture's own pixels to GDI as a 32-bit DIB and copies them unscaled, without an
 * intermediate bitmap.
 */
#include "winconfig/DibDraw.h"

namespace velmora {

void DrawBitmapAt(HDC DC, const TBitmap32& Picture, int X, int Y) {
  if (Picture.Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = Picture.Width();
  // With a positive height GDI would take the first row as the bottom one and draw upside down.
  info.bmiHeader.biHeight = -Picture.Height();  // top-down rows, as the bitmap keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetDIBitsToDevice(DC, X, Y, static_cast<DWORD>(Picture.Width()), static_cast<DWORD>(Picture.Height()), 0, 0, 0,
                      static_cast<UINT>(Picture.Height()), Picture.Bits(), &info, DIB_RGB_COLORS);
}

}  // namespace velmora
