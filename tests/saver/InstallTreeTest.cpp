// `make install` into a staging folder (DESTDIR), then the installed
// velmora-play plays a saver from there: it finds the engine in
// ../lib/velmora/ relative to itself, as a hack into the screen's root window
// and, with --window, a .scr file in a window of the picture's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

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
    fs::create_directory(dir.Path() / "tmp");
    fs::create_directory(dir.Path() / "run");
    fs::permissions(dir.Path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    TSaverSpec spec;
    spec.Title = Title;
    spec.Background = Picture(dir.Path().string(), 200, 150);
    saver = WriteSaver(dir / "Lake.scr", spec);
  }

  std::map<std::string, std::string> Env(const TXSession& x) const {
    auto env = x.Env();
    env["TMPDIR"] = dir / "tmp";
    env["XDG_RUNTIME_DIR"] = dir / "run";
    env["SDL_AUDIODRIVER"] = "dummy";
    return env;
  }

  std::string Log() const { return testsupport::Run("cat '" + (dir / "play.log") + "'").Output; }

  testsupport::TempDir dir;
  std::string saver;
};

TEST_F(InstallTreeTest, TheInstalledVelmoraPlayPlaysASaver) {
  const fs::path stage = dir.Path() / "stage";
  const testsupport::CommandResult installed = testsupport::Run(
      "DESTDIR='" + stage.string() + "' cmake --install '" + VELMORA_BUILD_DIR + "' --prefix /opt/velmora 2>&1");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  const fs::path prefix = stage / "opt/velmora";
  for (const char* file : {"bin/velmora-play", "bin/velmora-tool", "lib/velmora/StandAloneScr.exe",
                           "share/doc/velmora/README.md"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  const std::string play = (prefix / "bin/velmora-play").string();
  EXPECT_EQ(testsupport::Run(play + " --help").ExitCode, 0);

  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  // As a hack into the root window: the frame rendered for the screen.
  {
    TProcess p({play, "--root", saver}, Env(x), dir / "play.log");
    const std::string out = dir / "expected";
    ASSERT_EQ(testsupport::Run((prefix / "bin/velmora-tool").string() + " render '" + saver + "' --frames 1 --out '" +
                               out + "' --size 320x240 --stretch")
                  .ExitCode,
              0);
    const TRgb expected = ReadRgb(out + "/frame-0001.png", dir.Path().string());
    long differences = -1;
    for (const auto end = Clock::now() + 10s; Clock::now() < end && differences != 0;
         std::this_thread::sleep_for(100ms)) {
      x.Run("/usr/bin/import -window root '" + (dir / "root.png") + "'");
      differences = Differences(ReadRgb(dir / "root.png", dir.Path().string()), expected);
    }
    EXPECT_EQ(differences, 0) << Log();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5s), 0) << Log();
  }
  // --window: a .scr file in an ordinary window of the picture's size.
  {
    TProcess p({play, "--window", saver}, Env(x), dir / "play.log");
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
