/*
 * Reads a file strictly forward, keeping its own position next to the size noted at opening. The
 * typed reads end in ReadBlock, the one place that calls fread and moves the position, so the
 * limit check and the position cannot drift apart.
 */
#include "project/TMyStream.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "os/FileAccess.h"
#include "platform/ByteOrder.h"

namespace velmora {

TMyStream::TMyStream(const std::string& FileName) {
  std::string reason;
  static const char* const FolderReason = "it is a folder, not a file";
  FFile.reset(OpenFileForReading(FileName, &reason));
  // Windows refuses to open a folder ("Access denied"): name what it is, as
  // the check after an open does elsewhere.
  if (!FFile && PathInfo(FileName).Kind == TFileKind::fkFolder) reason = FolderReason;
  if (!FFile) throw std::runtime_error("Cannot open file \"" + FileName + "\": " + reason);
  // The open handle is asked rather than the path, so kind and size belong to the very file being
  // read.
  const TFileInfo info = OpenFileInfo(FFile.get());
  if (info.Kind != TFileKind::fkRegular)
    throw std::runtime_error("Cannot open file \"" + FileName + "\": " +
                             (info.Kind == TFileKind::fkFolder ? FolderReason : "not a regular file"));
  FSize = info.Size;
}

void TMyStream::CheckCount(int64_t Count) const {
  if (Count < 0) throw std::runtime_error("Negative length " + std::to_string(Count));
  // Comparing with the remainder avoids FPosition + Count, which could overflow for a huge Count.
  if (Count > FSize - FPosition) throw std::runtime_error("Read beyond end of file");
}

void TMyStream::ReadBlock(void* Buffer, int64_t Count) {
  CheckCount(Count);
  // An empty vector may hand over a null pointer, which must not reach fread.
  if (Count == 0) return;
  size_t n = std::fread(Buffer, 1, static_cast<size_t>(Count), FFile.get());
  FPosition += static_cast<int64_t>(n);
  // Catches what the size check cannot: a read failure, or a file that shrank after it was opened.
  if (static_cast<int64_t>(n) != Count) throw std::runtime_error("Read beyond end of file");
}

int32_t TMyStream::ReadInt() {
  uint8_t b[4];
  ReadBlock(b, 4);
  return ReadLeInt32(b);
}

std::string TMyStream::ReadMagic() {
  std::string magic(8, '\0');
  ReadBlock(magic.data(), 8);
  return magic;
}

void TMyStream::ReadToStream(std::vector<uint8_t>& Stream, int64_t Count) {
  CheckCount(Count);
  Stream.resize(static_cast<size_t>(Count));
  ReadBlock(Stream.data(), Count);
}

std::string TMyStream::ReadString() {
  const int32_t length = ReadInt();
  // ReadBlock checks as well, but too late for the string, whose size_t length would turn a
  // negative value into a huge one.
  CheckCount(length);
  std::string text(static_cast<size_t>(length), '\0');
  ReadBlock(text.data(), length);
  return text;
}

}  // namespace velmora
