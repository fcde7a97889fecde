#pragma once
// Temporary folders for unpacked resources: the system temporary folder, the
// per-program private folder, and fresh folders that are removed again.
#include <string>

namespace velmora {

// TMPDIR when set, else XDG_RUNTIME_DIR, else /tmp; with a trailing "/".
std::string SystemTempFolder();

// The file name (without folder) of the running executable.
std::string CurrentProgramFileName();

// Makes sure the folder exists as a private folder of this user: creates it
// with mode 0700, or accepts an existing one only when it is a real directory
// (not a link) owned by this user with mode 0700. Throws std::runtime_error
// with a message naming the folder and the reason otherwise.
void EnsurePrivateFolder(const std::string& path);

// A new, uniquely named folder of mode 0700 under the given parent, removed
// with everything in it when this object goes.
class TFreshTempFolder {
public:
  explicit TFreshTempFolder(const std::string& parent);
  ~TFreshTempFolder();
  TFreshTempFolder(const TFreshTempFolder&) = delete;
  TFreshTempFolder& operator=(const TFreshTempFolder&) = delete;
  // The folder, with a trailing "/".
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

}  // namespace velmora
