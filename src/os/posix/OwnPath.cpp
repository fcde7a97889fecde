/*
 * Takes the path from the kernel's link to the running executable.
 */
#include "os/OwnPath.h"

#include <unistd.h>

#include <vector>

namespace velmora {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  // readlink adds no terminating null, so the returned length bounds the string.
  return std::string(buffer.data(), size_t(n));
}

const char* PathSeparators() { return "/"; }

}  // namespace velmora
