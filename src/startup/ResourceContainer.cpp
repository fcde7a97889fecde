#include "startup/ResourceContainer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "os/FileAccess.h"
#include "platform/ByteOrder.h"

namespace velmora {

namespace {

constexpr int MarkerLength = 13;
constexpr size_t BlockSize = 1001;

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

TFilePtr OpenForReading(const std::string& fileName) {
  return TFilePtr(OpenFileForReading(fileName));
}

// A little-endian int32 from the stream; bytes missing at the end read as 0.
int32_t ReadInt32(std::FILE* f) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (std::fread(b, 1, 4, f) == 0) return 0;
  return ReadLeInt32(b);
}

// An output being written: removed again unless it was closed in full.
class TOutput {
public:
  // Creates (or cuts) the output file; never follows a link at that name.
  // Open() is false when it cannot be created.
  explicit TOutput(const std::string& name) : FName(name) {
    if (name.empty()) return;
    FFile = CreateForWriting(name, FRegular);
  }
  ~TOutput() {
    if (!FFile) return;
    std::fclose(FFile);
    Remove();
  }
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  bool Open() const { return FFile != nullptr; }

  // Writes all n bytes; the first failure is kept for Close.
  void Write(const char* data, size_t n) {
    if (FError != 0 || n == 0) return;
    if (std::fwrite(data, 1, n, FFile) != n) FError = errno != 0 ? errno : EIO;
  }
  bool Failed() const { return FError != 0; }

  // Closes the file; a write or the close that failed removes it and throws.
  void Close() {
    std::FILE* file = FFile;
    FFile = nullptr;
    // The last bytes are written here. The flush is checked on its own: the
    // Windows C library's fclose may report success after a flush that
    // failed (a full disk), which would leave a short file unnoticed.
    errno = 0;
    if (std::fflush(file) != 0 && FError == 0) FError = errno != 0 ? errno : EIO;
    if (std::fclose(file) != 0 && FError == 0) FError = errno != 0 ? errno : EIO;
    if (FError == 0) return;
    Remove();
    throw std::runtime_error("cannot write \"" + FName + "\": " + std::strerror(FError));
  }

private:
  // Only a file made here goes: a device or a pipe at that name stays.
  void Remove() const {
    std::error_code ignored;
    if (FRegular) std::filesystem::remove(FName, ignored);
  }

  std::string FName;
  std::FILE* FFile = nullptr;
  bool FRegular = false;
  int FError = 0;
};

// Copies up to size bytes from in to out in 1001-byte chunks, and stops at
// the first write that fails. Otherwise the input is advanced by the bytes
// read, so the next size field is read from its right place. A read error of
// the input throws.
void CopyResource(std::FILE* in, const std::string& inName, TOutput& out, int64_t size) {
  std::array<char, BlockSize> buffer;
  int64_t total = 0;
  while (total < size && !out.Failed()) {
    size_t chunk = static_cast<size_t>(std::min<int64_t>(BlockSize, size - total));
    errno = 0;
    size_t n = std::fread(buffer.data(), 1, chunk, in);
    if (n == 0) {
      if (std::ferror(in))
        throw std::runtime_error("cannot read \"" + inName + "\": " + std::strerror(errno != 0 ? errno : EIO));
      break;
    }
    out.Write(buffer.data(), n);
    total += static_cast<int64_t>(n);
  }
}

void SkipResource(std::FILE* in, int64_t size) {
  if (size > 0) SeekFile(in, size, false);
}

// Whether the bytes at p, each lowered by one, spell the marker.
bool IsRaisedMarker(const uint8_t* p) {
  for (int k = 0; k < MarkerLength; ++k)
    if (static_cast<uint8_t>(p[k] - 1) != static_cast<uint8_t>(MarkerText[k])) return false;
  return true;
}

}  // namespace

// The marker is stored with every byte raised by one, so the engine's own
// plain copy of it never matches. Its first character occurs nowhere else in
// it, so the first match is simply the first place where it stands: the file
// is read in large pieces, each searched for the raised first byte, the last
// bytes of a piece kept for a marker that straddles two pieces.
bool FindContainer(const std::string& FileName, int64_t& DataOffset, int32_t& ResourceCount) {
  TFilePtr file = OpenForReading(FileName);
  if (!file) return false;

  // Pieces of 1 MiB, or the whole file when it is smaller.
  constexpr size_t Carry = MarkerLength - 1;
  size_t pieceSize = size_t(1) << 20;
  if (const TFileInfo facts = OpenFileInfo(file.get()); facts.Kind == TFileKind::fkRegular)
    pieceSize = std::clamp<size_t>(static_cast<size_t>(facts.Size), 4096, pieceSize);
  const std::unique_ptr<uint8_t[]> storage = std::make_unique_for_overwrite<uint8_t[]>(pieceSize + Carry);
  uint8_t* const buffer = storage.get();
  const uint8_t first = static_cast<uint8_t>(MarkerText[0] + 1);
  size_t kept = 0;
  int64_t start = 0;  // the file offset of buffer[0]
  size_t n;
  while ((n = std::fread(buffer + kept, 1, pieceSize, file.get())) > 0) {
    const uint8_t* begin = buffer;
    const uint8_t* end = begin + kept + n;
    for (const uint8_t* p = begin; end - p >= MarkerLength; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, first, static_cast<size_t>(end - p)));
      if (p == nullptr || end - p < MarkerLength) break;
      if (!IsRaisedMarker(p)) continue;
      const int64_t after = start + (p - begin) + MarkerLength;
      if (!SeekFile(file.get(), after, true)) return false;
      DataOffset = after;
      ResourceCount = ReadInt32(file.get());
      return true;
    }
    const size_t have = kept + n;
    kept = std::min(have, Carry);
    std::memmove(buffer, buffer + have - kept, kept);
    start += static_cast<int64_t>(have - kept);
  }
  return false;
}

void ExtractResources(const std::string& FileName, const std::vector<std::string>& Names) {
  int64_t dataOffset = 0;
  int32_t found = 0;
  if (!FindContainer(FileName, dataOffset, found)) return;

  TFilePtr in = OpenForReading(FileName);
  if (!in || !SeekFile(in.get(), dataOffset, true)) return;
  const int64_t count = ReadInt32(in.get());

  for (int64_t k = 1; k <= count && k <= static_cast<int64_t>(Names.size()); ++k) {
    const int64_t size = std::max<int64_t>(0, ReadInt32(in.get()));
    TOutput out(Names[static_cast<size_t>(k - 1)]);
    if (!out.Open()) {
      SkipResource(in.get(), size);
      continue;
    }
    CopyResource(in.get(), FileName, out, size);
    out.Close();
  }
}

std::string FindCutResource(const std::string& FileName) {
  int64_t dataOffset = 0;
  int32_t count = 0;
  if (!FindContainer(FileName, dataOffset, count)) return {};
  const TFileInfo facts = PathInfo(FileName);
  if (facts.Kind == TFileKind::fkMissing || facts.Kind == TFileKind::fkFailed) return {};
  const int64_t fileSize = facts.Size;
  // The sizes stop at the first size field the file does not hold whole.
  const std::vector<int64_t> sizes = ReadResourceSizes(FileName);
  int64_t at = dataOffset + 4;  // the first size field
  for (int32_t k = 1; k <= count; ++k) {
    if (size_t(k) > sizes.size()) return "the size of resource " + std::to_string(k) + " is cut off";
    at += 4;
    const int64_t size = std::max<int64_t>(0, sizes[size_t(k - 1)]);
    if (size > fileSize - at)
      return "resource " + std::to_string(k) + " holds " + std::to_string(fileSize - at) + " of its " +
             std::to_string(size) + " bytes";
    at += size;
  }
  return {};
}

std::vector<int64_t> ReadResourceSizes(const std::string& FileName) {
  std::vector<int64_t> sizes;
  int64_t dataOffset = 0;
  int32_t count = 0;
  if (!FindContainer(FileName, dataOffset, count)) return sizes;

  TFilePtr in = OpenForReading(FileName);
  if (!in || !SeekFile(in.get(), dataOffset + 4, true)) return sizes;
  for (int32_t k = 0; k < count; ++k) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, in.get()) != 4) break;
    const int32_t size = ReadLeInt32(b);
    sizes.push_back(size);
    SkipResource(in.get(), size);
  }
  return sizes;
}

}  // namespace velmora
