// The programs list of ~/.xscreensaver: reading it, adding or replacing one
// saver's entry and taking it away, on the kinds of files people have.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TProgramsList.h"
#include "TestSupport.h"

using testsupport::ReadText;
using velmora::tools::TProgramsList;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Checks the editing of the programs list as text in memory: a file's contents go into
// TProgramsList and a new text comes out, so no user's settings are touched. A table of small
// files covers adding, replacing and removing an entry, a second test does the same on a large
// saved file and the installed defaults, and the last covers the shell words by which an entry is
// recognised. An entry counts as ours by the saver path in its command, not by its title or
// player.
const std::string SaverPath = "/home/ann/.local/share/velmora/savers/Lake.scr";
const std::string Ours = "\"Velmora: Lake\"  /usr/bin/velmora-play --root " + SaverPath;

// A short app-defaults text in the daemon's own layout.
const std::string AppDefaults =
    "*mode:\t\t\trandom\n"
    "*manualCommand: xdg-open man:%s || \\\n"
    "   programs: not this one\n"
    "*programs:\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\n"
    "*lock:\t\t\tFalse\n";

// One starting file and what has to survive in it. User without a value means that there is no
// file at all.
struct TCase {
  // More than a label: the first test compares it to decide where our entry is expected, so
  // renaming a case can change what is checked.
  const char* Name;
  std::optional<std::string> User;
  std::vector<std::string> Earlier;  // the entries before install, ours excluded
  std::vector<std::string> Kept;     // lines outside the list that must stay
};

std::vector<TCase> Cases() {
  // The three entries of AppDefaults as the reader returns them: blanks around an entry go, tabs
  // inside it stay. The "programs:" within manualCommand is a continued line and must not be taken
  // for the list.
  const std::vector<std::string> defaults = {"maze --root", "- GL: \t\t\t\tsuperquadrics --root",
                                             "-\t\t\t\tnoseguy --root"};
  // Details that matter: FileWithoutList lacks a final newline and must gain one, so that the
  // added list starts on its own line. The old entry of ours differs in title and player but has
  // the same path. In the last case one line holds two entries and another holds an empty one,
  // which is dropped, leaving four.
  return {
      {"NoFile", std::nullopt, defaults, {}},
      {"FileWithoutList", std::string("# mine\ntimeout:\t0:05:00\nlock:\tFalse"), defaults,
       {"# mine\ntimeout:\t0:05:00\nlock:\tFalse\n"}},
      {"OurEntryAlreadyThere",
       std::string("timeout:\t0:05:00\n"
                   "programs:\t\\\n"
                   "  maze --root\t\\n\\\n"
                   "  \"Velmora: Old title\"  /opt/velmora-play --root " +
                   SaverPath +
                   "\t\\n\\\n"
                   "  \"Velmora: Other\"  /opt/velmora-play --root /home/ann/Other.scr\t\\n\\\n"
                   "  qix --root\t\\n\n"
                   "lock:\tFalse\n"),
       {"maze --root", "\"Velmora: Other\"  /opt/velmora-play --root /home/ann/Other.scr", "qix --root"},
       {"timeout:\t0:05:00\n", "lock:\tFalse\n"}},
      {"OddSpacingAndComments",
       std::string("# my settings\r\n"
                   "! programs: an X-style comment, not the list\n"
                   "timeout:\t0:05:00\n"
                   "  programs  :   \\\n"
                   "     maze -root   \\n\\\n"
                   "  GL:   \"Cool one\"   foo --root \\n   bar  -root \\n\\\n"
                   "\\n\\\n"
                   "-   \"Off\"  baz --root  \\n\n"
                   "\n"
                   "# the end\n"),
       {"maze -root", "GL:   \"Cool one\"   foo --root", "bar  -root", "-   \"Off\"  baz --root"},
       {"# my settings\r\n! programs: an X-style comment, not the list\ntimeout:\t0:05:00\n", "\n# the end\n"}},
  };
}

TEST(ProgramsList, InstallAddsOrReplacesOnlyOursAndUninstallGivesBackTheEarlierList) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string installed = TProgramsList::WithEntry(c.User, AppDefaults, Ours, SaverPath);
    std::vector<std::string> expected = c.Earlier;
    // The old entry stood second, after maze, so ours is expected at index 1; elsewhere it goes to
    // the end.
    if (std::string(c.Name) == "OurEntryAlreadyThere")
      expected.insert(expected.begin() + 1, Ours);  // in the old entry's place
    else
      expected.push_back(Ours);
    EXPECT_EQ(TProgramsList(installed).Entries(), expected);
    for (const std::string& kept : c.Kept) EXPECT_THAT(installed, HasSubstr(kept));

    // Installing again changes nothing; uninstalling leaves exactly the others.
    EXPECT_EQ(TProgramsList::WithEntry(installed, AppDefaults, Ours, SaverPath), installed);
    // Where the user had no list, the defaults copied in by the install stay behind as a list; the
    // text does not return to its starting state.
    const std::string removed = TProgramsList::WithoutEntry(installed, SaverPath);
    EXPECT_EQ(TProgramsList(removed).Entries(), c.Earlier);
    for (const std::string& kept : c.Kept) EXPECT_THAT(removed, HasSubstr(kept));
  }
}

TEST(ProgramsList, ReadsTheFilesTheDaemonAndItsSettingsProgramWrite) {
  // Written by xscreensaver-settings 6.06 after one change in its window.
  const std::string written = ReadText(testsupport::Fixture("xscreensaver/written-by-settings"));
  const TProgramsList list(written);
  ASSERT_TRUE(list.Found());
  // Has to be fatal, because front() and [1] below are undefined on a vector that is too short.
  ASSERT_EQ(list.Entries().size(), 249u);
  EXPECT_EQ(list.Entries().front(), "maze --root");
  EXPECT_EQ(list.Entries()[1], "- GL: \t\t\t\tsuperquadrics --root");

  // Empty defaults are enough here, as the file has a list of its own.
  const std::string installed = TProgramsList::WithEntry(written, "", Ours, SaverPath);
  std::vector<std::string> expected = list.Entries();
  expected.push_back(Ours);
  EXPECT_EQ(TProgramsList(installed).Entries(), expected);
  // Everything before and after the list is byte for byte the same.
  const size_t begin = written.find("programs:"), end = written.find("\n\n", begin) + 1;
  EXPECT_EQ(installed.substr(0, begin), written.substr(0, begin));
  // The new entry shifts everything after it, so the tail is counted back from the end of the
  // longer text.
  EXPECT_EQ(installed.substr(installed.size() - (written.size() - end)), written.substr(end));

  // The daemon's own default list, from its installed app-defaults file.
  const std::string appDefaults = ReadText("/etc/X11/app-defaults/XScreenSaver");
  // Needs XScreenSaver's app-defaults file on the machine. The number of entries depends on the
  // installed version, hence a lower bound instead of an exact count.
  const TProgramsList defaults(appDefaults);
  ASSERT_TRUE(defaults.Found());
  EXPECT_GT(defaults.Entries().size(), 200u);
  EXPECT_EQ(TProgramsList(TProgramsList::WithEntry(std::nullopt, appDefaults, Ours, SaverPath)).Entries().size(),
            defaults.Entries().size() + 1);
}

TEST(ProgramsList, MatchesTheSaverByItsPathAsAShellWord) {
  // The switch-off dash, the "GL:" prefix and the quoted title are not part of the command. Quoted
  // pieces that touch form one word: '/h/it' then "'" then 's/L.scr' gives /h/it's/L.scr.
  EXPECT_THAT(TProgramsList::CommandWords("- GL: \"Velmora: A\"  '/x y/velmora-play' --root '/h/it'\"'\"'s/L.scr'"),
              ElementsAre("/x y/velmora-play", "--root", "/h/it's/L.scr"));
  // A leading variable setting stays as a word, and a backslash keeps the blank after it inside
  // the word.
  EXPECT_THAT(TProgramsList::CommandWords("  XVAR=1 \"/a b/play\" --root /c\\ d/L.scr"),
              ElementsAre("XVAR=1", "/a b/play", "--root", "/c d/L.scr"));
  EXPECT_EQ(TProgramsList::ShellWord("/home/ann/.local/bin/velmora-play"), "/home/ann/.local/bin/velmora-play");
  // A single quote cannot stand inside single quotes, so the quoting is closed, the quote is given
  // in double quotes and the quoting is opened again.
  EXPECT_EQ(TProgramsList::ShellWord("/home/ann b/it's.scr"), "'/home/ann b/it'\"'\"'s.scr'");

  // Another saver whose path only starts like ours stays.
  const std::string text = "programs:\t\\\n  \"Velmora: X\" play --root " + SaverPath + ".old\t\\n\n";
  // A plain text search for SaverPath would match here, since ".old" merely follows it; whole
  // words have to be compared. With nothing to remove the text comes back byte for byte.
  EXPECT_EQ(TProgramsList::WithoutEntry(text, SaverPath), text);
}

}  // namespace
