#include "startup/TInstanceGuard.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

std::string TInstanceGuard::LockFilePath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    std::string folder = runtime;
    if (folder.back() != '/') folder += '/';
    return folder + LockName;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder + LockName + "-" + std::to_string(::getuid());
}

TInstanceGuard::TResult TInstanceGuard::Acquire() {
  Release();
  const std::string path = LockFilePath();
  // No link is followed, and a file someone else planted is not used.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TResult::grUnavailable;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return TResult::grUnavailable;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? TResult::grAlreadyRunning : TResult::grUnavailable;
  }
  FHandle = fd;
  return TResult::grAcquired;
}

void TInstanceGuard::Release() {
  if (FHandle < 0) return;
  ::close(FHandle);  // closing the only descriptor drops the lock
  FHandle = -1;
}

}  // namespace velmora
