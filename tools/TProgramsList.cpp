/*
 * Reads the "programs" resource out of a settings text, edits its entries and writes the text back
 * with only that block changed. The constructor finds the block, joins its continued lines and
 * splits the value into entries; Text does the reverse. WithEntry and WithoutEntry build on both
 * and recognise an entry by a program path among the words of its command, not by its display
 * name. ShellWord quotes a word so that CommandWords reads the same word back.
 */
#include "TProgramsList.h"

#include <algorithm>
#include <cctype>

namespace velmora::tools {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The position just after "programs:" when the line is that resource ("programs",
// "*programs" or "xscreensaver.programs", blanks before the colon); npos otherwise.
size_t ValueStart(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const size_t nameEnd = line.find_first_of(": \t", i);
  if (nameEnd == std::string::npos) return std::string::npos;
  std::string name = line.substr(i, nameEnd - i);
  // Only the last component counts, so "*programs" and "xscreensaver.programs" match while
  // "myprograms" does not.
  const size_t sep = name.find_last_of(".*");
  if (sep != std::string::npos) name = name.substr(sep + 1);
  if (name != "programs") return std::string::npos;
  size_t colon = nameEnd;
  while (colon < line.size() && IsBlank(line[colon])) ++colon;
  return colon < line.size() && line[colon] == ':' ? colon + 1 : std::string::npos;
}

// A line ending in an odd number of backslashes continues on the next one.
bool Continues(const std::string& line) {
  // Backslashes pair up as escaped ones: two at the end are a literal backslash and end the value,
  // three are one literal backslash and a continuation.
  size_t n = 0;
  while (n < line.size() && line[line.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

// Splits a resource value at its "\n" separators; other escapes stay as written.
std::vector<std::string> SplitEntries(const std::string& value) {
  std::vector<std::string> entries;
  std::string current;
  auto finish = [&] {
    std::string e = Trimmed(current);
    // Empty pieces are dropped, so the separator after the last entry adds no blank entry.
    if (!e.empty()) entries.push_back(e);
    current.clear();
  };
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      if (value[i + 1] == 'n') {
        finish();
      } else {
        // The escape is copied as a pair and both characters are passed over, so in "\\n" the
        // second backslash cannot pair with the n and be taken for a separator.
        current += value.substr(i, 2);
      }
      ++i;
    } else if (value[i] == '\n') {
      finish();
    } else {
      current += value[i];
    }
  }
  finish();
  return entries;
}

// Where the quoted name of an entry would begin: after "-" and a visual ("GL:").
size_t NameStart(const std::string& entry) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < entry.size() && IsBlank(entry[i])) ++i;
  };
  skipBlanks();
  if (i < entry.size() && entry[i] == '-') ++i;
  skipBlanks();
  // A visual is one word ending in ":" before anything else.
  size_t w = i;
  while (w < entry.size() && (std::isalnum(static_cast<unsigned char>(entry[w])) || entry[w] == '-' || entry[w] == '_'))
    ++w;
  // In "- GL: "Name" cmd" the word GL ends at a colon and is skipped. In "maze -root" the word
  // ends at a blank, so i stays on the m.
  if (w > i && w < entry.size() && entry[w] == ':') i = w + 1;
  skipBlanks();
  return i;
}

// The command part of an entry: after "-", a visual ("GL:") and a quoted name.
std::string CommandPart(const std::string& entry) {
  size_t i = NameStart(entry);
  if (i < entry.size() && entry[i] == '"') {
    const size_t close = entry.find('"', i + 1);
    // Without a closing quote the command part starts at the opening quote itself.
    if (close != std::string::npos) i = close + 1;
  }
  return entry.substr(i);
}

}  // namespace

TProgramsList::TProgramsList(const std::string& text) : FText(text) {
  // The last "programs" resource in the text is the one that counts.
  size_t lineStart = 0;
  bool continued = false;  // the line is the continuation of another resource
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trimmed(line);
    const bool comment = !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == '!');
    // A continuation line of another resource is never taken for the start of this one, even if it
    // reads "programs:".
    const size_t valueStart = comment || continued ? std::string::npos : ValueStart(line);
    if (valueStart == std::string::npos) {
      continued = !comment && Continues(line);
      lineStart = lineEnd + 1;
      continue;
    }
    std::string value;
    size_t blockEnd = lineStart;
    std::string part = line.substr(valueStart);
    for (;;) {
      std::string content = part;
      if (!content.empty() && content.back() == '\r') content.pop_back();
      const bool more = Continues(content);
      // The continuation backslash goes and the lines join without a newline. A line ending in
      // "\n\" thus leaves its "\n", which SplitEntries later uses as the separator.
      value += more ? content.substr(0, content.size() - 1) : content;
      // The block includes its final newline; the minimum covers a last line that has none.
      blockEnd = std::min(lineEnd + 1, text.size());
      if (!more || lineEnd >= text.size()) break;
      const size_t next = lineEnd + 1;
      lineEnd = text.find('\n', next);
      if (lineEnd == std::string::npos) lineEnd = text.size();
      part = text.substr(next, lineEnd - next);
    }
    FFound = true;
    // The range is half open, in offsets into FText. Each later resource overwrites it together
    // with the entries, which is how the last one wins.
    FBlockBegin = lineStart;
    FBlockEnd = blockEnd;
    FEntries = SplitEntries(value);
    lineStart = blockEnd > lineStart ? blockEnd : lineEnd + 1;
  }
}

bool TProgramsList::NamesPath(size_t index, const std::string& path) const {
  // Whole words are compared after unquoting, so /opt/a does not match /opt/ab, and a quoted path
  // still matches.
  const std::vector<std::string> words = CommandWords(FEntries[index]);
  return std::find(words.begin(), words.end(), path) != words.end();
}

std::string TProgramsList::Text() const {
  // One entry per line, as the daemon's own files hold them.
  std::string block = FEntries.empty() ? "programs:\n" : "programs:\t\t\\\n";
  // Each entry is followed by the two characters "\n", and each but the last also by a
  // continuation backslash. Entries kept their escapes when split, so they go back as they were.
  for (size_t i = 0; i < FEntries.size(); ++i)
    block += "  " + FEntries[i] + "\t\t\\n" + (i + 1 < FEntries.size() ? "\\\n" : "\n");
  if (FFound) return FText.substr(0, FBlockBegin) + block + FText.substr(FBlockEnd);
  std::string before = FText;
  if (!before.empty() && before.back() != '\n') before += '\n';
  return before + block;
}

std::string TProgramsList::WithEntry(const std::optional<std::string>& userText, const std::string& appDefaultsText,
                                     const std::string& entry, const std::string& path) {
  TProgramsList list(userText.value_or(""));
  // The new block holds just FEntries, so a user text without the resource starts from the
  // defaults; otherwise it would list the new entry alone. A resource that is present but empty
  // stays empty.
  if (!list.Found()) list.FEntries = TProgramsList(appDefaultsText).Entries();
  bool replaced = false;
  for (size_t i = 0; i < list.FEntries.size(); ++i) {
    if (!list.NamesPath(i, path)) continue;
    if (replaced) {
      // Stepping i back makes the loop look at the entry that moved into this place.
      list.FEntries.erase(list.FEntries.begin() + static_cast<std::ptrdiff_t>(i--));
    } else {
      // The first match is replaced where it stands, keeping its position; further matches are
      // removed.
      list.FEntries[i] = entry;
      replaced = true;
    }
  }
  if (!replaced) list.FEntries.push_back(entry);
  return list.Text();
}

std::string TProgramsList::WithoutEntry(const std::string& userText, const std::string& path) {
  TProgramsList list(userText);
  const size_t before = list.FEntries.size();
  for (size_t i = 0; i < list.FEntries.size(); ++i)
    if (list.NamesPath(i, path)) list.FEntries.erase(list.FEntries.begin() + static_cast<std::ptrdiff_t>(i--));
  // With no match the user's text is returned as it was, not laid out anew by Text.
  return list.FEntries.size() == before ? userText : list.Text();
}

std::string TProgramsList::NameOf(const std::string& entry) {
  const size_t i = NameStart(entry);
  // An entry without a quoted name, or with an unclosed one, gives an empty name.
  if (i >= entry.size() || entry[i] != '"') return {};
  const size_t close = entry.find('"', i + 1);
  return close == std::string::npos ? std::string() : entry.substr(i + 1, close - i - 1);
}

std::string TProgramsList::DistinctName(const std::string& name, const std::string& path,
                                        const std::string& qualifier) const {
  // An entry that runs the same path is no clash, so adding a program again keeps its name. If
  // another program has "Fish", a qualifier "new" gives "Fish (new)".
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (NameOf(FEntries[i]) == name && !NamesPath(i, path)) return name + " (" + qualifier + ")";
  return name;
}

std::vector<std::string> TProgramsList::CommandWords(const std::string& entry) {
  const std::string command = CommandPart(entry);
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the word's text so that an empty quoted word counts: "a '' b" gives three
  // words.
  bool inWord = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (IsBlank(c)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const size_t close = command.find('\'', i + 1);
      // Nothing is an escape inside single quotes; an unclosed quote takes the rest of the
      // command.
      const size_t end = close == std::string::npos ? command.size() : close;
      word += command.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        // In double quotes a backslash escapes only a double quote, a backslash, a dollar sign or
        // a backtick; before other characters it stays in the word.
        if (command[i] == '\\' && i + 1 < command.size() && std::string("\"\\$`").find(command[i + 1]) != std::string::npos)
          ++i;
        word += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string TProgramsList::ShellWord(const std::string& word) {
  // An empty word is not plain, since it would vanish from the command; it becomes ''.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string("/._+-,:@%=").find(c) != std::string::npos;
  });
  if (plain) return word;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, the quote added in
  // double quotes and the quoting reopened: it's becomes 'it'"'"'s'.
  for (char c : word) out += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  return out + "'";
}

}  // namespace velmora::tools
