#include "winsaver/TDibPresenter.h"

#include <algorithm>

namespace velmora {

namespace {

TRect ClientRect(HWND Window) {
  RECT r{};
  ::GetClientRect(Window, &r);
  return {0, 0, r.right - r.left, r.bottom - r.top};
}

void FillBlack(HDC Dc, int Left, int Top, int Right, int Bottom) {
  if (Right <= Left || Bottom <= Top) return;
  const RECT r{Left, Top, Right, Bottom};
  ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

}  // namespace

void TDibPresenter::Present(const TBitmap32& Frame, int X, int Y, const std::vector<TRect>* Damage) {
  HDC dc = ::GetDC(FWindow);
  if (!dc) return;
  const TRect client = ClientRect(FWindow);
  bool whole = FWholeNext || !Damage;
  if (Damage && !whole)
    whole = std::any_of(Damage->begin(), Damage->end(), [&](const TRect& r) {
      return r.Left <= 0 && r.Top <= 0 && r.Right >= client.Right && r.Bottom >= client.Bottom;
    });
  if (whole) {
    PaintWhole(dc, &Frame, X, Y);
  } else {
    // Outside the frame the client area is black since the last whole
    // present (a change of size or layout damages the whole).
    for (const TRect& r : *Damage) SendRect(dc, Frame, X, Y, r);
  }
  ::GdiFlush();
  ::ReleaseDC(FWindow, dc);
  FWholeNext = false;
}

void TDibPresenter::Paint(HDC Dc, const TBitmap32* Frame, int X, int Y) { PaintWhole(Dc, Frame, X, Y); }

void TDibPresenter::PaintWhole(HDC Dc, const TBitmap32* Frame, int X, int Y) {
  const TRect client = ClientRect(FWindow);
  if (!Frame || Frame->Empty()) {
    FillBlack(Dc, 0, 0, client.Right, client.Bottom);
    return;
  }
  const int right = X + Frame->Width(), bottom = Y + Frame->Height();
  FillBlack(Dc, 0, 0, client.Right, std::min(Y, client.Bottom));
  FillBlack(Dc, 0, std::max(bottom, 0), client.Right, client.Bottom);
  FillBlack(Dc, 0, std::max(Y, 0), std::min(X, client.Right), std::min(bottom, client.Bottom));
  FillBlack(Dc, std::max(right, 0), std::max(Y, 0), client.Right, std::min(bottom, client.Bottom));
  SendRect(Dc, *Frame, X, Y, client);
}

void TDibPresenter::SendRect(HDC Dc, const TBitmap32& Frame, int X, int Y, const TRect& Area) {
  // The area in the frame's own coordinates, clipped to the frame.
  const int left = std::max(Area.Left - X, 0), top = std::max(Area.Top - Y, 0);
  const int right = std::min(Area.Right - X, Frame.Width()), bottom = std::min(Area.Bottom - Y, Frame.Height());
  if (right <= left || bottom <= top) return;
  const int rows = bottom - top;
  // A bitmap exactly the rows sent, starting at the first of them: GDI then
  // reads no row outside them, whichever way up it counts.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = Frame.Width();
  info.bmiHeader.biHeight = -rows;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetDIBitsToDevice(Dc, X + left, Y + top, DWORD(right - left), DWORD(rows), left, 0, 0, UINT(rows),
                      Frame.ScanLine(top), &info, DIB_RGB_COLORS);
}

}  // namespace velmora
