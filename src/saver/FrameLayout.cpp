/*
 * Places a finished frame on its target: stretched over a whole window bitmap, or copied unscaled
 * onto a black screen at an offset that centres it.
 */
#include "saver/FrameLayout.h"

namespace velmora {

TFrameOffset FullScreenOffset(int ScreenWidth, int ScreenHeight, int FrameWidth, int FrameHeight, bool Stretch,
                              bool Proportional) {
  if (Stretch && !Proportional) return {};
  // A frame larger than the screen gets a negative offset: width 2000 on a 1920 screen gives X =
  // -40.
  return {(ScreenWidth - FrameWidth) / 2, (ScreenHeight - FrameHeight) / 2};
}

void StretchIntoWindow(const TBitmap32& Frame, TBitmap32& WindowBitmap) {
  if (Frame.Empty() || WindowBitmap.Empty()) return;
  Frame.DrawTo(WindowBitmap, WindowBitmap.BoundsRect(), Frame.BoundsRect());
}

void ComposeFullScreen(const TBitmap32& Frame, TBitmap32& Screen, bool Stretch, bool Proportional) {
  Screen.Fill(0xFF000000u);
  const TFrameOffset at =
      FullScreenOffset(Screen.Width(), Screen.Height(), Frame.Width(), Frame.Height(), Stretch, Proportional);
  Frame.CopyRectTo(Screen, at.X, at.Y, Frame.BoundsRect());
}

}  // namespace velmora
