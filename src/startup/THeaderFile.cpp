/*
 * Turns a container's header text into a key lookup, and builds such text from a list of names and
 * sound choices. Reading is lenient: a file that does not open, a missing key or a number that
 * does not parse yields an empty text or a default. Writing is strict and throws instead of
 * storing a name it could not carry. The text is converted from Windows-1252 on the way in and
 * back on the way out, so callers handle UTF-8 in between.
 */
#include "startup/THeaderFile.h"

#include <fstream>
#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/Cp1252.h"
#include "platform/TIniDocument.h"

namespace velmora {

namespace {
constexpr const char* Section = "Header";

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The i of a lower-cased key that Res(i) reads: "res" and i as
// std::to_string writes it (no sign, no leading zero).
std::optional<int32_t> ResIndex(std::string_view key) {
  // Four characters are "res" and one digit, thirteen are "res" and ten digits, the longest an
  // int32_t can need. The upper bound also keeps the sum below well inside 64 bits.
  if (key.size() < 4 || key.size() > 13 || key.substr(0, 3) != "res") return std::nullopt;
  const std::string_view digits = key.substr(3);
  // "res07" is refused because Res(7) looks up "res7" and would never find it; "res0" alone
  // passes.
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

THeaderFile THeaderFile::FromText(std::string_view text) {
  THeaderFile header;
  const TIniDocument ini(Cp1252ToUtf8(text));
  // The first key of a name is the one read, as the document reads it.
  for (auto& [name, value] : ini.SectionValues(Section)) header.FValues.try_emplace(LowerAscii(name), std::move(value));
  // Keys "Res0", "Res1" and "Res7" give a limit of 8: gaps count as missing entries below it. At
  // INT32_MAX the limit stays put, since adding one would overflow.
  for (const auto& entry : header.FValues) {
    if (const std::optional<int32_t> i = ResIndex(entry.first); i && *i >= header.FResKeyLimit)
      header.FResKeyLimit = *i == INT32_MAX ? INT32_MAX : *i + 1;
  }
  return header;
}

THeaderFile THeaderFile::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return THeaderFile();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromText(text);
}

// Keys are stored lower-cased, so the key asked for is lowered the same way. The pointer refers
// into the map and lasts only as long as this header.
const std::string* THeaderFile::Find(std::string_view key) const {
  const auto found = FValues.find(LowerAscii(key));
  return found == FValues.end() ? nullptr : &found->second;
}

int32_t THeaderFile::ReadInteger(std::string_view key, int32_t def) const {
  const std::string* value = Find(key);
  return value ? TIniDocument::ParseInteger(*value).value_or(def) : def;
}

int32_t THeaderFile::ResCount() const { return ReadInteger("ResCount", 0); }

std::string THeaderFile::Res(int32_t i) const {
  const std::string* value = Find("Res" + std::to_string(i));
  return value ? *value : std::string();
}

bool THeaderFile::Music() const { return ReadInteger("Music", 0) != 0; }

std::string THeaderFile::MusicFile() const {
  const std::string* value = Find("MusicFile");
  return value ? *value : std::string();
}

int32_t THeaderFile::MusicVolume() const { return ReadInteger("MusicVolume", 100); }

int32_t THeaderFile::SoundVolume() const { return ReadInteger("SoundVolume", 100); }

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length of 4 keeps the NUL in the searched set; without it the view would end
  // before the NUL.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::string WriteHeaderText(const THeaderContent& content) {
  std::string text = "[Header]\r\nResCount=" + std::to_string(content.Res.size()) + "\r\n";
  for (size_t i = 0; i < content.Res.size(); ++i) {
    // The same test the extractor applies on unpacking, so a name it would refuse stops the
    // writing here.
    if (!IsBareFileName(content.Res[i]))
      throw std::runtime_error("\"" + content.Res[i] + "\" is not a bare file name for a resource");
    text += "Res" + std::to_string(i) + "=" + content.Res[i] + "\r\n";
  }
  text += std::string("Music=") + (content.Music ? "1" : "0") + "\r\n";
  text += "MusicFile=" + content.MusicFile + "\r\n";
  text += "MusicVolume=" + std::to_string(content.MusicVolume) + "\r\n";
  text += "SoundVolume=" + std::to_string(content.SoundVolume) + "\r\n";
  text += std::string("Sound=") + (content.Sound ? "1" : "0") + "\r\n";
  return Utf8ToCp1252Strict(text);
}

}  // namespace velmora
