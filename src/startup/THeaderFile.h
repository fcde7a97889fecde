#pragma once
// The header of a resource container (resource 1): an ini text with the one
// section "Header" naming every resource and carrying the music choice and the
// two volumes chosen when the saver was built.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TIniDocument.h"

namespace velmora {

class THeaderFile {
public:
  // The file name every container's header is unpacked under.
  static constexpr const char* FileName = "ZQHeader.dat";

  THeaderFile() = default;
  // Parses the header's 8-bit (Windows-1252) text.
  static THeaderFile FromText(std::string_view text);
  // Reads a header file; a missing or unreadable file reads as an empty header.
  static THeaderFile FromFile(const std::string& path);

  // "ResCount": the number of resources, the header included (0 when missing).
  int32_t ResCount() const;
  // "Res" + i: the file name resource i + 1 is unpacked under (UTF-8).
  std::string Res(int32_t i) const;
  bool Music() const;
  // "MusicFile": only its extension is used.
  std::string MusicFile() const;
  int32_t MusicVolume() const;
  int32_t SoundVolume() const;

private:
  TIniDocument FIni;
};

// A name that can only mean a file directly inside a folder: not empty, no
// "/", "\" or ":", not "." or "..", no NUL.
bool IsBareFileName(std::string_view name);

}  // namespace velmora
