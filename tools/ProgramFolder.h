#pragma once
// The folder of the running executable, so that velmora-tool, velmora-play and
// the engine find each other beside themselves or in their installed places.
#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::tools {

// The running executable's folder; empty when the system does not tell.
inline std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace velmora::tools
