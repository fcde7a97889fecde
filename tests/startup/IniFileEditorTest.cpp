// Writing keys into an ini file on disk: everything else stays as it was, and
// the file is replaced in one step.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "TestSupport.h"
#include "startup/TIniFileEditor.h"

using namespace velmora;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The order matters: keys the section lacks are added in this order, Speed before Stretch. Both
// values differ from those the cases start with in the edited section, so a key left untouched
// shows up as a failure.
const TIniFileEditor::TEntries Entries = {{"Speed", "120"}, {"Stretch", "0"}};

// Runs on strings alone, without a disk. A replaced line is written anew in the spelling of
// Entries and loses its padding, so "  SPEED = 10 " becomes "Speed=120", while the "[config]" line
// keeps its own case.
TEST(IniFileEditor, ChangesOnlyTheKeysOfTheSection) {
  struct Case {
    const char* Name;
    std::string Before, After;
  };
  const Case cases[] = {
      {"empty file", "", "[Config]\nSpeed=120\nStretch=0\n"},
      {"keys replaced in place, any case, comments and blanks kept",
       ";top\n[config]\n  SPEED = 10 \n; note\nMusic=0\nstretch=1\n\n[Next]\nSpeed=1\n",
       ";top\n[config]\nSpeed=120\n; note\nMusic=0\nStretch=0\n\n[Next]\nSpeed=1\n"},
      {"missing keys go after the section's last entry, before its blank lines",
       "[Config]\nMusic=0\n\n\n[Next]\nA=1\n", "[Config]\nMusic=0\nSpeed=120\nStretch=0\n\n\n[Next]\nA=1\n"},
      {"missing section appended after a blank line, CR LF kept", "[Other]\r\nA=1\r\n",
       "[Other]\r\nA=1\r\n\r\n[Config]\r\nSpeed=120\r\nStretch=0\r\n"},
      {"last line without a line end", "[Config]\nMusic=0", "[Config]\nMusic=0\nSpeed=120\nStretch=0\n"},
      {"only the first section of the name, a commented key does not count",
       "[Config]\n;Speed=5\n[Config]\nSpeed=5\n", "[Config]\n;Speed=5\nSpeed=120\nStretch=0\n[Config]\nSpeed=5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TIniFileEditor::ApplyToText(c.Before, "Config", Entries), c.After);
  }
}

TEST(IniFileEditor, ReplacesTheFileKeepingItsPermissionsAndLinks) {
  TempDir dir;
  const std::string file = dir / "Waves.ini";
  WriteText(file, "[Config]\nSpeed=10\n");
  // 0640 is not what the usual umask of 022 would give a new file (0644), so a replacement that
  // took the default mode would be noticed.
  chmod(file.c_str(), 0640);
  const std::string link = dir / "Link.ini";
  fs::create_symlink(file, link);

  // The write is given the link, yet the link has to stay a link and the file behind it has to
  // change.
  TIniFileEditor::WriteKeys(link, "Config", Entries);
  EXPECT_TRUE(fs::is_symlink(link));
  std::vector<uint8_t> bytes = ReadBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Config]\nSpeed=120\nStretch=0\n");
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The two entries are Waves.ini and Link.ini.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2) << "no temporary file";

  // A new file: the usual mode for the umask.
  const mode_t old = umask(022);
  // With the umask set to 022 the expected mode is 0666 less 022, which is 0644, whatever umask
  // the test was started under.
  TIniFileEditor::WriteKeys(dir / "New.ini", "Config", Entries);
  umask(old);
  ASSERT_EQ(stat((dir / "New.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(IniFileEditor, ARefusedWriteNamesTheFileAndLeavesNothing) {
  TempDir dir;
  WriteText(dir / "plain", "");
  // "plain" is a regular file, so no path below it can be opened, not even by the superuser.
  const std::string path = dir / "plain/Waves.ini";
  try {
    TIniFileEditor::WriteKeys(path, "Config", Entries);
    FAIL() << "the write went through";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  if (geteuid() != 0) {  // the superuser writes into read-only folders
    fs::create_directory(dir / "ro");
    WriteText(dir / "ro/Waves.ini", "[Config]\nSpeed=10\n");
    // Only the folder loses its write permission. The file itself stays writable, so the refusal
    // comes from replacing it through the folder and not from opening it.
    chmod((dir / "ro").c_str(), 0555);
    EXPECT_THROW(TIniFileEditor::WriteKeys(dir / "ro/Waves.ini", "Config", Entries), std::runtime_error);
    chmod((dir / "ro").c_str(), 0755);
    std::vector<uint8_t> bytes = ReadBytes(dir / "ro/Waves.ini");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Config]\nSpeed=10\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ro"), fs::directory_iterator()), 1);
  }
}

}  // namespace
