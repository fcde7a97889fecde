#pragma once
// Reading files, and what a name in the file system stands for: the few
// things the readers need beyond the standard streams.
#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora {

enum class TFileKind : uint8_t {
  fkMissing,  // nothing at that name
  fkRegular,
  fkFolder,
  fkOther,   // a device, a pipe, a socket
  fkFailed,  // the system could not tell; Error says why
};

struct TFileInfo {
  TFileKind Kind = TFileKind::fkMissing;
  int64_t Size = 0;   // bytes, for a regular file
  std::string Error;  // the system's reason, for fkMissing and fkFailed
};

// What path names, links followed.
TFileInfo PathInfo(const std::string& path);
// What an open file is.
TFileInfo OpenFileInfo(std::FILE* file);

// Opens a file for binary reading, not inherited by programs this one starts;
// nullptr with the reason in error when it cannot.
std::FILE* OpenFileForReading(const std::string& path, std::string* error = nullptr);
// Creates (or empties) a file for binary writing, private to this user, never
// through a link at that name; nullptr when it cannot. regular tells whether
// what was opened is a regular file (a device or pipe at that name is not).
std::FILE* CreateForWriting(const std::string& path, bool& regular);

// Moves the read position of file to offset from its start (fromStart) or
// from the current position; false when the system refuses.
bool SeekFile(std::FILE* file, int64_t offset, bool fromStart);

}  // namespace velmora
