#pragma once
// The code page in which containers and projects store their text: Windows-1252
// on Linux, the system's ANSI code page on Windows (read from the system).
#include <array>

namespace velmora {

// The Unicode code point of each byte of that code page; a byte the code page
// leaves undefined (or one that only begins a longer sequence) keeps its own
// number, as Windows maps the undefined bytes of Windows-1252.
std::array<char32_t, 256> CodePageTable();

}  // namespace velmora
