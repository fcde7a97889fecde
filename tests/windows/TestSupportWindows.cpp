// The shared test helpers on Windows: folders and files through the standard
// library; no shell, so starting commands is refused with a clear reason.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>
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

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string Fixture(const std::string& name) {
  std::string path = VELMORA_FIXTURES;
  path.append("/").append(name);
  return path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

CommandResult Run(const std::string& commandLine) {
  throw std::runtime_error("no shell on Windows to run: " + commandLine);
}

std::string ToolPath() { return VELMORA_TOOL; }

ToolRun RunTool(const std::string&, const std::string& args, const std::string&) {
  throw std::runtime_error("velmora-tool is not run from the Windows tests: " + args);
}

}  // namespace testsupport
