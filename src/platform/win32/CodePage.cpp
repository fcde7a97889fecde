// The system's ANSI code page through MultiByteToWideChar.
#include "platform/CodePage.h"

#include <windows.h>

namespace velmora {

// A byte that does not convert to exactly one UTF-16 unit, such as a lone lead byte of a
// double-byte code page, keeps its own value as its code point.
std::array<char32_t, 256> CodePageTable() {
  std::array<char32_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char32_t cp = static_cast<char32_t>(b);
    const char in = static_cast<char>(b);
    wchar_t out[2] = {};
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &in, 1, out, 2) == 1) cp = static_cast<char32_t>(out[0]);
    table[size_t(b)] = cp;
  }
  return table;
}

}  // namespace velmora
