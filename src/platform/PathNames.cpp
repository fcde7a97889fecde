#include "platform/PathNames.h"

#include "os/OwnPath.h"

namespace velmora {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

size_t LastSeparator(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i)
    if (IsSeparator(name[i - 1])) return i - 1;
  return std::string_view::npos;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string ExeFolder() {
  const std::string path = ExecutablePath();
  if (path.empty()) return "./";
  size_t slash = path.find_last_of(PathSeparators());
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string BareFileName(std::string_view name) {
  size_t at = LastSeparator(name);
  return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

std::string FileExtension(std::string_view name) {
  std::string bare = BareFileName(name);
  size_t dot = bare.rfind('.');
  return dot == std::string::npos ? std::string() : bare.substr(dot);
}

std::string FileFolder(std::string_view name) {
  size_t at = LastSeparator(name);
  return at == std::string_view::npos ? std::string() : std::string(name.substr(0, at + 1));
}

}  // namespace velmora
