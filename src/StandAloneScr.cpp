// The player's entry point: reads the screen-saver command line, keeps a
// second player from running at the same time, and runs the chosen mode.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "saver/TfmStndAlneScr.h"
#include "startup/TCommandLine.h"
#include "startup/TInstanceGuard.h"

using namespace velmora;

namespace {

void Usage() {
  std::fputs(
      "Usage: Lake.scr /S            play the saver full screen until a key or the mouse moves\n"
      "       Lake.exe               play the saver in a window\n"
      "       StandAloneScr.exe FILE play the saver file FILE (windowed unless FILE ends in .scr)\n"
      "       Lake.scr [/C]          the configuration dialog\n"
      "       Lake.scr /P WINDOW     a still preview into the window WINDOW\n",
      stdout);
}

void OnCloseSignal(int) { TfmStndAlneScr::RequestClose(); }

// SIGTERM, SIGINT and SIGHUP close the saver the orderly way, so that its
// unpacked files go with it.
void InstallCloseSignals() {
  struct sigaction action{};
  action.sa_handler = &OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::string OwnFile(const char* argv0) {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : exe.string();
}

int RunSaver(const std::string& programPath, const std::vector<std::string>& arguments) {
  TSaverStart start{programPath, OwnFile(programPath.c_str()), arguments};
  TfmStndAlneScr window(std::move(start));
  return window.Run();
}

}  // namespace

int main(int argc, char** argv) {
  InstallCloseSignals();
  const std::string programPath = argc > 0 ? argv[0] : "StandAloneScr.exe";
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    Usage();
    return 0;
  }
  const TCommandLine commandLine(programPath, arguments);

  // The password change runs without the guard (on this platform there is
  // no system password to change: it ends at once).
  if (commandLine.Mode() == TRunMode::rmPassword) return 0;

  TInstanceGuard guard;
  if (guard.Acquire() == TInstanceGuard::TResult::grAlreadyRunning) return 0;

  switch (commandLine.Mode()) {
    case TRunMode::rmSaver: return RunSaver(programPath, arguments);
    // The configuration dialog and the preview plug in here.
    case TRunMode::rmPreview: return 0;
    case TRunMode::rmConfig: return 0;
    case TRunMode::rmPassword:
    case TRunMode::rmNothing: return 0;
  }
  return 0;
}
