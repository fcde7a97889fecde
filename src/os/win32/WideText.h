#pragma once
// UTF-8 (the program's own text, file names included) to and from the UTF-16
// of the wide Win32 functions, and the system's message for an error code.
#include <string>

namespace velmora {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The system's text for a GetLastError() code, without the trailing line end.
std::string SystemErrorText(unsigned long code);

}  // namespace velmora
