// The player's entry point on Windows: reads the screen-saver command line,
// keeps a second player from running at the same time, and runs the chosen
// mode.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "os/OwnPath.h"
#include "os/win32/WideText.h"
#include "scene/TSceneAudio.h"
#include "startup/TCommandLine.h"
#include "startup/TInstanceGuard.h"
#include "winconfig/WindowsModes.h"
#include "winsaver/TfmStndAlneScr.h"

using namespace velmora;

namespace {

// The arguments after the program's path, as UTF-8.
std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words && i < count; ++i) arguments.push_back(Utf8FromWide(words[i]));
  if (words) ::LocalFree(words);
  return arguments;
}

// The saver's sound: none yet, the scene plays silently.
std::unique_ptr<TSceneAudio> MakeAudio(HWND /*Window*/) { return nullptr; }

int RunSaver(const std::string& ownFile, const std::vector<std::string>& arguments, TInstanceGuard& guard) {
  TSaverStart start;
  start.OwnFile = ownFile;
  start.Arguments = arguments;
  start.Guard = &guard;
  start.MakeAudio = &MakeAudio;
  TfmStndAlneScr window(std::move(start));
  return window.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Messages reach stderr (when there is one) at once and in order.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // The frames are shown pixel for pixel, never scaled by the system.
  ::SetProcessDPIAware();
  const std::string ownFile = ExecutablePath();
  const std::vector<std::string> arguments = Arguments();
  const TCommandLine commandLine(ownFile, arguments);

  // The password change runs without the guard.
  if (commandLine.Mode() == TRunMode::rmPassword) return RunPasswordWindows(commandLine);

  TInstanceGuard guard;
  if (guard.Acquire() == TInstanceGuard::TResult::grAlreadyRunning) return 0;

  switch (commandLine.Mode()) {
    case TRunMode::rmSaver: return RunSaver(ownFile, arguments, guard);
    case TRunMode::rmPreview: return RunPreviewWindows(ownFile, commandLine);
    case TRunMode::rmConfig: return RunConfigWindows(ownFile);
    case TRunMode::rmPassword:
    case TRunMode::rmNothing: return 0;
  }
  return 0;
}
