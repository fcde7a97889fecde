/*
 * Gives readers that want paths a place for their data, in memory where possible. A TMemoryFile's
 * path works only while the object lives. The scratch folder is made once, shared through one
 * static string and removed by an exit handler.
 */
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace velmora::fuzz {

TMemoryFile::TMemoryFile(const uint8_t* data, size_t size) {
  FFd = ::memfd_create("velmora-fuzz-input", MFD_CLOEXEC);
  if (FFd < 0) throw std::runtime_error("memfd_create failed");
  size_t done = 0;
  // A write may take fewer bytes than asked; an empty input skips the loop.
  while (done < size) {
    const ssize_t n = ::write(FFd, data + done, size - done);
    if (n <= 0) throw std::runtime_error("cannot write the input");
    done += size_t(n);
  }
  // Opening this path starts at offset 0, although the writes left FFd at the end.
  FPath = "/proc/self/fd/" + std::to_string(FFd);
}

TMemoryFile::~TMemoryFile() {
  if (FFd >= 0) ::close(FFd);
}

namespace {

std::string& FolderName() {
  static std::string folder;
  return folder;
}

void RemoveScratch() {
  std::error_code ignored;
  if (!FolderName().empty()) std::filesystem::remove_all(FolderName(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  std::string& folder = FolderName();
  if (folder.empty()) {
    const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string name = base + "/velmora-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder");
    folder = name + "/";
    // Registered after FolderName's string was built, so at exit it runs before that string is
    // destroyed.
    std::atexit(&RemoveScratch);
  }
  return folder;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

std::string FixtureFolder() { return VELMORA_FIXTURES "/"; }

}  // namespace velmora::fuzz
