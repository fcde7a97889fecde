#pragma once
// Windows-1252 text, in which every string of a saver, a project and an object
// definition is stored, to and from the UTF-8 that the rest of the program and
// the user see.
#include <string>
#include <string_view>

namespace velmora {

// Every byte maps to one character; the five bytes that Windows-1252 leaves
// undefined map to the control characters of the same number, as Windows does.
std::string Cp1252ToUtf8(std::string_view text);

// Characters that have no Windows-1252 byte become "?".
std::string Utf8ToCp1252(std::string_view text);

// The same, for text that is to be stored: throws std::runtime_error naming the
// first character that has no Windows-1252 byte (as the character and U+XXXX)
// or the offset of the first byte that is not UTF-8.
std::string Utf8ToCp1252Strict(std::string_view text);

}  // namespace velmora
