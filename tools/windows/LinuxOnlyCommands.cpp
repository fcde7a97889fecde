// velmora-tool on Windows: the commands that need the Linux side (the sound
// checks through libsndfile, XScreenSaver, the GTK dialog) are answered with
// a clear refusal; render and bench work as on Linux.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

int NotOnWindows(const char* command) {
  std::fprintf(stderr, "velmora-tool: %s is available on Linux only\n", command);
  return 2;
}

}  // namespace

int RunInfo(const std::vector<std::string>&) { return NotOnWindows("info"); }
int RunInstall(const std::vector<std::string>&) { return NotOnWindows("install"); }
int RunUninstall(const std::vector<std::string>&) { return NotOnWindows("uninstall"); }
int RunConfigure(const std::vector<std::string>&) { return NotOnWindows("configure"); }
int RunMakeProject(const std::vector<std::string>&) { return NotOnWindows("make-project"); }
int RunPack(const std::vector<std::string>&) { return NotOnWindows("pack"); }
int RunExtract(const std::vector<std::string>&) { return NotOnWindows("extract"); }
int RunThumbnail(const std::vector<std::string>&) { return NotOnWindows("thumbnail"); }
