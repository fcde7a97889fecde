#include "platform/Cp1252.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "platform/CodePage.h"

namespace velmora {
namespace {

// The code point of each byte and back, built once from the code page's table.
struct TCodeTable {
  std::array<char32_t, 256> ToUnicode = CodePageTable();
  std::unordered_map<char32_t, unsigned char> FromUnicode;

  TCodeTable() {
    for (int b = 0; b < 256; ++b) FromUnicode.emplace(ToUnicode[size_t(b)], static_cast<unsigned char>(b));
  }
};

const TCodeTable& Table() {
  static const TCodeTable table;
  return table;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence; invalid input yields U+FFFD and advances one byte.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + size_t(extra) >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
    if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += size_t(extra) + 1;
  return cp;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  const TCodeTable& table = Table();
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, table.ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  const TCodeTable& table = Table();
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = NextCodePoint(text, i);
    auto it = table.FromUnicode.find(cp);
    out += it == table.FromUnicode.end() ? '?' : static_cast<char>(it->second);
  }
  return out;
}

std::string Utf8ToCp1252Strict(std::string_view text) {
  const TCodeTable& table = Table();
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const char32_t cp = NextCodePoint(text, i);
    const bool invalid = cp == 0xFFFD && text.substr(start, i - start) != "\xEF\xBF\xBD";
    if (invalid) throw std::runtime_error("the text is not UTF-8 (byte " + std::to_string(start + 1) + ")");
    auto it = table.FromUnicode.find(cp);
    if (it == table.FromUnicode.end()) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      throw std::runtime_error("the character \"" + std::string(text.substr(start, i - start)) + "\" (" + code +
                               ") has no Windows-1252 form");
    }
    out += static_cast<char>(it->second);
  }
  return out;
}

}  // namespace velmora
