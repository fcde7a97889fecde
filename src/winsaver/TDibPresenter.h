#pragma once
// Shows frames in a window's client area through SetDIBitsToDevice: the
// frame's 32-bit rows handed to GDI as a top-down device-independent bitmap,
// no copy of our own. Black wherever the frame does not reach.
#include <windows.h>

#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

class TDibPresenter {
public:
  explicit TDibPresenter(HWND Window) : FWindow(Window) {}

  // The frame unscaled with its top-left corner at (X, Y) of the client area.
  // With Damage (client coordinates), only those rectangles are sent, the
  // rest keeping what the last present showed; the whole client area after
  // RequestWhole, or when a rectangle covers it.
  void Present(const TBitmap32& Frame, int X, int Y, const std::vector<TRect>* Damage = nullptr);
  // WM_PAINT: the whole client area into the paint's device context; no
  // frame (none rendered yet, or the scene closed) paints it black.
  void Paint(HDC Dc, const TBitmap32* Frame, int X, int Y);
  void RequestWhole() { FWholeNext = true; }

private:
  void PaintWhole(HDC Dc, const TBitmap32* Frame, int X, int Y);
  // The part of the frame inside Area (client coordinates), if any.
  static void SendRect(HDC Dc, const TBitmap32& Frame, int X, int Y, const TRect& Area);

  HWND FWindow;
  bool FWholeNext = true;
};

}  // namespace velmora
