// velmora-play: plays a saver file with the engine, full screen for a ".scr"
// file and in a window otherwise, or as an XScreenSaver hack.
//
// The engine is looked for beside this program (the build folder), then in
// ../lib/velmora/ (an installed tree). This process becomes the engine, so that
// a host's signals reach it directly.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr char EngineName[] = "StandAloneScr.exe";

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-play [--window] [--root | --window-id ID] FILE\n"
      "       velmora-play --configure FILE\n"
      "Plays the saver FILE: full screen when its name ends in .scr (a key or the mouse\n"
      "ends it), in a window otherwise. Its settings are FILE's name with .ini, beside it\n"
      "(Lake.ini for Lake.scr), as when the saver runs by itself.\n"
      "\n"
      "  --configure      open the configuration dialog of FILE (it writes those settings)\n"
      "  --window         play it in a window, also a .scr file\n"
      "  --root           draw into the screen's root window, as an XScreenSaver hack\n"
      "  --window-id ID   draw into the X window ID (decimal or 0x hex), silently;\n"
      "                   XScreenSaver's preview pane passes it\n"
      "  --help           this text\n"
      "  --version        the version\n",
      out);
}

struct TOptions {
  std::string File;
  // Words for the engine in the order given; a window number follows its option as a word of its
  // own.
  std::vector<std::string> EngineOptions;
};

// Nothing when the options are complete; else the exit code.
std::optional<int> Parse(int argc, char** argv, TOptions& o) {
  // Arguments act as they are met: --help before an unknown option still prints the text and gives
  // 0, while after one it is never reached and the code is 2.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("velmora-play %s\n", VELMORA_VERSION);
      return 0;
    }
    if (a == "--window" || a == "--root" || a == "-root" || a == "--configure") {
      o.EngineOptions.push_back(a);
    } else if (a == "--window-id" || a == "-window-id") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "velmora-play: %s needs a window number\n", a.c_str());
        Usage(stderr);
        return 2;
      }
      o.EngineOptions.push_back(a);
      // The next word is taken whatever it looks like, and ++i steps over it; otherwise the 0x1a
      // of "--window-id 0x1a Lake.scr" would be taken as FILE and Lake.scr refused as a second
      // one.
      o.EngineOptions.push_back(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      // A file whose name starts with a dash also lands here; it has to be given with a folder, as
      // ./-name.scr.
      std::fprintf(stderr, "velmora-play: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    } else if (o.File.empty()) {
      o.File = a;
    } else {
      std::fprintf(stderr, "velmora-play: more than one FILE (%s)\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (o.File.empty()) {
    std::fputs("velmora-play: FILE is missing\n", stderr);
    Usage(stderr);
    return 2;
  }
  return std::nullopt;
}

// In order of preference: for a program in /opt/v/bin, first that folder, then /opt/v/lib/velmora.
std::vector<fs::path> EnginePlaces() {
  const fs::path here = velmora::tools::ProgramFolder();
  return {here / EngineName, here.parent_path() / "lib" / "velmora" / EngineName};
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  if (auto code = Parse(argc, argv, o)) return *code;

  struct stat st{};
  // The order matters: errno comes from whichever call failed last. A directory passes stat
  // without setting errno, so its message uses EISDIR; the zeroed st keeps S_ISDIR false when stat
  // itself fails.
  if (::stat(o.File.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::access(o.File.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "velmora-play: cannot open %s: %s\n", o.File.c_str(),
                 std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno));
    return 1;
  }

  std::string engine;
  for (const fs::path& place : EnginePlaces())
    if (::access(place.c_str(), X_OK) == 0) {
      engine = place.string();
      break;
    }
  if (engine.empty()) {
    std::fprintf(stderr, "velmora-play: the engine %s is neither beside velmora-play nor in ../lib/velmora/\n",
                 EngineName);
    return 1;
  }

  // The engine's path comes first as its argv[0], then FILE, then the options: "--window Lake.scr"
  // becomes engine, Lake.scr, --window.
  std::vector<std::string> words = {engine, o.File};
  words.insert(words.end(), o.EngineOptions.begin(), o.EngineOptions.end());
  std::vector<char*> args;
  // These pointers lead into the strings of words, so words must not change from here on; the loop
  // takes references because pointers into copies would dangle.
  for (std::string& w : words) args.push_back(w.data());
  // execv finds the end of the list by this null pointer.
  args.push_back(nullptr);
  ::execv(engine.c_str(), args.data());
  // Reached only when execv failed, since on success the engine has replaced this process.
  std::fprintf(stderr, "velmora-play: cannot start %s: %s\n", engine.c_str(), std::strerror(errno));
  return 1;
}
