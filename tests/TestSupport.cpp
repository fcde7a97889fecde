/*
 * Runs command lines through /bin/sh in a TProcess and returns exit code and output once the shell
 * has ended; also makes the folders TempDir removes.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "TProcess.h"

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern itself.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

CommandResult Run(const std::string& commandLine) {
  TProcess shell({"/bin/sh", "-c", commandLine});
  const int code = shell.Wait();
  // What it told on its standard error goes on to ours.
  const std::string err = shell.Err();
  std::fwrite(err.data(), 1, err.size(), stderr);
  return {code, shell.Out()};
}

std::string ToolPath() { return VELMORA_TOOL; }

ToolRun RunTool(const std::string& folder, const std::string& args, const std::string& environment) {
  // When cd fails, the tool does not start and the code is that of cd.
  TProcess tool({"/bin/sh", "-c", "cd '" + folder + "' && " + environment + " '" + ToolPath() + "' " + args});
  const int code = tool.Wait();
  return {code, tool.Out(), tool.Err()};
}

}  // namespace testsupport
