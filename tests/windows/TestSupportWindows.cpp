// The shared test helpers on Windows: folders and files through the standard
// library; no shell, so starting commands is refused with a clear reason.
#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "TestSupport.h"

namespace testsupport {

TempDir::TempDir() {
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() /
        ("velmora-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(sequence.fetch_add(1)));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      FPath = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

CommandResult Run(const std::string& commandLine) {
  throw std::runtime_error("no shell on Windows to run: " + commandLine);
}

std::string ToolPath() { return VELMORA_TOOL; }

ToolRun RunTool(const std::string&, const std::string& args, const std::string&) {
  throw std::runtime_error("velmora-tool is not run from the Windows tests: " + args);
}

}  // namespace testsupport
