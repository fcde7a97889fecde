#pragma once
// Changes keys of one section of an ini file on disk while keeping everything
// else of it as it was: other sections, other keys, comments, blank lines and
// the file's line ends. The new text goes to a temporary file in the same
// folder, which then replaces the old file in one rename, so that a crash or a
// full disk never leaves a half-written settings file. The old file's
// permission bits are kept; a new file gets 0666 less the umask.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class TIniFileEditor {
public:
  using TEntries = std::vector<std::pair<std::string, std::string>>;

  // The text with each key of the section set, in the order given: the first
  // line of that key in the first section of that name (names compared without
  // case, as the reader compares them) is replaced, or a line is added after
  // the section's last entry. A missing section is added at the end.
  static std::string ApplyToText(std::string_view text, std::string_view section, const TEntries& entries);

  // ApplyToText on the file (a missing file counts as empty), written through
  // a temporary file and a rename. A symbolic link is followed: its target is
  // replaced and the link stays. Throws std::runtime_error("Unable to write to
  // " + path) when the file or its folder refuses; no temporary file remains.
  static void WriteKeys(const std::string& path, std::string_view section, const TEntries& entries);
};

}  // namespace velmora
