/*
 * Picks the temporary root from the environment and makes folders with mode 0700. A folder that
 * already exists is accepted only after its type, owner and mode are checked.
 */
#include "os/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

std::string FolderWithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string TempRoot() {
  for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    if (value && *value) return FolderWithSlash(value);
  }
  return "/tmp/";
}

void MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) {
    ::chmod(path.c_str(), 0700);  // whatever the umask took away
    return;
  }
  // Saved because the lstat below may overwrite errno, and the message gives mkdir's reason.
  const int createError = errno;
  struct stat st{};
  // Only EEXIST goes on to the checks. lstat looks at the name itself, so a link shows up as a
  // link and not as the folder it leads to.
  if (createError != EEXIST || ::lstat(path.c_str(), &st) != 0)
    throw std::runtime_error("Cannot create the folder \"" + path + "\": " + std::strerror(createError));
  if (S_ISLNK(st.st_mode))
    throw std::runtime_error("Refusing the folder \"" + path + "\": it is a symbolic link");
  if (!S_ISDIR(st.st_mode))
    throw std::runtime_error("Refusing the folder \"" + path + "\": it is not a directory");
  if (st.st_uid != ::geteuid())
    throw std::runtime_error("Refusing the folder \"" + path + "\": it belongs to another user");
  // The mask takes in the set-ID and sticky bits, so 01700 is refused as well as 0750.
  if ((st.st_mode & 07777) != 0700)
    throw std::runtime_error("Refusing the folder \"" + path + "\": its mode is not 0700");
}

std::string MakeFreshFolder(const std::string& parent) {
  std::string pattern = FolderWithSlash(parent) + "velmora-XXXXXX";
  // mkdtemp writes the chosen name over the X characters in place.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("Cannot create a temporary folder under \"" + parent + "\": " + std::strerror(errno));
  ::chmod(pattern.c_str(), 0700);
  return FolderWithSlash(pattern);
}

}  // namespace velmora
