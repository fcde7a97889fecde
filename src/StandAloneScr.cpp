// The player's entry point: reads the screen-saver command line, keeps a
// second player from running at the same time, and runs the chosen mode.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/TPreviewMode.h"
#include "config/TfmCOnfig.h"
#include "saver/TfmStndAlneScr.h"
#include "startup/TCommandLine.h"
#include "startup/THackArguments.h"
#include "startup/TInstanceGuard.h"
#include "startup/TSettings.h"

using namespace velmora;

namespace {

// The usage of this very program: a saver copy tells its own name.
void Usage(const std::string& program) {
  const struct {
    std::string Words;
    const char* Meaning;
  } lines[] = {
      {program + " /S", "play the saver full screen until a key or the mouse moves"},
      {program + " [/C]", "the configuration dialog (a copy named .exe plays in a window)"},
      {program + " /P WINDOW", "a still preview into the X window WINDOW (decimal, or hex after 0x)"},
      {program + " /A", "change the password (nothing to do on this system)"},
      {program + " --version", "the version"},
      {"StandAloneScr.exe FILE", "play the saver file FILE (windowed unless FILE ends in .scr)"},
  };
  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.Words.size());
  bool first = true;
  for (const auto& line : lines) {
    std::printf("%s %-*s  %s\n", first ? "Usage:" : "      ", int(width), line.Words.c_str(), line.Meaning);
    first = false;
  }
  std::printf(
      "A mode is also accepted with \"-\" or as a lone letter, in either case (\"-s\", \"S\").\n"
      "\n"
      "As a hack of XScreenSaver (these options anywhere on the command line):\n"
      "       %s --root\n"
      "           draw into the window in XSCREENSAVER_WINDOW, else into the root window\n"
      "       %s --window-id ID\n"
      "           draw into the X window ID (decimal or 0x hex), silently (a settings preview pane)\n"
      "       StandAloneScr.exe FILE --root    the same for the saver file FILE\n"
      "       StandAloneScr.exe FILE --window  play FILE in a window, also a .scr file\n"
      "       StandAloneScr.exe FILE --configure\n"
      "           the configuration dialog of FILE (its settings: FILE's name with .ini, beside it)\n"
      "The host ends a hack with SIGTERM; -root and -window-id are accepted too.\n",
      program.c_str(), program.c_str());
}

void OnCloseSignal(int) { TfmStndAlneScr::RequestClose(); }

// SIGTERM, SIGINT and SIGHUP close the saver the orderly way, so that its
// unpacked files go with it. The dialog takes them on its own main loop; the
// preview keeps their default action (it holds them back only while its
// project file exists), so that a signal ends a preview that still waits for
// its window.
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

int RunSaver(const std::string& programPath, const std::vector<std::string>& arguments, TInstanceGuard& guard) {
  InstallCloseSignals();
  TSaverStart start{programPath, OwnFile(programPath.c_str()), arguments, std::nullopt, false};
  start.Guard = &guard;
  TfmStndAlneScr window(std::move(start));
  return window.Run();
}

// A hack runs without the instance guard: the host runs one per screen, and a
// preview pane's next to the one on the screen.
int RunHack(const std::string& programPath, const THackArguments& hack) {
  const std::string program = std::filesystem::path(programPath).filename().string();
  std::string message = hack.Error();
  const std::optional<unsigned long> window =
      message.empty() ? hack.TargetWindow(std::getenv("XSCREENSAVER_WINDOW"), message) : std::nullopt;
  if (!window) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return 2;
  }
  InstallCloseSignals();
  TSaverStart start{programPath, OwnFile(programPath.c_str()), hack.Others(), window, hack.WindowIdGiven()};
  TfmStndAlneScr saver(std::move(start));
  return saver.Run();
}

// The dialog reads the container and the settings of the saver file: this
// very file, or the one named with --configure.
int RunConfig(const std::string& saverFile) {
  TfmCOnfig::TOptions options;
  options.ContainerFile = saverFile;
  options.SettingsFile = TSettings::SettingsFileName(options.ContainerFile);
  return TfmCOnfig::Run(std::move(options));
}

// "--configure [FILE]" anywhere: the dialog for the saver file FILE (the
// engine's way to configure a saver file it plays), else for this file.
std::optional<std::string> ConfigureTarget(const std::string& programPath, const std::vector<std::string>& arguments) {
  if (std::find(arguments.begin(), arguments.end(), "--configure") == arguments.end()) return std::nullopt;
  for (const std::string& a : arguments)
    if (a != "--configure") return a;
  return OwnFile(programPath.c_str());
}

int RunPreview(const std::string& programPath, const TCommandLine& commandLine) {
  const std::optional<int32_t> window = commandLine.WindowHandle();
  if (!window) {
    std::fprintf(stderr, "%s: the preview needs a window id (decimal, or hexadecimal after 0x) after %s\n",
                 std::filesystem::path(programPath).filename().c_str(), commandLine.ModeArgument().c_str());
    return 2;
  }
  TPreviewMode::TOptions options;
  options.ContainerFile = OwnFile(programPath.c_str());
  return TPreviewMode::Run(static_cast<uint32_t>(*window), options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string programPath = argc > 0 ? argv[0] : "StandAloneScr.exe";
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program = std::filesystem::path(programPath).filename().string();
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    Usage(program);
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "--version") {
    std::printf("%s %s\n", program.c_str(), VELMORA_VERSION);
    return 0;
  }
  const THackArguments hack(arguments);
  if (hack.HackMode()) return RunHack(programPath, hack);
  const TCommandLine commandLine(programPath, arguments);

  // The password change runs without the guard (on this platform there is
  // no system password to change: it ends at once).
  if (commandLine.Mode() == TRunMode::rmPassword) return 0;

  TInstanceGuard guard;
  if (guard.Acquire() == TInstanceGuard::TResult::grAlreadyRunning) return 0;

  if (const std::optional<std::string> saverFile = ConfigureTarget(programPath, arguments)) return RunConfig(*saverFile);
  switch (commandLine.Mode()) {
    case TRunMode::rmSaver: return RunSaver(programPath, arguments, guard);
    case TRunMode::rmPreview: return RunPreview(programPath, commandLine);
    case TRunMode::rmConfig: return RunConfig(OwnFile(programPath.c_str()));
    case TRunMode::rmPassword:
    case TRunMode::rmNothing: return 0;
  }
  return 0;
}
