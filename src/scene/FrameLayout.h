#pragma once
// Where the saver puts a frame: pure arithmetic and drawing shared by the saver
// window and velmora-tool, so that the tool computes the very pixels shown.
#include "platform/TBitmap32.h"

namespace velmora {

struct TFrameOffset {
  int X = 0;
  int Y = 0;
};

// Full screen: a frame stretched without keeping its proportions starts at
// (0, 0); otherwise it is centred (div truncating toward zero, so a frame
// larger than the screen gets negative offsets and shows its middle).
TFrameOffset FullScreenOffset(int ScreenWidth, int ScreenHeight, int FrameWidth, int FrameHeight, bool Stretch,
                              bool Proportional);

struct TFrameSize {
  int Width = 0;
  int Height = 0;
};

// The largest size of the proportions of Width x Height within the area (at
// least 1 x 1); a size that fits already is kept.
TFrameSize FitWithin(int Width, int Height, int AreaWidth, int AreaHeight);

// A rectangle on the screen: its top-left corner and size.
struct TScreenRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The thickness of a window's frame (title bar, borders) on each side.
struct TWindowFrame {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// Windowed: a window whose client area is Client and whose frame is Frame,
// kept inside the work area. When the frame reaches out of it, the client
// area gets the largest size of its proportions that fits with the frame
// (its own size when that fits) and is centred in the work area; otherwise
// it stays as it is.
TScreenRect FitToWorkArea(const TScreenRect& Client, const TWindowFrame& Frame, const TScreenRect& WorkArea);

// Windowed: the whole frame stretched onto the whole window bitmap with the
// frame's own stretch filter and draw mode.
void StretchIntoWindow(const TBitmap32& Frame, TBitmap32& WindowBitmap);

// Full screen: black, with the frame copied unscaled at its offset.
void ComposeFullScreen(const TBitmap32& Frame, TBitmap32& Screen, bool Stretch, bool Proportional);

}  // namespace velmora
