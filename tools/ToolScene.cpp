/*
 * Builds the options a command-line scene starts from: the caller supplies the clock, seed and
 * thread count, and the rest is fixed here.
 */
#include "ToolScene.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace velmora::tools {

TSceneRunner::TOptions ToolSceneOptions(const TClock& Clock, uint32_t Seed, int Threads) {
  TSceneRunner::TOptions options;
  // Only the address is kept, so the clock must outlive every use of these options.
  options.Clock = &Clock;
  options.Seed = Seed;
  options.Threads = Threads;
  options.Notifier = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
  options.ReadMusicKeys = false;
  options.AcceptProjectFile = true;
  options.RequireWholeProject = true;
  // Runs side by side never share a folder.
  options.ProgramFileName = "velmora-tool-" + std::to_string(getpid());
  return options;
}

}  // namespace velmora::tools
