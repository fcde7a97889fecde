/*
 * Edits ini text line by line instead of parsing and rewriting it. The text is split into bodies
 * and their line ends, SetKey replaces or inserts one line per entry, and Join puts the pieces
 * back, so untouched lines come out byte for byte. WriteKeys wraps this in reading the old file
 * and replacing it through TAtomicFile, and reports a failure of either as the same error.
 */
#include "startup/TIniFileEditor.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "os/FileAccess.h"
#include "os/TAtomicFile.h"
#include "platform/TIniDocument.h"

namespace velmora {

namespace {

struct TTextLine {
  std::string Body;  // without its line end
  std::string End;   // "\r\n", "\n", "\r" or "" for a last line without one
};

std::vector<TTextLine> SplitLines(std::string_view text) {
  std::vector<TTextLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({std::string(text.substr(pos)), ""});
      break;
    }
    size_t next = end + 1;
    // CR LF is taken as one line end; otherwise each such pair would yield an extra empty line.
    // "a\r\nb" becomes "a" with "\r\n" and "b" with an empty end.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({std::string(text.substr(pos, end - pos)), std::string(text.substr(end, next - end))});
    pos = next;
  }
  return lines;
}

// The section name of a "[name]" line, or nothing.
bool SectionName(std::string_view line, std::string_view& name) {
  line = TIniDocument::Trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  name = TIniDocument::Trim(line.substr(1, line.size() - 2));
  return true;
}

bool IsKeyLine(std::string_view line, std::string_view key) {
  line = TIniDocument::Trim(line);
  // A commented-out ";Speed=50" is not the key's line and stays as it is.
  if (line.empty() || line.front() == ';') return false;
  size_t eq = line.find('=');
  return eq != std::string_view::npos && TIniDocument::SameText(TIniDocument::Trim(line.substr(0, eq)), key);
}

// The line end the file already uses, "\n" for a file without any.
std::string LineEnd(const std::vector<TTextLine>& lines) {
  for (const TTextLine& l : lines)
    if (!l.End.empty()) return l.End;
  return "\n";
}

// The index of the first line after the "[section]" line, or nothing.
std::optional<size_t> SectionBody(const std::vector<TTextLine>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i].Body, name) && TIniDocument::SameText(name, section)) return i + 1;
  }
  return std::nullopt;
}

void AppendSection(std::vector<TTextLine>& lines, std::string_view section, const std::string& entry,
                   const std::string& eol) {
  if (!lines.empty()) {
    // A last line without a line end gets one first, or the section line would be glued to it. The
    // blank line is added only when the text does not already end in one.
    if (lines.back().End.empty()) lines.back().End = eol;
    if (!TIniDocument::Trim(lines.back().Body).empty()) lines.push_back({"", eol});
  }
  lines.push_back({"[" + std::string(section) + "]", eol});
  lines.push_back({entry, eol});
}

void SetKey(std::vector<TTextLine>& lines, std::string_view section, const std::string& key,
            const std::string& value, const std::string& eol) {
  const std::string entry = key + "=" + value;
  const std::optional<size_t> begin = SectionBody(lines, section);
  if (!begin) return AppendSection(lines, section, entry, eol);
  // Replace the key's line, or add one after the section's last non-blank line.
  size_t insertAt = *begin;
  // The scan stops at the next section line, so a key of the same name further down is not
  // touched. For "[A]", "x=1", "", "[B]" it starts at index 1, moves insertAt to 2 after "x=1" and
  // leaves it there over the blank line, so a new key lands directly below "x=1". Comment lines
  // count as non-blank.
  for (size_t i = *begin; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i].Body, name)) break;
    if (IsKeyLine(lines[i].Body, key)) {
      lines[i].Body = entry;
      return;
    }
    if (!TIniDocument::Trim(lines[i].Body).empty()) insertAt = i + 1;
  }
  // insertAt is at least 1, because the body starts after the section line. The line before may be
  // the file's last one without a line end, which must be closed before another follows.
  if (lines[insertAt - 1].End.empty()) lines[insertAt - 1].End = eol;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), TTextLine{entry, eol});
}

std::string Join(const std::vector<TTextLine>& lines) {
  std::string out;
  for (const TTextLine& l : lines) out += l.Body + l.End;
  return out;
}

[[noreturn]] void Refused(const std::string& path) { throw std::runtime_error("Unable to write to " + path); }

}  // namespace

std::string TIniFileEditor::ApplyToText(std::string_view text, std::string_view section, const TEntries& entries) {
  std::vector<TTextLine> lines = SplitLines(text);
  const std::string eol = LineEnd(lines);
  // Entries build on each other: the first one may create the section, and the next ones then find
  // it and add their lines in order.
  for (const auto& [key, value] : entries) SetKey(lines, section, key, value, eol);
  return Join(lines);
}

void TIniFileEditor::WriteKeys(const std::string& path, std::string_view section, const TEntries& entries) {
  // Through a symbolic link its target is read and replaced, keeping its mode.
  std::string old;
  const TFileInfo info = PathInfo(path);
  // A path that could not be examined must not pass for a missing file, since the settings already
  // in it would then be replaced by the new keys alone.
  if (info.Kind == TFileKind::fkFailed) Refused(path);
  if (info.Kind != TFileKind::fkMissing) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Refused(path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    old = buffer.str();
  }
  const std::string text = ApplyToText(old, section, entries);
  try {
    TAtomicFile file(path, TFileAccess::faKeep);
    // The text is complete in memory before the file is opened for writing; Commit comes last,
    // after everything has been written.
    file.Write(text);
    file.Commit();
  } catch (const std::runtime_error&) {
    Refused(path);
  }
}

}  // namespace velmora
