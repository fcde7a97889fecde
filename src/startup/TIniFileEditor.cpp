#include "startup/TIniFileEditor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  for (size_t i = *begin; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i].Body, name)) break;
    if (IsKeyLine(lines[i].Body, key)) {
      lines[i].Body = entry;
      return;
    }
    if (!TIniDocument::Trim(lines[i].Body).empty()) insertAt = i + 1;
  }
  if (lines[insertAt - 1].End.empty()) lines[insertAt - 1].End = eol;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), TTextLine{entry, eol});
}

std::string Join(const std::vector<TTextLine>& lines) {
  std::string out;
  for (const TTextLine& l : lines) out += l.Body + l.End;
  return out;
}

[[noreturn]] void Refused(const std::string& path) { throw std::runtime_error("Unable to write to " + path); }

// The file a write replaces: the target of a symbolic link, else the path.
std::string WriteTarget(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
  }
  return path;
}

}  // namespace

std::string TIniFileEditor::ApplyToText(std::string_view text, std::string_view section, const TEntries& entries) {
  std::vector<TTextLine> lines = SplitLines(text);
  const std::string eol = LineEnd(lines);
  for (const auto& [key, value] : entries) SetKey(lines, section, key, value, eol);
  return Join(lines);
}

void TIniFileEditor::WriteKeys(const std::string& path, std::string_view section, const TEntries& entries) {
  const std::string target = WriteTarget(path);
  std::string old;
  mode_t mode = 0;
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    std::ifstream in(target, std::ios::binary);
    if (!in) Refused(path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    old = buffer.str();
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    Refused(path);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::string text = ApplyToText(old, section, entries);

  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Refused(path);
  bool ok = ::fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    Refused(path);
  }
}

}  // namespace velmora
