#pragma once
// The preview mode on Windows: a child window in the host window that the
// screen-saver settings hand over by its number, showing the saver's
// background stretched over the host's client area until the host goes.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/TBitmap32.h"

namespace velmora {

class TPreviewWindow {
public:
  struct TOptions {
    // The saver file whose appended container holds the project.
    std::string ContainerFile;
    // Names the private folder (default: the running executable's file name).
    std::string ProgramFileName;
    // The folder the private folder goes in (default: the system's).
    std::string TempFolder;
    // How long to wait for the host window to become visible.
    uint32_t WaitMs = 10000;
    // How often to look whether the host is still there.
    uint32_t PollMs = 250;
  };

  // Waits (handling messages) for the host to show, reads the project alone
  // through a file in the private folder that goes again at once, then shows
  // the picture in a child window until the host goes. 0, or one line on
  // stderr and 1: a host that is no window or does not show in time. A
  // project that does not load shows nothing: 0 at once, without a child.
  static int Run(HWND Host, const TOptions& Options);

  // The picture of a project's background for a host's client area: the
  // background stretched over Width x Height (white when there is none).
  static TBitmap32 Picture(TBitmap32& Background, int Width, int Height);

  // The child window over the host's whole client area, showing Picture
  // (kept by the caller while the window lives). Throws std::runtime_error
  // when the window cannot be made.
  static HWND CreateChild(HWND Host, const TBitmap32& Picture);

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
};

}  // namespace velmora
