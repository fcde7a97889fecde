#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TProcess.h"

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string Fixture(const std::string& name) {
  // Appended rather than added up: GCC 12 warns falsely (-Warray-bounds) of
  // the sum of a literal and two strings here.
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
  TProcess shell({"/bin/sh", "-c", commandLine});
  const int code = shell.Wait();
  // What it told on its standard error goes on to ours.
  const std::string err = shell.Err();
  std::fwrite(err.data(), 1, err.size(), stderr);
  return {code, shell.Out()};
}

std::string ToolPath() { return VELMORA_TOOL; }

ToolRun RunTool(const std::string& folder, const std::string& args, const std::string& environment) {
  TProcess tool({"/bin/sh", "-c", "cd '" + folder + "' && " + environment + " '" + ToolPath() + "' " + args});
  const int code = tool.Wait();
  return {code, tool.Out(), tool.Err()};
}

}  // namespace testsupport
