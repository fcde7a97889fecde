// The file helpers of TestSupport.h that need nothing of the system: the same
// on Linux and on Windows.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TestSupport.h"

namespace testsupport {

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string TempDir::operator/(const std::string& name) const { return Utf8Of(FPath / PathOf(name)); }

std::string Fixture(const std::string& name) {
  // Appended rather than added up: GCC 12 warns falsely (-Warray-bounds) of
  // the sum of a literal and two strings here.
  std::string path = VELMORA_FIXTURES;
  path.append("/").append(name);
  return path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace testsupport
