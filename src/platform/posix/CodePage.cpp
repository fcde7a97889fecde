// Windows-1252 through iconv.
#include "platform/CodePage.h"

#include <iconv.h>

#include <cstdint>

namespace velmora {

// Converts each byte on its own; when iconv_open fails, every entry simply equals its byte number.
// Naming the byte order (LE) keeps iconv from writing a byte order mark first.
std::array<char32_t, 256> CodePageTable() {
  std::array<char32_t, 256> table{};
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  for (int b = 0; b < 256; ++b) {
    char32_t cp = static_cast<char32_t>(b);  // undefined bytes keep their number
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in = static_cast<char>(b);
      uint32_t out = 0;
      char* inPtr = &in;
      char* outPtr = reinterpret_cast<char*>(&out);
      size_t inLeft = 1, outLeft = sizeof out;
      // Resets the conversion state, so a rejected byte cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        cp = static_cast<char32_t>(out);
    }
    table[size_t(b)] = cp;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return table;
}

}  // namespace velmora
