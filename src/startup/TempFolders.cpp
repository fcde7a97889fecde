/*
 * Thin layer over the os helpers for temporary paths and private folders. Its one class ties a
 * fresh folder to an object's lifetime, creating it in the constructor and deleting it in the
 * destructor.
 */
#include "startup/TempFolders.h"

#include <filesystem>
#include <system_error>

#include "os/OwnPath.h"
#include "os/PrivateFolder.h"

namespace velmora {

std::string SystemTempFolder() { return TempRoot(); }

std::string CurrentProgramFileName() {
  const std::filesystem::path exe = ExecutablePath();
  if (exe.filename().empty()) return "velmora";
  return exe.filename().string();
}

void EnsurePrivateFolder(const std::string& path) { MakePrivateFolder(path); }

TFreshTempFolder::TFreshTempFolder(const std::string& parent) : FPath(MakeFreshFolder(parent)) {}

TFreshTempFolder::~TFreshTempFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace velmora
