#include "startup/THeaderFile.h"

#include <fstream>
#include <iterator>

#include "platform/Cp1252.h"

namespace velmora {

namespace {
constexpr const char* Section = "Header";
}

THeaderFile THeaderFile::FromText(std::string_view text) {
  THeaderFile header;
  header.FIni.SetText(Cp1252ToUtf8(text));
  return header;
}

THeaderFile THeaderFile::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return THeaderFile();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromText(text);
}

int32_t THeaderFile::ResCount() const { return FIni.ReadInteger(Section, "ResCount", 0); }

std::string THeaderFile::Res(int32_t i) const { return FIni.ReadString(Section, "Res" + std::to_string(i), ""); }

bool THeaderFile::Music() const { return FIni.ReadBool(Section, "Music", false); }

std::string THeaderFile::MusicFile() const { return FIni.ReadString(Section, "MusicFile", ""); }

int32_t THeaderFile::MusicVolume() const { return FIni.ReadInteger(Section, "MusicVolume", 100); }

int32_t THeaderFile::SoundVolume() const { return FIni.ReadInteger(Section, "SoundVolume", 100); }

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace velmora
