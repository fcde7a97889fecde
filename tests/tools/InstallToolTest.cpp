// velmora-tool install / uninstall on a scratch home folder: the saver's copy
// and its settings, ~/.xscreensaver with the daemon's list plus ours, two
// savers of one title, the one backup, dry runs, and savers that do not load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "TProgramsList.h"
#include "TestSupport.h"
#include "engine/SceneWriter.h"

using testsupport::ReadText;
using velmora::tools::TProgramsList;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so the list is sorted to let tests compare it whole.
// Folders are skipped: an empty result means no file was written, though empty folders may exist.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.push_back(fs::relative(e.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

class InstallTool : public ::testing::Test {
protected:
  // The saver is written to src, outside the home folder. Home starts empty, so whatever
  // FilesUnder(Home()) finds there was put there by the tool.
  void SetUp() override {
    fs::create_directories(Home());
    scenewriter::TSceneSpec spec;
    spec.Objects = 0;
    fs::create_directories(FWork.Path() / "src");
    Saver = scenewriter::WriteSceneSaver((FWork.Path() / "src").string(), spec);
  }

  fs::path Home() const { return FWork.Path() / "home"; }
  std::string Prefs() const { return (Home() / ".xscreensaver").string(); }
  // Where the copy goes while XDG_DATA_HOME is unset; with the variable set, the tests look under
  // its folder instead.
  fs::path Copy() const { return Home() / ".local/share/velmora/savers/scene.scr"; }

  testsupport::CommandResult Tool(const std::string& arguments, const std::string& env = "") {
    // A value of XDG_DATA_HOME inherited from the tester's session is dropped first, then HOME is
    // pointed at the scratch folder. The env argument comes after both, so a test can set the
    // variable again. Standard error is merged into Output, so messages and normal text are
    // matched in one string.
    return testsupport::Run("env -u XDG_DATA_HOME HOME='" + Home().string() + "' " + env + " " +
                            testsupport::ToolPath() + " " + arguments + " 2>&1");
  }

  testsupport::TempDir FWork;
  std::string Saver;
};

// Read from the daemon's own defaults on the machine running the tests, so the expected list
// follows what is installed there. The same parser reads both sides of the comparison.
std::vector<std::string> DaemonDefaults() {
  return TProgramsList(ReadText("/etc/X11/app-defaults/XScreenSaver")).Entries();
}

TEST_F(InstallTool, InstallsIntoAnEmptyHomeAndUninstallsAgain) {
  const auto r = Tool("install " + Saver);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;

  // The copy, byte for byte, and the daemon's own list plus one line for it.
  EXPECT_EQ(testsupport::ReadBytes(Copy().string()), testsupport::ReadBytes(Saver));
  // The installed entry must name the player by its full path, in the folder that holds the tool
  // itself.
  const std::string play = (fs::path(testsupport::ToolPath()).parent_path() / "velmora-play").string();
  std::vector<std::string> expected = DaemonDefaults();
  expected.push_back("\"Velmora: Scene 320x200\"  " + play + " --root " + Copy().string());
  EXPECT_EQ(TProgramsList(ReadText(Prefs())).Entries(), expected);
  // No backup of a file that was not there, and no temporary file anywhere.
  EXPECT_THAT(FilesUnder(Home()), ::testing::ElementsAre(".local/share/velmora/savers/scene.scr", ".xscreensaver"));

  const auto u = Tool("uninstall scene.scr");
  ASSERT_EQ(u.ExitCode, 0) << u.Output;
  // Uninstalling takes out only our line; the preferences file stays, with the daemon's list
  // written in it.
  EXPECT_EQ(TProgramsList(ReadText(Prefs())).Entries(), DaemonDefaults());
  EXPECT_FALSE(fs::exists(Copy()));

  // Removing what is already gone is a failure with exit code 1, not a silent success.
  const auto again = Tool("uninstall scene.scr");
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_THAT(again.Output, HasSubstr("scene.scr is not installed"));
}

TEST_F(InstallTool, KeepsTheFirstEarlierFileAsTheOneBackupAndFollowsXdgDataHome) {
  // This file has a programs list of its own with one entry, so the daemon's defaults must not be
  // mixed in: after the uninstall below, qix --root alone is left. In the text, "\\\n" is a
  // backslash that continues the line and "\\n" is a literal backslash and n ending the entry.
  const std::string mine = "# mine\nlock:\tFalse\nprograms:\t\\\n  qix --root\t\\n\n";
  testsupport::WriteText(Prefs(), mine);
  const fs::path data = FWork.Path() / "data";
  const std::string env = "XDG_DATA_HOME='" + data.string() + "'";
  ASSERT_EQ(Tool("install " + Saver, env).ExitCode, 0);
  const std::string first = ReadText(Prefs());
  EXPECT_THAT(first, HasSubstr("# mine\nlock:\tFalse\n"));
  EXPECT_TRUE(fs::exists(data / "velmora/savers/scene.scr"));
  // With XDG_DATA_HOME set, nothing may land in the default place under the home folder.
  EXPECT_FALSE(fs::exists(Copy()));
  EXPECT_EQ(ReadText(Prefs() + ".velmora-backup"), mine);

  // Later changes keep that first backup.
  ASSERT_EQ(Tool("uninstall scene.scr", env).ExitCode, 0);
  EXPECT_EQ(TProgramsList(ReadText(Prefs())).Entries(), std::vector<std::string>{"qix --root"});
  // By now the preferences have been rewritten twice. A backup taken at the second change would
  // hold our entry and lose the user's own text.
  EXPECT_EQ(ReadText(Prefs() + ".velmora-backup"), mine);
  EXPECT_FALSE(fs::exists(data / "velmora/savers/scene.scr"));
}

TEST_F(InstallTool, DryRunPrintsTheChangeAndWritesNothing) {
  const auto r = Tool("install --dry-run " + Saver);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_THAT(r.Output, HasSubstr("copy " + Saver + " to " + Copy().string()));
  EXPECT_THAT(r.Output, HasSubstr("+ \"Velmora: Scene 320x200\""));
  // Neither the copy, the preferences nor a temporary file may appear. This has to be checked
  // before the real install below fills the home folder.
  EXPECT_TRUE(FilesUnder(Home()).empty());

  ASSERT_EQ(Tool("install " + Saver).ExitCode, 0);
  const std::string before = ReadText(Prefs());
  // The flag is given after the file name here and before it above, so both orders are covered.
  const auto u = Tool("uninstall scene.scr --dry-run");
  ASSERT_EQ(u.ExitCode, 0) << u.Output;
  EXPECT_THAT(u.Output, HasSubstr("- \"Velmora: Scene 320x200\""));
  EXPECT_EQ(ReadText(Prefs()), before);
  EXPECT_TRUE(fs::exists(Copy()));
}

TEST_F(InstallTool, RefusesWhatDoesNotLoadWithTheLoadersMessageAndChangesNothing) {
  const std::string header = "[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n";
  std::vector<uint8_t> broken = testsupport::TextBytes("MZ stand-in\n");
  // The container is well formed on the outside and its header names two resources, but the second
  // holds nonsense. The failure therefore comes from loading the contents.
  const auto container = testsupport::MakeContainer(
      {testsupport::TextBytes(header), testsupport::TextBytes("ZQ060697 and then nothing sensible")});
  broken.insert(broken.end(), container.begin(), container.end());
  testsupport::WriteBytes(FWork / "Broken.scr", broken);
  testsupport::WriteText(FWork / "notes.txt", "just text\n");

  struct {
    std::string File, Message;
  } cases[] = {
      {FWork / "Broken.scr", "Broken.scr: "},
      {FWork / "notes.txt", "not a saver file"},
      {FWork / "missing.scr", "cannot open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const auto r = Tool("install " + c.File);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_THAT(r.Output, HasSubstr(c.Message));
    // The cases share one home folder, so a file left behind by one would also fail those after
    // it.
    EXPECT_TRUE(FilesUnder(Home()).empty());
  }
  // Exit code 2 marks a wrong command line, against 1 for a saver that is refused.
  EXPECT_EQ(Tool("install").ExitCode, 2);
  EXPECT_EQ(Tool("install --help").ExitCode, 0);
}

// The settings chosen for the saver (scene.ini beside scene.scr) go with the
// copy, which the hack plays and `configure` opens; uninstall takes them too.
TEST_F(InstallTool, TheSaversSettingsGoWithTheCopyAndAwayWithIt) {
  const std::string chosen = "[Config]\r\nShowClock=1\r\nClockPos=2\r\n";
  testsupport::WriteText(FWork / "src/scene.ini", chosen);
  const fs::path copySettings = Home() / ".local/share/velmora/savers/scene.ini";

  const auto dry = Tool("install --dry-run " + Saver);
  ASSERT_EQ(dry.ExitCode, 0) << dry.Output;
  EXPECT_THAT(dry.Output, HasSubstr("copy " + (FWork / "src/scene.ini") + " to " + copySettings.string()));
  EXPECT_TRUE(FilesUnder(Home()).empty());

  ASSERT_EQ(Tool("install " + Saver).ExitCode, 0);
  EXPECT_EQ(ReadText(copySettings.string()), chosen);
  // A later install without settings beside the saver keeps the copy's.
  fs::remove(FWork / "src/scene.ini");
  // The text differs from the settings installed first, so a copy that was overwritten or reset
  // would show.
  testsupport::WriteText(copySettings.string(), "[Config]\nShowClock=0\n");
  ASSERT_EQ(Tool("install " + Saver).ExitCode, 0);
  EXPECT_EQ(ReadText(copySettings.string()), "[Config]\nShowClock=0\n");

  EXPECT_THAT(Tool("uninstall scene.scr --dry-run").Output, HasSubstr("remove " + copySettings.string()));
  ASSERT_EQ(Tool("uninstall scene.scr").ExitCode, 0);
  // Checks the saver and its settings at once. The folder itself must remain, since is_empty
  // throws on a path that does not exist.
  EXPECT_TRUE(fs::is_empty(copySettings.parent_path()));
}

// Two savers of one title: the second shows its file name after the title,
// and each keeps its name when installed again.
TEST_F(InstallTool, TwoSaversOfOneTitleGetDistinctEntries) {
  fs::create_directories(FWork.Path() / "other");
  // The same bytes under another file name give a second saver with an equal title.
  fs::copy_file(Saver, FWork / "other/lake2.scr");
  const std::string play = (fs::path(testsupport::ToolPath()).parent_path() / "velmora-play").string();
  const std::string savers = (Home() / ".local/share/velmora/savers/").string();
  const std::string first = "\"Velmora: Scene 320x200\"  " + play + " --root " + savers + "scene.scr";
  const std::string second = "\"Velmora: Scene 320x200 (lake2.scr)\"  " + play + " --root " + savers + "lake2.scr";
  // Each saver is installed twice, in turn. The last two rounds must neither add lines nor swap
  // the names or the order.
  for (const std::string& file : {Saver, FWork / "other/lake2.scr", Saver, FWork / "other/lake2.scr"}) {
    SCOPED_TRACE(file);
    const auto r = Tool("install " + file);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::vector<std::string> expected = DaemonDefaults();
    expected.push_back(first);
    // Only the first round expects one entry: the file is Saver and lake2.scr is not yet copied.
    // In the third round the file is Saver again, but lake2.scr exists, so both entries are due.
    if (file != Saver || fs::exists(savers + "lake2.scr")) expected.push_back(second);
    EXPECT_EQ(TProgramsList(ReadText(Prefs())).Entries(), expected);
  }
}

TEST_F(InstallTool, ConfigureNamesASaverThatIsNotInstalled) {
  const auto r = Tool("configure scene.scr");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Output, HasSubstr("velmora-tool configure: scene.scr is not installed"));
  // As with install, a missing argument gives 2 and a saver that cannot be found gives 1.
  EXPECT_EQ(Tool("configure").ExitCode, 2);
  EXPECT_EQ(Tool("configure --help").ExitCode, 0);
}

}  // namespace
