/*
 * Works out where a frame lands on the screen or in a window, and draws it there.
 * ComposeFullScreen takes its position from FullScreenOffset, and FitToWorkArea takes its size
 * from FitWithin. Nothing is kept between calls.
 */
#include "scene/FrameLayout.h"

#include <algorithm>
#include <cstdint>

namespace velmora {

TFrameOffset FullScreenOffset(int ScreenWidth, int ScreenHeight, int FrameWidth, int FrameHeight, bool Stretch,
                              bool Proportional) {
  if (Stretch && !Proportional) return {};
  return {(ScreenWidth - FrameWidth) / 2, (ScreenHeight - FrameHeight) / 2};
}

TFrameSize FitWithin(int Width, int Height, int AreaWidth, int AreaHeight) {
  if (Width <= AreaWidth && Height <= AreaHeight) return {Width, Height};
  // Width / Height against AreaWidth / AreaHeight, in 64 bits.
  if (int64_t(Width) * AreaHeight >= int64_t(Height) * AreaWidth)
    return {std::max(1, AreaWidth), std::max(1, int(int64_t(Height) * AreaWidth / Width))};
  // Height is the tighter side here: 900 x 1600 in 1000 x 1000 becomes 900 * 1000 / 1600 = 562
  // wide, rounded down.
  return {std::max(1, int(int64_t(Width) * AreaHeight / Height)), std::max(1, AreaHeight)};
}

TScreenRect FitToWorkArea(const TScreenRect& Client, const TWindowFrame& Frame, const TScreenRect& WorkArea) {
  if (Client.X - Frame.Left >= WorkArea.X && Client.Y - Frame.Top >= WorkArea.Y &&
      Client.X + Client.Width + Frame.Right <= WorkArea.X + WorkArea.Width &&
      Client.Y + Client.Height + Frame.Bottom <= WorkArea.Y + WorkArea.Height)
    return Client;
  // At least 1, so a frame thicker than the work area cannot make the room zero or negative.
  const int roomWidth = std::max(1, WorkArea.Width - Frame.Left - Frame.Right);
  const int roomHeight = std::max(1, WorkArea.Height - Frame.Top - Frame.Bottom);
  const TFrameSize size = FitWithin(Client.Width, Client.Height, roomWidth, roomHeight);
  // Spare room is split evenly: 800 wide in a room of 990 starts 95 past the left border.
  return {WorkArea.X + Frame.Left + (roomWidth - size.Width) / 2, WorkArea.Y + Frame.Top + (roomHeight - size.Height) / 2,
          size.Width, size.Height};
}

void StretchIntoWindow(const TBitmap32& Frame, TBitmap32& WindowBitmap) {
  if (Frame.Empty() || WindowBitmap.Empty()) return;
  Frame.DrawTo(WindowBitmap, WindowBitmap.BoundsRect(), Frame.BoundsRect());
}

void ComposeFullScreen(const TBitmap32& Frame, TBitmap32& Screen, bool Stretch, bool Proportional) {
  // Must come before the copy, which covers only the frame's own area.
  Screen.Fill(0xFF000000u);
  const TFrameOffset at =
      FullScreenOffset(Screen.Width(), Screen.Height(), Frame.Width(), Frame.Height(), Stretch, Proportional);
  Frame.CopyRectTo(Screen, at.X, at.Y, Frame.BoundsRect());
}

}  // namespace velmora
