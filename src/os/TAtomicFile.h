#pragma once
// A file written under a temporary name beside its target and renamed over the
// target only when it is complete, so that no half-written file is ever seen
// under the target's name. A file that is not committed is removed when the
// object goes. Every file the programs replace is written through this class.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Who may use the finished file.
enum class TFileAccess : uint8_t {
  faShared,   // everyone reads it, its owner writes it (a picture, a project)
  faProgram,  // as faShared, and it runs as a program
  faPrivate,  // its owner only
  // Whatever the replaced file allowed; a new file gets the user's default.
  // Through a symbolic link its target is replaced and the link stays.
  faKeep,
};

class TAtomicFile {
public:
  // Creates the temporary file in the target's folder. Throws
  // std::runtime_error "cannot write "PATH": REASON".
  explicit TAtomicFile(std::string path, TFileAccess access = TFileAccess::faShared);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Appends the whole of another file; its read errors name that file.
  void WriteFile(const std::string& source);
  // Bytes written so far.
  int64_t Size() const { return FSize; }

  // Flushes to the disk, gives the file its access and renames it over the
  // target.
  void Commit();

  const std::string& Path() const { return FPath; }
  const std::string& TemporaryPath() const { return FTemporary; }

private:
  [[noreturn]] void Fail(const std::string& reason);
  void Discard();

  std::string FPath;    // as the caller named it (for messages)
  std::string FTarget;  // the file replaced: FPath, or a link's target
  std::string FTemporary;
  TFileAccess FAccess;
  // The open temporary file, as an opaque handle of the system's implementation.
  static constexpr intptr_t NoHandle = -1;
  intptr_t FHandle = NoHandle;
  int64_t FSize = 0;
};

}  // namespace velmora
