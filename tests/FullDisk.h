#pragma once
// A small file system of its own for the tests of a full disk: a tmpfs of a
// given size mounted on a folder (root only), unmounted when the object goes.
// Tests call SkipReason() first and skip with it when it is not empty.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class TFullDisk {
public:
  // Mounts a tmpfs of sizeKb kilobytes on folder (made when missing).
  TFullDisk(const std::string& folder, int sizeKb) : FFolder(folder) {
    if (::geteuid() != 0) {
      FSkipReason = "mounting a small file system needs root";
      return;
    }
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(sizeKb) + "k,mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      FSkipReason = "cannot mount a tmpfs on " + folder + ": " + std::strerror(errno);
      return;
    }
    FMounted = true;
  }
  ~TFullDisk() { Unmount(); }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  // Why the full disk cannot be had here; empty when it is mounted.
  const std::string& SkipReason() const { return FSkipReason; }
  const std::string& Folder() const { return FFolder; }

  // Fills the file system up to its last byte with a file of that name.
  void Fill(const std::string& name) const {
    FILE* f = std::fopen((std::filesystem::path(FFolder) / name).c_str(), "wb");
    if (!f) return;
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof(block), f) == sizeof(block)) {
    }
    std::fclose(f);
  }

  // Unmounts (lazily when something still holds it open).
  void Unmount() {
    if (!FMounted) return;
    if (::umount(FFolder.c_str()) != 0) ::umount2(FFolder.c_str(), MNT_DETACH);
    FMounted = false;
  }

private:
  std::string FFolder;
  std::string FSkipReason;
  bool FMounted = false;
};

}  // namespace testsupport
