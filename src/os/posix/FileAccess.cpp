/*
 * Finds out what a path or an open file is through stat and fstat, with one helper sorting both
 * answers, and opens and positions standard streams over POSIX calls. Failures come back in the
 * return value, with errno's text where there is room for it.
 */
#include "os/FileAccess.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// errno must still be that of the failed call, so callers come here straight from stat or fstat.
// ENOTDIR counts as missing too: a path that goes on below a regular file names nothing.
TFileInfo InfoOf(int result, const struct stat& st) {
  if (result != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {TFileKind::fkMissing, 0, std::strerror(errno)};
    return {TFileKind::fkFailed, 0, std::strerror(errno)};
  }
  if (S_ISREG(st.st_mode)) return {TFileKind::fkRegular, int64_t(st.st_size), {}};
  if (S_ISDIR(st.st_mode)) return {TFileKind::fkFolder, 0, {}};
  return {TFileKind::fkOther, 0, {}};
}

}  // namespace

TFileInfo PathInfo(const std::string& path) {
  struct stat st{};
  const int result = ::stat(path.c_str(), &st);
  return InfoOf(result, st);
}

TFileInfo OpenFileInfo(std::FILE* file) {
  struct stat st{};
  const int result = ::fstat(::fileno(file), &st);
  return InfoOf(result, st);
}

std::FILE* OpenFileForReading(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file && error) *error = std::strerror(errno);
  return file;
}

std::FILE* CreateForWriting(const std::string& path, bool& regular) {
  regular = false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat facts {};
  regular = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode);
  std::FILE* file = ::fdopen(fd, "wb");
  // The stream owns the descriptor only once fdopen has succeeded.
  if (!file) ::close(fd);
  return file;
}

bool SeekFile(std::FILE* file, int64_t offset, bool fromStart) {
  return ::fseeko(file, off_t(offset), fromStart ? SEEK_SET : SEEK_CUR) == 0;
}

}  // namespace velmora
