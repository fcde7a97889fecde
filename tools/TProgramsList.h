#pragma once
// The "programs:" list of an XScreenSaver preferences file (~/.xscreensaver)
// or of its app-defaults file: the hacks the daemon may run, one entry each.
//
// The list is one resource value continued over lines with a trailing
// backslash; entries are separated by the two characters "\n". An entry is
// [-] [VISUAL:] ["Name"] command words; "-" marks it disabled.
#include <optional>
#include <string>
#include <vector>

namespace velmora::tools {

class TProgramsList {
public:
  // Reads the list out of a preferences or app-defaults text ("programs:" or
  // "*programs:"). Found() is false when the text has no such resource.
  explicit TProgramsList(const std::string& text);

  bool Found() const { return FFound; }
  // The entries, each without its surrounding blanks, in order.
  const std::vector<std::string>& Entries() const { return FEntries; }

  // The preferences text with `entry` in its list: it replaces every entry
  // whose command names `path` as one of its words, else it is added at the end.
  // Without a user file, or one without a list, the list starts as the
  // daemon's own from its app-defaults text, so that no hack disappears.
  static std::string WithEntry(const std::optional<std::string>& userText, const std::string& appDefaultsText,
                               const std::string& entry, const std::string& path);
  // The preferences text without the entries whose command names `path`;
  // unchanged when there is none.
  static std::string WithoutEntry(const std::string& userText, const std::string& path);

  // `name`, or, when an entry that does not name `path` already shows that
  // name, `name` + " (" + qualifier + ")", so that two savers of one title
  // stay apart in the daemon's list.
  std::string DistinctName(const std::string& name, const std::string& path, const std::string& qualifier) const;
  // The quoted name of an entry; empty when it has none.
  static std::string NameOf(const std::string& entry);
  // The command words of an entry, with the shell's quoting taken away.
  static std::vector<std::string> CommandWords(const std::string& entry);
  // One word for a shell command line: as is when it needs no quoting, else
  // in single quotes.
  static std::string ShellWord(const std::string& word);

private:
  bool NamesPath(size_t index, const std::string& path) const;
  // The text with the list's lines replaced by the current entries (appended
  // at the end when the text had no list).
  std::string Text() const;

  std::string FText;
  bool FFound = false;
  size_t FBlockBegin = 0;  // first byte of the list's first line
  size_t FBlockEnd = 0;    // one past the newline of its last line
  std::vector<std::string> FEntries;
};

}  // namespace velmora::tools
