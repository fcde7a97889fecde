#pragma once
// The run modes of the Windows program besides the saver, as the entry point
// calls them: the configuration dialog ("/C", or no argument for a ".scr"),
// the preview into a host window ("/P <hwnd>") and the password change
// ("/A <hwnd>").
#include <string>

#include "startup/TCommandLine.h"

namespace velmora {

// The dialog for the saver file ContainerFile (the program's own file), its
// settings file beside it. The exit status.
int RunConfigWindows(const std::string& ContainerFile);
// The preview of ContainerFile in the window the command line names.
int RunPreviewWindows(const std::string& ContainerFile, const TCommandLine& CommandLine);
// The system's password change, owned by the window the command line names.
int RunPasswordWindows(const TCommandLine& CommandLine);

}  // namespace velmora
