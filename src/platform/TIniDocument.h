#pragma once
// An ini document held in memory, read and written with the classic rules:
// lines are trimmed; empty lines and ";" lines are ignored; "[name]" opens a
// section; "name=value" is an entry (a line without "=" is kept but matches no
// key); lines before the first section are ignored. Section and key names are
// compared without case and the first occurrence is the one read.
//
// Integers are decimal with an optional sign, hexadecimal after "$", or
// hexadecimal after "0x"/"0X" when the value is at least 3 characters long;
// anything else (or an empty value) reads as the default. Booleans are read as
// integers (0 false, other true) and written as "1"/"0". Byte keys keep the
// low 8 bits of the integer read.
//
// The text is UTF-8; callers convert 8-bit Windows-1252 text first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class TIniDocument {
public:
  TIniDocument() = default;
  explicit TIniDocument(std::string_view text) { SetText(text); }

  // Replaces the whole document by the parsed text.
  void SetText(std::string_view text);
  // The document as text, "\r\n" line ends, a blank line between sections.
  std::string Text() const;
  void Clear() { FSections.clear(); }

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in document order.
  std::vector<std::string> Sections() const;
  // The entries (name, value) of the first section of that name, in order,
  // duplicates included; for reading many keys of one section in one pass.
  std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  uint8_t ReadByte(std::string_view section, std::string_view key, uint8_t def) const;

  // Writes into the first section and first key of that name, appending
  // either when it does not exist yet.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void EraseSection(std::string_view section);

  // The integer syntax above; nullopt when the text is not such an integer.
  static std::optional<int32_t> ParseInteger(std::string_view text);
  // Trims characters at or below the space, as the reader does.
  static std::string_view Trim(std::string_view text);
  static bool SameText(std::string_view a, std::string_view b);

private:
  struct TLine {
    std::string Name;   // empty for a line without "="
    std::string Value;  // for a line without "=": the whole line
    bool HasValue = false;
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };
  const TSection* FindSection(std::string_view section) const;
  const TLine* FindLine(std::string_view section, std::string_view key) const;

  std::vector<TSection> FSections;
};

}  // namespace velmora
