#include "os/OwnPath.h"

#include <windows.h>

#include <vector>

#include "os/win32/WideText.h"

namespace velmora {

std::string ExecutablePath() {
  // The buffer grows until the whole path fits (long paths exceed MAX_PATH).
  for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) return {};
    if (n < size) return Utf8FromWide(std::wstring(buffer.data(), n));
  }
  return {};
}

const char* PathSeparators() { return "\\/"; }

}  // namespace velmora
