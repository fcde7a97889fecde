#pragma once
// Whether the pointer's cursor on a test's X server shows any pixel, read
// through XFixes (link X11 and Xfixes).
#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "TXSession.h"

namespace saversession {

// Whether the pointer's cursor on the display shows no pixel at all.
inline bool CursorInvisible(const testsupport::TXSession& x) {
  using namespace std::chrono_literals;
  // A busy server may refuse a connection for a moment: try again a while.
  Display* display = nullptr;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!(display = XOpenDisplay(x.Display().c_str())) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  if (!display) return false;
  bool invisible = false;
  if (XFixesCursorImage* cursor = XFixesGetCursorImage(display)) {
    invisible = true;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
      if (cursor->pixels[i] >> 24) invisible = false;
    XFree(cursor);
  }
  XCloseDisplay(display);
  return invisible;
}

inline bool CursorInvisibleWithin(const testsupport::TXSession& x, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!CursorInvisible(x)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace saversession
