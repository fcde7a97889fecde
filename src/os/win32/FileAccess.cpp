/*
 * Finds out what a path or an open file is, and opens and positions standard streams, over Win32
 * and the C runtime. Paths come in as UTF-8 and are widened for the system. PathInfo asks by name,
 * while OpenFileInfo goes from the stream to its descriptor and handle and sorts that.
 */
#include "os/FileAccess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "os/win32/WideText.h"

namespace velmora {

namespace {

TFileInfo InfoOfHandle(HANDLE file) {
  const DWORD type = ::GetFileType(file);
  // FILE_TYPE_UNKNOWN can also be a valid answer, so the last error tells a failure from a type
  // the system does not know.
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
    return {TFileKind::fkFailed, 0, SystemErrorText(::GetLastError())};
  if (type != FILE_TYPE_DISK) return {TFileKind::fkOther, 0, {}};
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!::GetFileInformationByHandle(file, &facts)) return {TFileKind::fkFailed, 0, SystemErrorText(::GetLastError())};
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {TFileKind::fkFolder, 0, {}};
  // The size comes in two 32-bit halves, and the high one is widened before the shift: high 1 and
  // low 5 make 4294967301.
  return {TFileKind::fkRegular, int64_t((uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow), {}};
}

}  // namespace

TFileInfo PathInfo(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  if (!::GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &facts)) {
    const DWORD error = ::GetLastError();
    // A malformed name or an unreachable network path counts as nothing there; other errors, such
    // as denied access, mean the system could not tell.
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
    return {missing ? TFileKind::fkMissing : TFileKind::fkFailed, 0, SystemErrorText(error)};
  }
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {TFileKind::fkFolder, 0, {}};
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {TFileKind::fkOther, 0, {}};
  return {TFileKind::fkRegular, int64_t((uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow), {}};
}

TFileInfo OpenFileInfo(std::FILE* file) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(file));
  if (handle == -1) return {TFileKind::fkFailed, 0, "not an open file"};
  return InfoOfHandle(reinterpret_cast<HANDLE>(handle));
}

std::FILE* OpenFileForReading(const std::string& path, std::string* error) {
  // "N": the handle is not inherited by programs this one starts.
  std::FILE* file = ::_wfopen(WideFromUtf8(path).c_str(), L"rbN");
  if (!file && error) *error = SystemErrorText(::GetLastError());
  return file;
}

std::FILE* CreateForWriting(const std::string& path, bool& regular) {
  regular = false;
  // A link at that name is opened itself, never followed, and then refused as
  // not regular.
  HANDLE handle = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION facts{};
  // The file's attributes are asked for only when the handle is a disk file; if they cannot be
  // read, regular stays false.
  regular = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &facts) &&
            !(facts.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  // On success the descriptor owns the handle, and after _fdopen the stream owns the descriptor,
  // so each failure below closes just the current owner.
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(descriptor, "wb");
  if (!file) ::_close(descriptor);
  return file;
}

bool SeekFile(std::FILE* file, int64_t offset, bool fromStart) {
  // long has 32 bits on Windows, so plain fseek could not take offsets of 2 GB and more.
  return ::_fseeki64(file, offset, fromStart ? SEEK_SET : SEEK_CUR) == 0;
}

}  // namespace velmora
