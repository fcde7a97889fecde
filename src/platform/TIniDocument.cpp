/*
 * Parses INI text into sections and lines kept in file order, answers typed look-ups on them and
 * writes them back as text. Reads of a key go through FindLine, which relies on FindSection; the
 * integer, bool and byte reads share ParseInteger, and the typed writes end in WriteString. Names
 * match without regard to ASCII case. Comments and blank lines are dropped while parsing, so Text
 * does not bring them back.
 */
#include "platform/TIniDocument.h"

#include <algorithm>

namespace velmora {

// Strips control characters as well as spaces. The unsigned cast matters where char is signed:
// bytes from 0x80 up would otherwise be negative and be trimmed as if they were blanks.
std::string_view TIniDocument::Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

bool TIniDocument::SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only A to Z are folded, whatever the locale; other bytes, such as those of UTF-8 letters,
    // must be identical.
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void TIniDocument::SetText(std::string_view text) {
  FSections.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    // CR LF counts as one line end.
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      FSections.push_back(TSection{std::string(Trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    // Lines before the first section header have no section to join and are dropped.
    if (FSections.empty()) continue;
    TLine entry;
    // The first '=' splits the line, so "a=b=c" gives the name "a" and the value "b=c". A line
    // without one is kept whole in Value with HasValue false: Text writes it back, but key
    // look-ups pass over it.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      entry.Value = std::string(line);
    } else {
      entry.Name = std::string(Trim(line.substr(0, eq)));
      entry.Value = std::string(Trim(line.substr(eq + 1)));
      entry.HasValue = true;
    }
    FSections.back().Lines.push_back(std::move(entry));
  }
}

std::string TIniDocument::Text() const {
  std::string out;
  for (size_t s = 0; s < FSections.size(); ++s) {
    // The blank line goes between sections only. SetText skips blank lines, so repeated loading
    // and saving does not pile them up.
    if (s > 0) out += "\r\n";
    out += "[" + FSections[s].Name + "]\r\n";
    for (const TLine& line : FSections[s].Lines) {
      out += line.HasValue ? line.Name + "=" + line.Value : line.Value;
      out += "\r\n";
    }
  }
  return out;
}

const TIniDocument::TSection* TIniDocument::FindSection(std::string_view section) const {
  // With duplicate sections the first one wins, and keys that stand only in a later one are not
  // found. The pointer leads into FSections, so it must not be held across a change to the
  // document.
  for (const TSection& s : FSections)
    if (SameText(s.Name, section)) return &s;
  return nullptr;
}

const TIniDocument::TLine* TIniDocument::FindLine(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (!s) return nullptr;
  for (const TLine& line : s->Lines)
    if (line.HasValue && SameText(line.Name, key)) return &line;
  return nullptr;
}

bool TIniDocument::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniDocument::ValueExists(std::string_view section, std::string_view key) const {
  return FindLine(section, key) != nullptr;
}

std::vector<std::string> TIniDocument::Sections() const {
  std::vector<std::string> names;
  for (const TSection& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::pair<std::string, std::string>> TIniDocument::SectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> values;
  if (const TSection* s = FindSection(section))
    for (const TLine& line : s->Lines)
      if (line.HasValue) values.emplace_back(line.Name, line.Value);
  return values;
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const TLine* line = FindLine(section, key);
  // A key that is present with an empty value yields the empty string, not def.
  return line ? line->Value : std::string(def);
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes an optional sign, then decimal digits, or hex digits after "$" or "0x". The whole text
// must fit this form: "12a", "-" and "$" all give nullopt, and so does a number out of range.
std::optional<int32_t> TIniDocument::ParseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  bool hex = false;
  if (!body.empty() && body.front() == '$') {
    hex = true;
    body.remove_prefix(1);
  } else if (text.size() >= 3 && body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    hex = true;
    body.remove_prefix(2);
  }
  if (body.empty()) return std::nullopt;
  uint64_t value = 0;
  if (hex) {
    // Up to 32 bits; a value with the top bit set wraps to a negative integer.
    for (char c : body) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + uint64_t(d);
      // Checking after every digit keeps value far below the 64-bit limit, so a very long run of
      // digits cannot wrap round into range.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    // Negation is done unsigned, where wrapping is defined: "-$10" gives -16, and "$FFFFFFFF"
    // without a sign gives -1.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  for (char c : body) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
    // The limit lets 2147483648 through because it is valid after a minus sign; the check below
    // the loop refuses it without one.
    if (value > 0x80000000ull) return std::nullopt;
  }
  if (!negative && value > 0x7FFFFFFFull) return std::nullopt;
  // Negating in 64 bits lets -2147483648 form without overflow.
  int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return static_cast<int32_t>(signedValue);
}

int32_t TIniDocument::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const TLine* line = FindLine(section, key);
  if (!line) return def;
  // A missing key and a value that does not parse both fall back to def.
  return ParseInteger(line->Value).value_or(def);
}

bool TIniDocument::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero number counts as true; a word such as "yes" does not parse and gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

uint8_t TIniDocument::ReadByte(std::string_view section, std::string_view key, uint8_t def) const {
  // Keeps the low 8 bits instead of clamping: 256 reads as 0 and -1 as 255.
  return static_cast<uint8_t>(ReadInteger(section, key, def) & 0xFF);
}

void TIniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  auto s = std::find_if(FSections.begin(), FSections.end(), [&](const TSection& x) { return SameText(x.Name, section); });
  if (s == FSections.end()) {
    FSections.push_back(TSection{std::string(section), {}});
    // push_back may move the sections, so the iterator is taken afresh.
    s = FSections.end() - 1;
  }
  // The first matching line is changed in place and keeps its position; a new key goes to the end
  // of the section.
  for (TLine& line : s->Lines) {
    if (line.HasValue && SameText(line.Name, key)) {
      line.Value = std::string(value);
      return;
    }
  }
  s->Lines.push_back(TLine{std::string(key), std::string(value), true});
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniDocument::EraseSection(std::string_view section) {
  // Removes every section of that name, so a duplicate cannot come to light once the first is
  // gone.
  std::erase_if(FSections, [&](const TSection& s) { return SameText(s.Name, section); });
}

}  // namespace velmora
