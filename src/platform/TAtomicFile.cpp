/*
 * Collects output in a temporary file and puts it in the target's place with one rename.
 * FDescriptor holds the state: from 0 up the temporary file is open and still to be removed, at -1
 * it is committed or gone. Writes append until Commit; a failed write or read discards the file,
 * so later writes throw.
 */
#include "platform/TAtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

TAtomicFile::TAtomicFile(std::string path, mode_t mode) : FPath(std::move(path)), FMode(mode) {
  // The temporary name sits in the same folder, so the rename never crosses
  // file systems; the leading dot keeps it out of ordinary listings.
  const size_t slash = FPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : FPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? FPath : FPath.substr(slash + 1);
  // For "out/a.png" this gives "out/.a.png.tmp-XXXXXX"; mkostemp replaces the X's in place, so
  // FTemporary then holds the real name.
  FTemporary = folder + "." + name + ".tmp-XXXXXX";
  FDescriptor = mkostemp(FTemporary.data(), O_CLOEXEC);
  if (FDescriptor < 0) {
    const int error = errno;
    throw std::runtime_error("cannot write \"" + FPath + "\": " + std::strerror(error));
  }
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Discard() {
  if (FDescriptor >= 0) {
    ::close(FDescriptor);
    FDescriptor = -1;
    ::unlink(FTemporary.c_str());
  }
}

// The reason is already copied text, so a new errno from Discard cannot alter it.
void TAtomicFile::Fail(const std::string& reason) {
  Discard();
  throw std::runtime_error("cannot write \"" + FPath + "\": " + reason);
}

void TAtomicFile::Write(const void* data, size_t size) {
  if (FDescriptor < 0) throw std::runtime_error("cannot write \"" + FPath + "\": the file is closed");
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(FDescriptor, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(std::strerror(errno));
    }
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
    // A failing Write has already discarded the temporary file; only the input is left to close.
    try {
      Write(buffer, size_t(n));
    } catch (...) {
      ::close(in);
      throw;
    }
  }
  ::close(in);
}

void TAtomicFile::Commit() {
  if (FDescriptor < 0) throw std::runtime_error("cannot write \"" + FPath + "\": the file is closed");
  // mkostemp creates the file readable and writable by its owner only.
  if (::fchmod(FDescriptor, FMode) != 0) Fail(std::strerror(errno));
  // The data must reach the disk before the rename, or a crash could leave an incomplete target.
  if (::fsync(FDescriptor) != 0) Fail(std::strerror(errno));
  const int descriptor = FDescriptor;
  // Cleared first so that the destructor cannot close it again; Discard then does nothing, so the
  // failures below unlink for themselves.
  FDescriptor = -1;
  if (::close(descriptor) != 0) {
    const int error = errno;
    ::unlink(FTemporary.c_str());
    throw std::runtime_error("cannot write \"" + FPath + "\": " + std::strerror(error));
  }
  if (std::rename(FTemporary.c_str(), FPath.c_str()) != 0) {
    const int error = errno;
    ::unlink(FTemporary.c_str());
    throw std::runtime_error("cannot write \"" + FPath + "\": " + std::strerror(error));
  }
}

}  // namespace velmora
