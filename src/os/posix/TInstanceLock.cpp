#include "os/TInstanceLock.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

std::string TInstanceLock::PathFor(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    std::string folder = runtime;
    if (folder.back() != '/') folder += '/';
    return folder + name;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder + name + "-" + std::to_string(::getuid());
}

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& path) {
  Release();
  // The holder before us may remove the file between our open and our lock:
  // then we hold a lock on a file nobody else can find, and open the path again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // No link is followed, and a file someone else planted is not used.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return TResult::lrUnavailable;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      ::close(fd);
      return TResult::lrUnavailable;
    }
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return held ? TResult::lrHeld : TResult::lrUnavailable;
    }
    struct stat now{};
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      FHandle = fd;
      FPath = path;
      return TResult::lrAcquired;
    }
    ::close(fd);
  }
  return TResult::lrUnavailable;
}

void TInstanceLock::Release() {
  if (FHandle == NoHandle) return;
  // Removed while the lock is held, so no other start can have locked it.
  ::unlink(FPath.c_str());
  ::close(int(FHandle));  // closing the only descriptor drops the lock
  FHandle = NoHandle;
  FPath.clear();
}

}  // namespace velmora
