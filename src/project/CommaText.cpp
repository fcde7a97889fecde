/*
 * Converts between a list of strings and one comma-separated line. Splitting walks a single index
 * through the text, which the quoted-item helper advances past its closing quote; joining adds
 * quotes just where splitting would otherwise break an item apart.
 */
#include "project/CommaText.h"

namespace velmora {

namespace {

// Bytes above 127 are not blank whether char is signed (negative, below 1) or unsigned (above the
// space), so accented letters stay inside items.
bool IsBlank(char c) { return c >= 1 && c <= ' '; }

// A quoted item starting at text[i] (the opening quote): up to the closing
// quote, doubled quotes read as one; an unclosed quote takes the rest.
std::string ExtractQuoted(std::string_view text, size_t& i) {
  std::string item;
  ++i;
  while (i < text.size()) {
    if (text[i] == '"') {
      if (i + 1 < text.size() && text[i + 1] == '"') {
        item += '"';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    item += text[i++];
  }
  return item;
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> items;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  while (i < text.size()) {
    if (text[i] == '"') {
      items.push_back(ExtractQuoted(text, i));
    } else {
      // In "a,,b" the second item starts on a comma, so the scan stops at once and an empty item
      // is stored.
      size_t start = i;
      while (i < text.size() && !IsBlank(text[i]) && text[i] != ',') ++i;
      items.emplace_back(text.substr(start, i - start));
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == ',') {
      // A comma in last position has no item after it to start another round, so its empty item is
      // added here.
      if (i + 1 == text.size()) items.emplace_back();
      do ++i;
      while (i < text.size() && IsBlank(text[i]));
    }
  }
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& line = lines[i];
    bool quote = false;
    // The line say "hi" holds a space and quotes, so it is written as "say ""hi""".
    for (char c : line) quote = quote || c == ',' || c == '"' || IsBlank(c);
    if (!quote) {
      text += line;
      continue;
    }
    text += '"';
    for (char c : line) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace velmora
