#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/TCommandLine.h"

using namespace velmora;

namespace {

const char* Name(TRunMode m) {
  switch (m) {
    case TRunMode::rmSaver: return "saver";
    case TRunMode::rmPreview: return "preview";
    case TRunMode::rmConfig: return "config";
    case TRunMode::rmPassword: return "password";
    case TRunMode::rmNothing: return "nothing";
  }
  return "?";
}

// The mode for each first argument, for a screen-saver copy and a program copy.
TEST(CommandLineTest, ModeTable) {
  struct TCase {
    std::vector<std::string> Args;
    TRunMode Scr;
    TRunMode Exe;
  } cases[] = {
      {{"/s"}, TRunMode::rmSaver, TRunMode::rmSaver},
      {{"-S"}, TRunMode::rmSaver, TRunMode::rmSaver},
      {{"s"}, TRunMode::rmSaver, TRunMode::rmSaver},
      {{"S"}, TRunMode::rmSaver, TRunMode::rmSaver},
      {{"/sx"}, TRunMode::rmSaver, TRunMode::rmSaver},  // only two characters count
      {{"sx"}, TRunMode::rmNothing, TRunMode::rmSaver},
      {{"/x"}, TRunMode::rmNothing, TRunMode::rmSaver},
      {{}, TRunMode::rmConfig, TRunMode::rmSaver},
      {{""}, TRunMode::rmConfig, TRunMode::rmSaver},
      {{"/c"}, TRunMode::rmConfig, TRunMode::rmSaver},
      {{"/c:1234"}, TRunMode::rmConfig, TRunMode::rmSaver},
      {{"c"}, TRunMode::rmConfig, TRunMode::rmSaver},
      {{"-C"}, TRunMode::rmConfig, TRunMode::rmSaver},
      {{"/p", "1234"}, TRunMode::rmPreview, TRunMode::rmPreview},
      {{"P", "1234"}, TRunMode::rmPreview, TRunMode::rmPreview},
      {{"-p"}, TRunMode::rmPreview, TRunMode::rmPreview},
      {{"/a", "99"}, TRunMode::rmPassword, TRunMode::rmPassword},
      {{"a"}, TRunMode::rmPassword, TRunMode::rmPassword},
      {{"Other.scr"}, TRunMode::rmNothing, TRunMode::rmSaver},
  };
  for (const auto& c : cases) {
    std::string shown = c.Args.empty() ? "(none)" : c.Args[0];
    EXPECT_STREQ(Name(TCommandLine("/savers/Lake.scr", c.Args).Mode()), Name(c.Scr)) << shown;
    EXPECT_STREQ(Name(TCommandLine("/savers/Lake.exe", c.Args).Mode()), Name(c.Exe)) << shown;
  }
}

TEST(CommandLineTest, OwnExtension) {
  EXPECT_TRUE(TCommandLine("/x/Lake.EXE", {}).OwnExtensionIsExe());
  EXPECT_TRUE(TCommandLine("StandAloneScr.exe", {}).OwnExtensionIsExe());
  EXPECT_FALSE(TCommandLine("/x.exe/Lake", {}).OwnExtensionIsExe());
  EXPECT_FALSE(TCommandLine("/x/Lake.exe.scr", {}).OwnExtensionIsExe());
  // A program without extension is not a program copy: no argument opens the dialog.
  EXPECT_EQ(TCommandLine("/usr/bin/lake", {}).Mode(), TRunMode::rmConfig);
}

TEST(CommandLineTest, WindowArgument) {
  struct TCase {
    std::vector<std::string> Args;
    const char* Mode;
    const char* Window;
    std::optional<int32_t> Handle;
  } cases[] = {
      {{"/p", "1234"}, "/P", "1234", 1234},
      {{"/p", "0x1e00003"}, "/P", "0X1E00003", 0x1e00003},
      {{"/p", "$ff"}, "/P", "$FF", 255},
      {{"/p", "-7"}, "/P", "-7", -7},
      {{"/p"}, "/P", "", std::nullopt},
      {{"/p", "window"}, "/P", "WINDOW", std::nullopt},
      {{"/c:1234"}, "/C", "", std::nullopt},
      {{"/p", "4294967296"}, "/P", "4294967296", std::nullopt},
  };
  for (const auto& c : cases) {
    TCommandLine line("/x/Lake.scr", c.Args);
    EXPECT_EQ(line.ModeArgument(), c.Mode);
    EXPECT_EQ(line.WindowArgument(), c.Window);
    EXPECT_EQ(line.WindowHandle(), c.Handle) << c.Window;
  }
}

// Which file a saver plays and whether in a window: a ".scr" copy full
// screen, a ".exe" copy windowed, the engine as shipped (no container of its
// own) the file it is given, windowed unless that ends in ".scr".
TEST(CommandLineTest, WindowedModeAndContainerFile) {
  struct TCase {
    const char* Own;
    std::vector<std::string> Args;
    bool Windowed;
    const char* Container;
  } cases[] = {
      {"/s/Lake.scr", {"/s"}, false, "/s/Lake.scr"},
      {"/s/Lake.scr", {}, false, "/s/Lake.scr"},
      {"/s/Lake.exe", {}, true, "/s/Lake.exe"},
      {"/s/Lake.EXE", {"/s"}, true, "/s/Lake.EXE"},
      {"/s/Lake.exe", {"Other.SCR"}, false, "/s/Lake.exe"},
      {"/e/StandAloneScr.exe", {"/s/Lake.scr"}, false, "/s/Lake.scr"},
      {"/e/StandAloneScr.exe", {"/s/Lake.zqs"}, true, "/s/Lake.zqs"},
      {"/e/StandAloneScr.exe", {}, true, ""},
      // The engine's own name is compared exactly: another spelling is a saver copy.
      {"/e/standalonescr.exe", {"/s/Lake.scr"}, false, "/e/standalonescr.exe"},
      {"/e/StandAloneScr.exe.scr", {"/s/Lake.scr"}, false, "/e/StandAloneScr.exe.scr"},
  };
  for (const auto& c : cases) {
    const std::string shown = std::string(c.Own) + (c.Args.empty() ? "" : " " + c.Args[0]);
    EXPECT_EQ(TCommandLine::WindowedByName(c.Own, c.Args), c.Windowed) << shown;
    EXPECT_EQ(TCommandLine::ContainerFile(c.Own, c.Args), c.Container) << shown;
  }
}

}  // namespace
