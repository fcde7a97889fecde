// velmora-tool: inspect, render and measure savers and projects from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

// The stream is a parameter because the text is the answer to a help request on stdout, but part
// of the complaint on stderr when COMMAND is missing.
void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool COMMAND [ARGS]\n"
      "\n"
      "Commands:\n"
      "  info [--json] FILE      summary of a project or saver file\n"
      "  render FILE --frames N --out DIR [options]\n"
      "                          render frames deterministically to PNG files\n"
      "  bench FILE [options]\n"
      "                          measure the frame time\n"
      "  install SAVER [--dry-run]\n"
      "                          make SAVER an XScreenSaver hack of this user\n"
      "  uninstall SAVER [--dry-run]\n"
      "                          take an installed saver away again\n"
      "  configure SAVER         the configuration dialog of an installed saver\n"
      "  make-project SCENE.ini --out FILE.zqp\n"
      "                          write a project file from a scene description\n"
      "  pack PROJECT.zqp --out NAME.scr [--engine PATH] [--music FILE]\n"
      "       [--music-volume N] [--sound-volume N] [--exe]\n"
      "                          make a saver: the engine with the project appended\n"
      "  extract SAVER --out DIR [--force]\n"
      "                          write every resource of a saver into DIR\n"
      "  thumbnail SAVER OUT.png [--size N]\n"
      "                          a PNG picture of SAVER within N x N (default 256)\n"
      "  --version               the version of velmora-tool\n"
      "\n"
      "velmora-tool COMMAND --help tells the options of COMMAND.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before argv[1] is read: with argc 1 that is the null pointer ending argv, and a
  // std::string cannot be built from it.
  if (argc < 2) {
    std::fputs("velmora-tool: COMMAND is missing\n", stderr);
    Usage(stderr);
    return 2;
  }
  std::string command = argv[1];
  // Everything after the command word: for "velmora-tool thumbnail a.scr b.png" argc is 4 and args
  // holds the two file names. With nothing after the command the range is empty, and the command
  // gets an empty list.
  std::vector<std::string> args(argv + 2, argv + argc);
  // Names are compared whole and case counts, so "Info" falls through to the unknown command
  // message. What the command returns becomes the exit code.
  if (command == "info") return RunInfo(args);
  if (command == "render") return RunRender(args);
  if (command == "bench") return RunBench(args);
  if (command == "install") return RunInstall(args);
  if (command == "uninstall") return RunUninstall(args);
  if (command == "configure") return RunConfigure(args);
  if (command == "make-project") return RunMakeProject(args);
  if (command == "pack") return RunPack(args);
  if (command == "extract") return RunExtract(args);
  if (command == "thumbnail") return RunThumbnail(args);
  if (command == "--help" || command == "-h" || command == "help") {
    Usage(stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("velmora-tool %s\n", VELMORA_VERSION);
    return 0;
  }
  // Ends with 2, like a missing COMMAND, but only points to --help, so that the mistyped name is
  // not buried under the whole usage text.
  std::fprintf(stderr, "velmora-tool: unknown command '%s' (velmora-tool --help lists the commands)\n",
               command.c_str());
  return 2;
}
