#pragma once
// The preview mode: a still picture of the saver's background in a window
// that a desktop's screen-saver settings hand over by its X window id.
//
// Waits (processing events, a test every 10 ms) until the window is viewable,
// unpacks only the project file into the program's private folder, loads it,
// removes the file and the folder again, and stretch-draws the background over
// the whole window. There is no event loop afterwards: the picture stays until
// the host repaints its window.
#include <cstdint>
#include <string>

#include "scene/TSceneRunner.h"

namespace velmora {

class TPreviewMode {
public:
  struct TOptions {
    // The saver file whose appended container holds the project.
    std::string ContainerFile;
    // Names the private folder (default: the running executable's file name).
    std::string ProgramFileName;
    // The folder the private folder goes in (default: the system's).
    std::string TempFolder;
    // How long to wait for the window to become viewable.
    uint32_t WaitMs = 10000;
  };

  // The name of the unpacked project file inside the private folder.
  static constexpr const char* PreviewFileName = TSceneRunner::PreviewFileName;

  // Draws into the window and returns 0, or prints one line on stderr and
  // returns 1: no display, a window that does not exist or goes away, or one
  // that is not viewable in time. A project that does not load draws nothing.
  static int Run(unsigned long Window, const TOptions& Options);
};

}  // namespace velmora
