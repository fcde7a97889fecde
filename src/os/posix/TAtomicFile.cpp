/*
 * Bytes go to a temporary file beside the target; Commit sets its mode, syncs it, closes it and
 * renames it over the target. FHandle carries the state: while it holds a descriptor the temporary
 * file belongs to this object, and once it is NoHandle, Write and Commit throw. A failed write,
 * read or commit step removes the temporary file before its exception leaves, so the object cannot
 * be written to afterwards.
 */
#include "os/TAtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The file a write replaces: through a symbolic link its target, else the path.
std::string ReplacedFile(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    // When realpath fails, as for a link whose target does not exist, the link's own path is used
    // and the rename replaces the link.
    if (::realpath(path.c_str(), resolved)) return resolved;
  }
  return path;
}

// The permission bits the finished file gets; throws the reason when the
// replaced file's own cannot be read.
mode_t ModeFor(TFileAccess access, const std::string& target) {
  switch (access) {
    case TFileAccess::faShared:
      return 0644;
    case TFileAccess::faProgram:
      return 0755;
    case TFileAccess::faPrivate:
      return 0600;
    case TFileAccess::faKeep:
      break;
  }
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  if (errno != ENOENT) throw std::runtime_error(std::strerror(errno));
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
  // file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TAtomicFile::TAtomicFile(std::string path, TFileAccess access)
    : FPath(std::move(path)), FTarget(access == TFileAccess::faKeep ? ReplacedFile(FPath) : FPath),
      FAccess(access) {
  // The temporary name sits in the same folder, so the rename never crosses
  // file systems; the leading dot keeps it out of ordinary listings.
  const size_t slash = FTarget.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : FTarget.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
  // For "out/a.png" the pattern is "out/.a.png.tmp-XXXXXX"; mkostemp then writes the real name
  // into FTemporary.
  FTemporary = folder + "." + name + ".tmp-XXXXXX";
  const int descriptor = ::mkostemp(FTemporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    throw std::runtime_error("cannot write \"" + FPath + "\": " + std::strerror(error));
  }
  FHandle = descriptor;
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Discard() {
  if (FHandle != NoHandle) {
    ::close(int(FHandle));
    FHandle = NoHandle;
    ::unlink(FTemporary.c_str());
  }
}

void TAtomicFile::Fail(const std::string& reason) {
  // The reason is already text here, so it does not matter that close and unlink may change errno.
  Discard();
  throw std::runtime_error("cannot write \"" + FPath + "\": " + reason);
}

void TAtomicFile::Write(const void* data, size_t size) {
  if (FHandle == NoHandle) throw std::runtime_error("cannot write \"" + FPath + "\": the file is closed");
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(int(FHandle), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(std::strerror(errno));
    }
    // write may take only part of the data; the loop goes on with the rest.
    p += n;
    size -= size_t(n);
    FSize += n;
  }
}

void TAtomicFile::WriteFile(const std::string& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    const int error = errno;
    Discard();
    throw std::runtime_error("cannot read \"" + source + "\": " + std::strerror(error));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(in);
      Discard();
      throw std::runtime_error("cannot read \"" + source + "\": " + std::strerror(error));
    }
    try {
      // A failing write has already discarded the temporary file, so only the source descriptor is
      // left to close.
      Write(buffer, size_t(n));
    } catch (...) {
      ::close(in);
      throw;
    }
  }
  ::close(in);
}

void TAtomicFile::Commit() {
  if (FHandle == NoHandle) throw std::runtime_error("cannot write \"" + FPath + "\": the file is closed");
  mode_t mode = 0;
  try {
    mode = ModeFor(FAccess, FTarget);
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
  // mkostemp made the file 0600; fchmod gives it the final mode, which the umask does not cut
  // down.
  if (::fchmod(int(FHandle), mode) != 0) Fail(std::strerror(errno));
  // The data must be on the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(int(FHandle)) != 0) Fail(std::strerror(errno));
  const int descriptor = int(FHandle);
  // Cleared before close so that the destructor cannot close the descriptor again; from here on
  // each failure unlinks the temporary file itself.
  FHandle = NoHandle;
  if (::close(descriptor) != 0) {
    const int error = errno;
    ::unlink(FTemporary.c_str());
    throw std::runtime_error("cannot write \"" + FPath + "\": " + std::strerror(error));
  }
  if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
    const int error = errno;
    ::unlink(FTemporary.c_str());
    throw std::runtime_error("cannot write \"" + FPath + "\": " + std::strerror(error));
  }
}

}  // namespace velmora
