/*
 * Starts the dialog, the preview or the password change and hands back its exit status.
 */
#include "winconfig/WindowsModes.h"

#include <windows.h>

#include <cstdio>

#include "startup/TSettings.h"
#include "winconfig/TPasswordChange.h"
#include "winconfig/TPreviewWindow.h"
#include "winconfig/TfmCOnfig.h"

namespace velmora {

int RunConfigWindows(const std::string& ContainerFile) {
  TfmCOnfig::TOptions options;
  options.ContainerFile = ContainerFile;
  options.SettingsFile = TSettings::SettingsFileName(ContainerFile);
  // A failure to build or show the dialog ends here as one line on stderr and status 1.
  try {
    TfmCOnfig dialog(std::move(options));
    return dialog.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

int RunPreviewWindows(const std::string& ContainerFile, const TCommandLine& CommandLine) {
  const std::optional<int32_t> window = CommandLine.WindowHandle();
  if (!window) {
    std::fprintf(stderr, "The preview needs the number of its host window after %s.\n",
                 CommandLine.ModeArgument().c_str());
    return 2;
  }
  TPreviewWindow::TOptions options;
  options.ContainerFile = ContainerFile;
  // Widening through intptr_t keeps the sign, as Windows does for 32-bit handle values: -2 becomes
  // 0xFFFFFFFFFFFFFFFE in a 64-bit program.
  return TPreviewWindow::Run(reinterpret_cast<HWND>(static_cast<intptr_t>(*window)), options);
}

int RunPasswordWindows(const TCommandLine& CommandLine) {
  return TPasswordChange::Run(TPasswordChange::SystemLibrary(), CommandLine.WindowHandle());
}

}  // namespace velmora
