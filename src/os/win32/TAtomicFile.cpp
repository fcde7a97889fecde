/*
 * Writes new content to a temporary file beside the target, which keeps its old content until
 * Commit renames the temporary over it. The constructor creates the temporary, Write and WriteFile
 * append to it, and Commit flushes, closes and renames it. FHandle carries the state: once it is
 * NoHandle, after a Commit or a Discard, Write and Commit throw. A failed write, flush or source
 * read discards the temporary, and so does destruction without a Commit.
 */
#include "os/TAtomicFile.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "os/win32/WideText.h"

namespace velmora {

// Windows keeps no permission bits: every access kind gives the file the
// folder's inherited rights, and faKeep keeps the replaced file's attributes
// and rights (ReplaceFileW). Writes go through to the disk (write-through and
// a flush before the rename), so a full disk fails here, never later.

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string LastErrorText() { return SystemErrorText(::GetLastError()); }

}  // namespace

TAtomicFile::TAtomicFile(std::string path, TFileAccess access)
    : FPath(std::move(path)), FTarget(FPath), FAccess(access) {
  static std::atomic<unsigned> sequence{0};
  const size_t slash = FTarget.find_last_of("/\\");
  // The temporary shares the target's folder, so the final rename stays within one volume. For
  // process 1234 and sequence 0, "out/a.bmp" gets "out/.a.bmp.tmp-1234-0".
  const std::string folder = slash == std::string::npos ? "" : FTarget.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
  DWORD error = ERROR_FILE_EXISTS;
  // CREATE_NEW refuses an existing file, so a name already taken only costs another attempt; a
  // different error ends the loop at once.
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u", ::GetCurrentProcessId(), sequence.fetch_add(1));
    FTemporary = folder + "." + name + suffix;
    HANDLE file = ::CreateFileW(WideFromUtf8(FTemporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      FHandle = reinterpret_cast<intptr_t>(file);
      return;
    }
    error = ::GetLastError();
  }
  throw std::runtime_error("cannot write \"" + FPath + "\": " + SystemErrorText(error));
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Discard() {
  if (FHandle != NoHandle) {
    ::CloseHandle(AsHandle(FHandle));
    FHandle = NoHandle;
    ::DeleteFileW(WideFromUtf8(FTemporary).c_str());
  }
}

// Callers pass LastErrorText() as the argument, so the error code is read before Discard makes
// system calls that could overwrite it.
void TAtomicFile::Fail(const std::string& reason) {
  Discard();
  throw std::runtime_error("cannot write \"" + FPath + "\": " + reason);
}

void TAtomicFile::Write(const void* data, size_t size) {
  if (FHandle == NoHandle) throw std::runtime_error("cannot write \"" + FPath + "\": the file is closed");
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // The system call takes a 32-bit count, so a large block goes out in pieces of at most 1 GiB:
    // 2.5 GiB needs at least three calls.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(FHandle), p, chunk, &written, nullptr)) Fail(LastErrorText());
    if (written == 0) Fail("nothing was written");
    p += written;
    size -= written;
    FSize += written;
  }
}

void TAtomicFile::WriteFile(const std::string& source) {
  HANDLE in = ::CreateFileW(WideFromUtf8(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    const std::string reason = LastErrorText();
    Discard();
    throw std::runtime_error("cannot read \"" + source + "\": " + reason);
  }
  std::vector<char> buffer(size_t(1) << 16);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(in, buffer.data(), DWORD(buffer.size()), &n, nullptr)) {
      const std::string reason = LastErrorText();
      ::CloseHandle(in);
      Discard();
      throw std::runtime_error("cannot read \"" + source + "\": " + reason);
    }
    if (n == 0) break;
    // When Write throws from a failed write, it has already discarded the temporary; the source
    // handle is still open and must be closed here.
    try {
      Write(buffer.data(), n);
    } catch (...) {
      ::CloseHandle(in);
      throw;
    }
  }
  ::CloseHandle(in);
}

void TAtomicFile::Commit() {
  if (FHandle == NoHandle) throw std::runtime_error("cannot write \"" + FPath + "\": the file is closed");
  if (!::FlushFileBuffers(AsHandle(FHandle))) Fail(LastErrorText());
  HANDLE file = AsHandle(FHandle);
  // Cleared before the close so that the destructor cannot close the handle again; from here on
  // the failure paths delete the temporary themselves.
  FHandle = NoHandle;
  if (!::CloseHandle(file)) {
    const std::string reason = LastErrorText();
    ::DeleteFileW(WideFromUtf8(FTemporary).c_str());
    throw std::runtime_error("cannot write \"" + FPath + "\": " + reason);
  }
  const std::wstring temporary = WideFromUtf8(FTemporary);
  const std::wstring target = WideFromUtf8(FTarget);
  bool replaced = false;
  // ReplaceFileW needs an existing target. Where there is none, or the replacing fails, the move
  // below puts the file in place instead.
  if (FAccess == TFileAccess::faKeep && ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    replaced = ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr) != 0;
  }
  if (!replaced &&
      !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const std::string reason = LastErrorText();
    ::DeleteFileW(temporary.c_str());
    throw std::runtime_error("cannot write \"" + FPath + "\": " + reason);
  }
}

}  // namespace velmora
