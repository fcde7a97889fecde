#include "startup/TempFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string SystemTempFolder() {
  for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
    std::string value = Environment(name);
    if (!value.empty()) return WithSlash(value);
  }
  return "/tmp/";
}

std::string CurrentProgramFileName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.filename().empty()) return "velmora";
  return exe.filename().string();
}

void EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) {
    ::chmod(path.c_str(), 0700);  // whatever the umask took away
    return;
  }
  const int createError = errno;
  struct stat st{};
  if (createError != EEXIST || ::lstat(path.c_str(), &st) != 0)
    throw std::runtime_error("Cannot create the folder \"" + path + "\": " + std::strerror(createError));
  if (S_ISLNK(st.st_mode))
    throw std::runtime_error("Refusing the folder \"" + path + "\": it is a symbolic link");
  if (!S_ISDIR(st.st_mode))
    throw std::runtime_error("Refusing the folder \"" + path + "\": it is not a directory");
  if (st.st_uid != ::geteuid())
    throw std::runtime_error("Refusing the folder \"" + path + "\": it belongs to another user");
  if ((st.st_mode & 07777) != 0700)
    throw std::runtime_error("Refusing the folder \"" + path + "\": its mode is not 0700");
}

TFreshTempFolder::TFreshTempFolder(const std::string& parent) {
  std::string pattern = WithSlash(parent) + "velmora-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("Cannot create a temporary folder under \"" + parent + "\": " + std::strerror(errno));
  ::chmod(pattern.c_str(), 0700);
  FPath = WithSlash(pattern);
}

TFreshTempFolder::~TFreshTempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace velmora
