#pragma once
// A file written under a temporary name beside its target and renamed over the
// target only when it is complete, so that no half-written file is ever seen
// under the target's name. A file that is not committed is removed when the
// object goes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace velmora {

class TAtomicFile {
public:
  // Creates the temporary file in the target's folder. Throws
  // std::runtime_error "cannot write "PATH": REASON".
  explicit TAtomicFile(std::string path, mode_t mode = 0644);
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

  // Flushes, gives the file its mode and renames it over the target.
  void Commit();

  const std::string& Path() const { return FPath; }
  const std::string& TemporaryPath() const { return FTemporary; }

private:
  [[noreturn]] void Fail(const std::string& reason);
  void Discard();

  std::string FPath;
  std::string FTemporary;
  mode_t FMode;
  int FDescriptor = -1;
  int64_t FSize = 0;
};

}  // namespace velmora
