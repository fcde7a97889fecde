/*
 * Finds the password function in a system library at run time and calls it, so the program still
 * starts where the library or function does not exist.
 */
#include "winconfig/TPasswordChange.h"

#include <windows.h>

#include <cstdio>

#include "os/win32/WideText.h"

namespace velmora {

namespace {

// What the system library exports: registry key name, owner, two reserved zeros.
using TPwdChangePasswordA = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

constexpr char FunctionName[] = "PwdChangePasswordA";
constexpr char ScreenSaverKey[] = "SCRSAVE";
constexpr char LibraryName[] = "MPR.DLL";

}  // namespace

std::string TPasswordChange::SystemLibrary() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so only a result below
  // MAX_PATH is a path.
  std::string folder = n > 0 && n < MAX_PATH ? Utf8FromWide(std::wstring(buffer, n)) : std::string();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + LibraryName;
}

int TPasswordChange::Run(const std::string& Library, std::optional<int32_t> Owner) {
  HMODULE module = ::LoadLibraryW(WideFromUtf8(Library).c_str());
  if (!module) return 0;
  int status = 0;
  if (auto change = reinterpret_cast<TPwdChangePasswordA>(reinterpret_cast<void*>(::GetProcAddress(module, FunctionName)))) {
    // The owner matters only once the function is found; without the function the result is 0 even
    // when no owner was given.
    if (Owner) {
      change(ScreenSaverKey, reinterpret_cast<HWND>(static_cast<intptr_t>(*Owner)), 0, nullptr);
    } else {
      std::fprintf(stderr, "The password change needs the number of its owner window after /A.\n");
      status = 1;
    }
  }
  ::FreeLibrary(module);
  return status;
}

}  // namespace velmora
