#include "os/PrivateFolder.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "os/win32/WideText.h"

namespace velmora {

// On Windows the temporary folder is the user's own (under the profile, its
// access list admits only this user and the system), so a folder made inside
// it is private without further rights set.

namespace {

std::string FolderWithSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  return folder;
}

}  // namespace

std::string TempRoot() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp\\";
  return FolderWithSeparator(Utf8FromWide(std::wstring(buffer, n)));
}

void MakePrivateFolder(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (::CreateDirectoryW(wide.c_str(), nullptr)) return;
  const DWORD createError = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (createError != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES)
    throw std::runtime_error("Cannot create the folder \"" + path + "\": " + SystemErrorText(createError));
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    throw std::runtime_error("Refusing the folder \"" + path + "\": it is a link");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::runtime_error("Refusing the folder \"" + path + "\": it is not a directory");
}

std::string MakeFreshFolder(const std::string& parent) {
  static std::atomic<unsigned> sequence{0};
  const std::string base = FolderWithSeparator(parent) + "velmora-";
  DWORD lastError = ERROR_ALREADY_EXISTS;
  // The process id, the tick count and a sequence number make a name that a
  // few attempts find free; CreateDirectoryW fails on a name already taken.
  for (int attempt = 0; attempt < 100 && lastError == ERROR_ALREADY_EXISTS; ++attempt) {
    const unsigned long long seed = (unsigned long long)::GetCurrentProcessId() * 2654435761ull ^
                                    ::GetTickCount64() * 40503ull ^ (sequence.fetch_add(1) + 1) * 0x9E3779B9ull;
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = base;
    unsigned long long v = seed;
    for (int i = 0; i < 6; ++i, v /= 36) name += Letters[v % 36];
    if (::CreateDirectoryW(WideFromUtf8(name).c_str(), nullptr)) return FolderWithSeparator(name);
    lastError = ::GetLastError();
  }
  throw std::runtime_error("Cannot create a temporary folder under \"" + parent + "\": " + SystemErrorText(lastError));
}

}  // namespace velmora
