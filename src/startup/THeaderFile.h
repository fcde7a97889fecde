#pragma once
// The header of a resource container (resource 1): an ini text with the one
// section "Header" naming every resource and carrying the music choice and the
// two volumes chosen when the saver was built.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  // One past the largest i that has a "Res" + i key (0 when none): every
  // entry from there on is missing, however large "ResCount" is.
  int32_t ResKeyLimit() const { return FResKeyLimit; }
  bool Music() const;
  // "MusicFile": only its extension is used.
  std::string MusicFile() const;
  int32_t MusicVolume() const;
  int32_t SoundVolume() const;

private:
  // The value of a key of the "Header" section (nullptr when missing).
  const std::string* Find(std::string_view key) const;
  int32_t ReadInteger(std::string_view key, int32_t def) const;

  // The "Header" section indexed once by lower-cased key, so that reading
  // every "Res" key of a long header stays linear. The rules are the ini
  // document's: the first section of that name and the first key of a name.
  std::unordered_map<std::string, std::string> FValues;
  int32_t FResKeyLimit = 0;
};

// What a header names and carries, for writing one.
struct THeaderContent {
  std::vector<std::string> Res;  // resource file names (UTF-8), the header's own first
  bool Music = false;
  std::string MusicFile;
  int32_t MusicVolume = 100;
  int32_t SoundVolume = 100;
  bool Sound = false;
};

// The header text a container stores: the "Header" section with "ResCount",
// "Res0".., "Music", "MusicFile", "MusicVolume", "SoundVolume" and "Sound",
// CR LF line ends, Windows-1252. Throws std::runtime_error for a name that is
// not a bare file name or has no Windows-1252 form.
std::string WriteHeaderText(const THeaderContent& content);

// A name that can only mean a file directly inside a folder: not empty, no
// "/", "\" or ":", not "." or "..", no NUL.
bool IsBareFileName(std::string_view name);

}  // namespace velmora
