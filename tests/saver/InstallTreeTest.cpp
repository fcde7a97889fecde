// `make install` into a staging folder (DESTDIR): the programs, the engine
// without its debug information, the compressed manual pages (which man
// renders without a warning) and the documents the README links. Then the installed
// velmora-play plays a saver from there: it finds the engine in
// ../lib/velmora/ relative to itself, as a hack into the screen's root window
// and, with --window, a .scr file in a window of the picture's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SaverFiles.h"
#include "SaverSession.h"
#include "TestSupport.h"

using namespace saversession;
using namespace saverfiles;
namespace fs = std::filesystem;

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;
const std::string Title = "Velmora Test Lake";

class InstallTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSaverSpec spec;
    spec.Title = Title;
    spec.Background = Picture(dir.Path().string(), 200, 150);
    saver = WriteSaver(dir / "Lake.scr", spec);
  }

  std::string Log() const { return testsupport::Run("cat '" + (dir / "play.log") + "'").Output; }

  TPlayerFolder dir;
  std::string saver;
};

TEST_F(InstallTreeTest, TheInstalledVelmoraPlayPlaysASaver) {
  const fs::path stage = dir.Path() / "stage";
  const testsupport::CommandResult installed = testsupport::Run(
      "DESTDIR='" + stage.string() + "' cmake --install '" + VELMORA_BUILD_DIR + "' --prefix /opt/velmora 2>&1");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  const fs::path prefix = stage / "opt/velmora";
  for (const char* file : {"bin/velmora-play", "bin/velmora-tool", "lib/velmora/StandAloneScr.exe",
                           "share/doc/velmora/README.md", "share/doc/velmora/docs/scene-ini.md",
                           "share/man/man1/velmora-play.1.gz", "share/man/man1/velmora-tool.1.gz"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  // The README's links to documents resolve in the installed tree.
  const std::string readme = testsupport::ReadText((prefix / "share/doc/velmora/README.md").string());
  for (size_t at = readme.find("](docs/"); at != std::string::npos; at = readme.find("](docs/", at + 1)) {
    const std::string link = readme.substr(at + 2, readme.find(')', at) - at - 2);
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/doc/velmora" / link)) << link;
  }
  // The engine is installed without its debug information.
  const std::string sections =
      testsupport::Run("readelf -S --wide '" + (prefix / "lib/velmora/StandAloneScr.exe").string() + "'").Output;
  EXPECT_NE(sections.find(".text"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
  // man renders each page, with every warning of the formatter on, silently.
  for (const char* page : {"velmora-play", "velmora-tool"}) {
    SCOPED_TRACE(page);
    const std::string file = (prefix / "share/man/man1" / (std::string(page) + ".1.gz")).string();
    const testsupport::CommandResult warnings =
        testsupport::Run("MANWIDTH=80 man --warnings -l '" + file + "' 2>&1 >/dev/null");
    EXPECT_EQ(warnings.ExitCode, 0);
    EXPECT_EQ(warnings.Output, "");
    const testsupport::CommandResult text = testsupport::Run("MANWIDTH=80 man -l '" + file + "' 2>/dev/null");
    EXPECT_NE(text.Output.find("SYNOPSIS"), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("configure"), std::string::npos) << text.Output;
  }
  const std::string play = (prefix / "bin/velmora-play").string();
  EXPECT_EQ(testsupport::Run(play + " --help").ExitCode, 0);

  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  // As a hack into the root window: the frame rendered for the screen.
  {
    TProcess p({play, "--root", saver}, dir.Env(&x), dir / "play.log");
    const TRgb expected = dir.RenderedFrame(saver, "--size 320x240 --stretch", (prefix / "bin/velmora-tool").string());
    EXPECT_EQ(dir.ShotDifferences(x, "root", expected, "installed-root.png"), 0) << Log();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5s), 0) << Log();
  }
  // --window: a .scr file in an ordinary window of the picture's size.
  {
    TProcess p({play, "--window", saver}, dir.Env(&x), dir / "play.log");
    const std::string window = x.WaitWindow(Title);
    ASSERT_FALSE(window.empty()) << Log();
    const std::string geometry = x.Run("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Geometry: 200x150"), std::string::npos) << geometry;
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5s), 0) << Log();
  }
  EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
}

}  // namespace
