#pragma once
// Helpers shared by the test programs: temporary folders, fixture paths,
// whole-file I/O and running a command.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh private folder under the temporary folder, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  // The name of a file in it, UTF-8 as the product's strings are on every system.
  std::string operator/(const std::string& name) const;

private:
  std::filesystem::path FPath;
};

// A UTF-8 name as a path, and back (Windows' narrow paths are in its ANSI
// code page instead; the product's names are UTF-8 everywhere).
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// Path of a committed fixture file under tests/fixtures.
std::string Fixture(const std::string& name);

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

struct CommandResult {
  int ExitCode = -1;   // -signal when a signal ended the shell
  std::string Output;  // standard output only
};
// Runs a shell command line (a TProcess of /bin/sh) and collects its standard
// output; its standard error goes on to ours.
CommandResult Run(const std::string& commandLine);

// Path of the velmora-tool executable of this build.
std::string ToolPath();

// velmora-tool run in a folder with the arguments (and the environment
// settings before it, "NAME=value ..."), its outputs collected apart.
struct ToolRun {
  int ExitCode;
  std::string Out;
  std::string Err;
};
ToolRun RunTool(const std::string& folder, const std::string& args, const std::string& environment = "");

}  // namespace testsupport
