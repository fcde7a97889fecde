// velmora-tool install / uninstall / configure: a saver as an XScreenSaver hack.
//
// install copies the saver, with its settings file when it has one, into the
// user's data folder (XDG_DATA_HOME, else ~/.local/share, then
// velmora/savers/) and puts its line into the "programs:" list of
// ~/.xscreensaver: "Velmora: " + the project's title (with the file's name
// after it when another saver already shows that title), running
// velmora-play --root on the copy, which reads the settings beside it.
// configure opens the dialog of the copy, which writes those settings.
// uninstall takes the line, the copy and its settings away. Every file is
// written under a temporary name and renamed into place; the first earlier
// ~/.xscreensaver is kept as ~/.xscreensaver.velmora-backup.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "Commands.h"
#include "ProgramFolder.h"
#include "TProgramsList.h"
#include "os/TAtomicFile.h"
#include "os/TSignalHold.h"
#include "platform/Cp1252.h"
#include "platform/TClock.h"
#include "ToolScene.h"
#include "startup/ResourceContainer.h"
#include "startup/TSettings.h"

using namespace velmora;
using namespace velmora::tools;
namespace fs = std::filesystem;

namespace {

// List used when ~/.xscreensaver is missing; when this file is missing too, its text counts as
// empty and does not stop the command.
constexpr char AppDefaultsFile[] = "/etc/X11/app-defaults/XScreenSaver";
constexpr char EntryPrefix[] = "Velmora: ";

// The three commands share these options. An empty Saver means none was given yet, which Parse
// relies on.
struct TOptions {
  // install opens this as a path; configure and uninstall use only its last component, so
  // /tmp/Lake.scr and Lake.scr name the same installed copy.
  std::string Saver;
  bool DryRun = false;
};

void Usage(FILE* out, const char* command) {
  if (std::strcmp(command, "install") == 0)
    std::fputs(
        "Usage: velmora-tool install SAVER [--dry-run]\n"
        "Copies SAVER into $XDG_DATA_HOME/velmora/savers/ (default ~/.local/share) and adds it to\n"
        "the programs list of ~/.xscreensaver as \"Velmora: TITLE\" (replacing an earlier line\n"
        "for the same file; \"Velmora: TITLE (FILE)\" when another saver shows that title).\n"
        "SAVER's settings file (Lake.ini for Lake.scr), when there is one, goes with it;\n"
        "velmora-tool configure changes the copy's settings.\n"
        "\n"
        "  --dry-run   print the change without making it\n"
        "  --help      this text\n",
        out);
  else if (std::strcmp(command, "configure") == 0)
    std::fputs(
        "Usage: velmora-tool configure SAVER\n"
        "Opens the configuration dialog of the installed saver SAVER (the file name given to\n"
        "install, e.g. Lake.scr). On OK it writes the settings beside the installed copy\n"
        "(Lake.ini), which XScreenSaver's next run of the saver follows.\n"
        "\n"
        "  --help      this text\n",
        out);
  else
    std::fputs(
        "Usage: velmora-tool uninstall SAVER [--dry-run]\n"
        "Removes the saver named SAVER (the file name given to install, e.g. Lake.scr) from\n"
        "~/.xscreensaver and from $XDG_DATA_HOME/velmora/savers/, with its settings file.\n"
        "\n"
        "  --dry-run   print the change without making it\n"
        "  --help      this text\n",
        out);
}

// Nothing when the command goes on; else the exit code (0 after --help).
std::optional<int> Parse(const std::vector<std::string>& args, const char* command, TOptions& o) {
  // Arguments are judged in order and the first help or error ends the run: "--help --bad" returns
  // 0, "--bad --help" returns 2.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      Usage(stdout, command);
      return 0;
    }
    // configure has no dry run, so there the word drops into the unknown option branch below.
    if (a == "--dry-run" && std::strcmp(command, "configure") != 0) {
      o.DryRun = true;
    } else if (!a.empty() && a[0] == '-') {
      // A leading dash always means an option; a saver file named -x.scr has to be given as
      // ./-x.scr.
      std::fprintf(stderr, "velmora-tool %s: unknown option %s\n", command, a.c_str());
      Usage(stderr, command);
      return 2;
    } else if (o.Saver.empty()) {
      // An empty argument lands here too and leaves Saver empty, so it ends as "SAVER is missing".
      o.Saver = a;
    } else {
      std::fprintf(stderr, "velmora-tool %s: more than one SAVER\n", command);
      Usage(stderr, command);
      return 2;
    }
  }
  if (o.Saver.empty()) {
    std::fprintf(stderr, "velmora-tool %s: SAVER is missing\n", command);
    Usage(stderr, command);
    return 2;
  }
  return std::nullopt;
}

// An empty HOME counts as unset and the password database is asked instead. Throws when neither
// gives a folder, rather than building paths from an empty one.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  if (pw && pw->pw_dir) return pw->pw_dir;
  throw std::runtime_error("cannot tell the home folder (HOME is not set)");
}

// $XDG_DATA_HOME/velmora/savers; a relative XDG_DATA_HOME is ignored, as the
// base directory rules say.
fs::path SaversFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const fs::path base = data && *data == '/' ? fs::path(data) : fs::path(HomeFolder()) / ".local/share";
  return base / "velmora" / "savers";
}

// ~/.xscreensaver, or the file it links to (a dotfile manager's), so that
// writing keeps the link.
fs::path PrefsFile() {
  // A rename onto the link itself would put a plain file in its place, so callers get the target.
  // When the target cannot be resolved the link's own path is used.
  const fs::path link = fs::path(HomeFolder()) / ".xscreensaver";
  std::error_code ec;
  if (fs::is_symlink(link, ec)) {
    const fs::path target = fs::weakly_canonical(link, ec);
    if (!ec) return target;
  }
  return link;
}

// Nothing is returned only when the file does not exist; an empty file gives an empty string.
// Callers need the difference: nothing means ~/.xscreensaver is to be created. Other failures,
// such as missing permission, throw, so a file that cannot be opened is not mistaken for a new one
// and replaced.
std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Reason() { return std::strerror(errno); }

// The target takes the new text only at Commit; an exception from Write leaves before that and the
// old content stays.
void WriteText(const fs::path& target, const std::string& text, TFileAccess access) {
  TAtomicFile file(target.string(), access);
  file.Write(text);
  file.Commit();
}

void CopyFile(const fs::path& source, const fs::path& target) {
  TAtomicFile file(target.string(), TFileAccess::faShared);
  file.WriteFile(source.string());
  file.Commit();
}

// Keeps the first version of ~/.xscreensaver that velmora-tool changed.
void KeepBackup(const fs::path& prefs, const std::optional<std::string>& oldText) {
  const fs::path backup = fs::path(HomeFolder()) / ".xscreensaver.velmora-backup";
  std::error_code ec;
  // The status of the name itself is taken, so even a link that leads nowhere counts as a backup
  // and is not written over. With no old text there is nothing to keep.
  if (!oldText || fs::exists(fs::symlink_status(backup, ec))) return;
  WriteText(backup, *oldText, TFileAccess::faPrivate);
  // Readable by whoever could read the file it keeps.
  const fs::perms access = fs::status(prefs, ec).permissions();
  // A failure here is not reported: the backup then keeps the narrower access it was written with,
  // and the command goes on.
  if (!ec) fs::permissions(backup, access & fs::perms::mask, ec);
}

// Prints what changes in the programs list: "-" for a line that goes, "+" for
// one that comes. A file that is new starts from the daemon's own list.
void PrintListChange(const fs::path& prefs, const std::optional<std::string>& oldText, const std::string& newText) {
  // Lines are compared as whole texts, so a line whose name or command changed shows up twice,
  // once with "-" and once with "+", and a mere change of order shows nothing.
  const std::vector<std::string> before =
      TProgramsList(oldText ? *oldText : ReadText(AppDefaultsFile).value_or("")).Entries();
  const std::vector<std::string> after = TProgramsList(newText).Entries();
  if (oldText)
    std::printf("change %s:\n", prefs.c_str());
  else
    std::printf("create %s with the %zu hacks of %s and:\n", prefs.c_str(), before.size(), AppDefaultsFile);
  for (const std::string& e : before)
    if (std::find(after.begin(), after.end(), e) == after.end()) std::printf("- %s\n", e.c_str());
  for (const std::string& e : after)
    if (std::find(before.begin(), before.end(), e) == before.end()) std::printf("+ %s\n", e.c_str());
}

// The name in the list: no quotes, backslashes or control characters, which
// the list's own syntax would take.
std::string EntryName(const std::string& title8bit, const fs::path& saver) {
  std::string name;
  for (char c : Cp1252ToUtf8(title8bit)) {
    if (c == '"') c = '\'';
    if (c == '\\') c = '/';
    // The cast matters where char is signed: the UTF-8 bytes from 0x80 up would be negative, fall
    // below 0x20 and drop every accented letter.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  }
  // True for an empty name as well as one of spaces only; Lake.scr then gives "Velmora: Lake". The
  // stem skips the replacements above, but Install has by then passed the path through
  // CheckListable, which refuses quotes, backslashes and line breaks.
  if (name.find_first_not_of(' ') == std::string::npos) name = saver.stem().string();
  return EntryPrefix + name;
}

// A path that a programs line can carry (its syntax has no escape for these).
void CheckListable(const fs::path& path) {
  const std::string s = path.string();
  if (s.find_first_of("\\\"\n\r") != std::string::npos)
    throw std::runtime_error(s + ": a path with a backslash, a double quote or a line break cannot go into ~/.xscreensaver");
}

// Checks for a resource container first, so that a file of another kind gets a plain message, then
// opens the saver to read its project. A scene that does not close properly also counts as
// failure, which stops install before it has written anything.
std::string LoadTitle(const std::string& saver) {
  int64_t offset = 0;
  int32_t count = 0;
  if (!FindContainer(saver, offset, count))
    throw std::runtime_error(saver + ": not a saver file (it holds no resource container)");
  TManualClock clock;
  TSceneRunner scene(ToolSceneOptions(clock, 1));
  scene.Open(saver);
  std::string title = scene.Project().Title;
  if (!scene.Close()) throw std::runtime_error(scene.Error());
  return title;
}

// Everything that can be checked or computed comes before the first write, so a refused saver
// leaves no trace and --dry-run passes the same checks as a real run. The writes then go copy,
// settings, list: the list is last so that it never names a saver that is not there yet.
int Install(const TOptions& o) {
  const fs::path source = o.Saver;
  {
    std::ifstream probe(source, std::ios::binary);
    // Opening a directory for reading can succeed on Linux, hence the separate test. errno says
    // nothing useful in that case, so EISDIR supplies the message.
    if (!probe || fs::is_directory(source))
      throw std::runtime_error("cannot open " + o.Saver + ": " + std::strerror(fs::is_directory(source) ? EISDIR : errno));
  }
  const std::string title = LoadTitle(o.Saver);
  const fs::path play = ProgramFolder() / "velmora-play";
  if (::access(play.c_str(), X_OK) != 0)
    throw std::runtime_error("velmora-play is not beside velmora-tool (" + play.string() + ")");

  // The file name alone identifies an installed saver: a/Lake.scr and b/Lake.scr share one copy,
  // and the later install replaces the earlier.
  const fs::path copy = SaversFolder() / source.filename();
  CheckListable(copy);
  CheckListable(play);
  const fs::path prefs = PrefsFile();
  const std::optional<std::string> oldText = ReadText(prefs);
  const std::string appDefaults = ReadText(AppDefaultsFile).value_or("");
  const TProgramsList current(oldText.value_or(""));
  // The name must be distinct in the list the entry will join: the user's own when one is found,
  // else the one from the app-defaults file.
  const std::string name = (current.Found() ? current : TProgramsList(appDefaults))
                               .DistinctName(EntryName(title, source), copy.string(), source.filename().string());
  // Gives a line such as "Velmora: Lake"  /usr/bin/velmora-play --root
  // /home/u/.local/share/velmora/savers/Lake.scr, with both paths passed through ShellWord since
  // the line is run as a command.
  const std::string entry = "\"" + name + "\"  " + TProgramsList::ShellWord(play.string()) + " --root " +
                            TProgramsList::ShellWord(copy.string());
  const std::string newText = TProgramsList::WithEntry(oldText, appDefaults, entry, copy.string());
  // The settings go with the saver: the file named after it, beside it.
  const fs::path settings = TSettings::SettingsFileName(source.string());
  const fs::path copySettings = TSettings::SettingsFileName(copy.string());
  std::error_code ec;
  // Installing the installed copy again makes both names the same file, which must not be copied
  // onto itself. When the copy has no settings yet, equivalent gives false and the file is copied.
  // A source without settings leaves those of an earlier install in place.
  const bool withSettings = fs::is_regular_file(settings, ec) && !fs::equivalent(settings, copySettings, ec);

  if (o.DryRun) {
    std::printf("copy %s to %s\n", o.Saver.c_str(), copy.c_str());
    if (withSettings) std::printf("copy %s to %s\n", settings.c_str(), copySettings.c_str());
    PrintListChange(prefs, oldText, newText);
    return 0;
  }

  // Lives until the function returns and so spans all the writes; the dry run has already left.
  const TSignalHold hold;
  fs::create_directories(copy.parent_path(), ec);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (ec) throw std::runtime_error("cannot create " + copy.parent_path().string() + ": " + ec.message());
  const bool copied = !fs::equivalent(source, copy, ec);
  // Must be read before CopyFile, after which the copy exists in any case; the cleanup below
  // depends on it.
  const bool existed = fs::exists(copy);
  if (copied) CopyFile(source, copy);
  try {
    if (withSettings) CopyFile(settings, copySettings);
    // An unchanged list is not rewritten, so installing the same saver again makes no backup
    // either.
    if (!oldText || newText != *oldText) {
      // Has to precede the write, because it also takes the access rights from the file as it
      // still stands.
      KeepBackup(prefs, oldText);
      WriteText(prefs, newText, TFileAccess::faKeep);
    }
  } catch (...) {
    // Only a copy this run created is taken back. One that replaced an earlier copy stays, as a
    // line already in the list may point to it.
    if (copied && !existed) fs::remove(copy, ec);
    throw;
  }
  std::printf("Installed %s as \"%s\"; pick it in xscreensaver-settings.\n", copy.c_str(), name.c_str());
  return 0;
}

int Configure(const TOptions& o) {
  const fs::path copy = SaversFolder() / fs::path(o.Saver).filename();
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec))
    throw std::runtime_error(o.Saver + " is not installed (no " + copy.string() + ")");
  const fs::path play = ProgramFolder() / "velmora-play";
  // execv wants writable, null-terminated char arrays, so the words live in strings of their own
  // that last until the call.
  std::string words[] = {play.string(), "--configure", copy.string()};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  ::execv(play.c_str(), argv);
  // Reached only when execv fails; on success velmora-play has replaced this process and its exit
  // code is the command's.
  throw std::runtime_error("cannot start " + play.string() + ": " + Reason());
}

// A line in the list or a copy in the folder is enough to go on, so an uninstall that stopped
// halfway can be run again. The line goes first, then the copy, then the settings, so the list
// does not name a file already removed.
int Uninstall(const TOptions& o) {
  const fs::path copy = SaversFolder() / fs::path(o.Saver).filename();
  const fs::path prefs = PrefsFile();
  const std::optional<std::string> oldText = ReadText(prefs);
  const std::string newText = oldText ? TProgramsList::WithoutEntry(*oldText, copy.string()) : std::string();
  // WithoutEntry returning the same text is the sign that the list holds no line for this copy.
  const bool listed = oldText && newText != *oldText;
  std::error_code ec;
  // Looks at the name itself, so a link whose target is gone still counts as present and gets
  // removed.
  const bool present = fs::exists(fs::symlink_status(copy, ec));
  if (!listed && !present) {
    std::fprintf(stderr, "velmora-tool uninstall: %s is not installed (no %s, no line for it in %s)\n",
                 o.Saver.c_str(), copy.c_str(), prefs.c_str());
    return 1;
  }
  if (o.DryRun) {
    if (present) std::printf("remove %s\n", copy.c_str());
    const fs::path settings = TSettings::SettingsFileName(copy.string());
    if (fs::exists(settings, ec)) std::printf("remove %s\n", settings.c_str());
    if (listed) PrintListChange(prefs, oldText, newText);
    return 0;
  }
  const TSignalHold hold;
  if (listed) {
    KeepBackup(prefs, oldText);
    WriteText(prefs, newText, TFileAccess::faKeep);
  }
  if (present && !fs::remove(copy, ec))
    throw std::runtime_error("cannot remove " + copy.string() + ": " + ec.message());
  const fs::path settings = TSettings::SettingsFileName(copy.string());
  // remove also returns false for a file that is not there, with no error set. Settings are
  // optional, so only a real error counts here.
  if (!fs::remove(settings, ec) && ec)
    throw std::runtime_error("cannot remove " + settings.string() + ": " + ec.message());
  std::printf("Uninstalled %s\n", o.Saver.c_str());
  return 0;
}

// Turns each outcome into an exit code: 2 for wrong arguments, 1 for an exception from the action,
// else what the action returns.
int Run(const std::vector<std::string>& args, const char* command, int (*action)(const TOptions&)) {
  TOptions o;
  if (auto code = Parse(args, command, o)) return *code;
  try {
    return action(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool %s: %s\n", command, e.what());
    return 1;
  }
}

}  // namespace

int RunInstall(const std::vector<std::string>& args) { return Run(args, "install", Install); }
int RunUninstall(const std::vector<std::string>& args) { return Run(args, "uninstall", Uninstall); }
int RunConfigure(const std::vector<std::string>& args) { return Run(args, "configure", Configure); }
