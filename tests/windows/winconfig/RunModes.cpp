// Stands in for the Windows entry point in the tests of the dialog, "/P" and
// "/A": velmora-winconfig-run SAVER MODE [WINDOW] [--library DLL] reads MODE
// as a screen-saver copy does and runs that mode on the saver file SAVER
// (whose settings file is beside it). --library: the password change loads
// DLL instead of the system's "MPR.DLL".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/win32/WideText.h"
#include "startup/TCommandLine.h"
#include "winconfig/TPasswordChange.h"
#include "winconfig/WindowsModes.h"

using namespace velmora;

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  if (args.empty()) {
    std::fprintf(stderr, "usage: velmora-winconfig-run SAVER MODE [WINDOW] [--library DLL]\n");
    return 2;
  }
  const std::string saver = args.front();
  args.erase(args.begin());
  std::string library = TPasswordChange::SystemLibrary();
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--library") {
      library = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  const TCommandLine commandLine("Saver.scr", args);
  switch (commandLine.Mode()) {
    case TRunMode::rmConfig: return RunConfigWindows(saver);
    case TRunMode::rmPreview: return RunPreviewWindows(saver, commandLine);
    case TRunMode::rmPassword: return TPasswordChange::Run(library, commandLine.WindowHandle());
    case TRunMode::rmSaver:
    case TRunMode::rmNothing: break;
  }
  std::fprintf(stderr, "velmora-winconfig-run: no such mode here: %s\n", commandLine.ModeArgument().c_str());
  return 2;
}
