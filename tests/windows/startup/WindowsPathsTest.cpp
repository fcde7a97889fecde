#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "startup/TCommandLine.h"
#include "TestSupport.h"
#include "startup/TSettings.h"

using namespace velmora;

namespace {

// Windows paths end their folders with "\": a "." in a folder's name is no
// extension, and the engine's own name is what follows the last "\".
TEST(WindowsPathsTest, FoldersEndAtBackslashes) {
  struct TCase {
    const char* Path;
    const char* Extension;
    const char* Settings;
  } cases[] = {
      {"C:\\Savers\\Lake.scr", ".SCR", "C:\\Savers\\Lake.ini"},
      {"C:\\My.Savers\\Lake", "", "C:\\My.Savers\\Lake.ini"},
      {"C:\\My.Savers\\My.Lake.exe", ".EXE", "C:\\My.Savers\\My.Lake.ini"},
      {"C:/mixed.dir\\Lake.EXE", ".EXE", "C:/mixed.dir\\Lake.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TCommandLine::UpperExtension(c.Path), c.Extension) << c.Path;
    EXPECT_EQ(TSettings::SettingsFileName(c.Path), c.Settings) << c.Path;
  }
  // A ".exe" folder does not make a program copy of a file without extension.
  EXPECT_EQ(TCommandLine("C:\\x.exe\\Lake", {}).Mode(), TRunMode::rmConfig);
  EXPECT_EQ(TCommandLine::FileNameOf("C:\\Program Files\\Velmora\\StandAloneScr.exe"), "StandAloneScr.exe");
  EXPECT_EQ(TCommandLine::ContainerFile("C:\\Velmora\\StandAloneScr.exe", {"D:\\Lake.scr"}), "D:\\Lake.scr");
  EXPECT_TRUE(TCommandLine::WindowedByName("C:\\Velmora\\StandAloneScr.exe", {"D:\\a.scr\\Lake.zqs"}));
  EXPECT_FALSE(TCommandLine::WindowedByName("C:\\Velmora\\StandAloneScr.exe", {"D:\\a.exe\\Lake.scr"}));
}

// A saver in a folder whose name is outside the ANSI code page still finds
// its settings: names are UTF-8 inside the program and wide for the system.
TEST(WindowsPathsTest, SettingsAreReadFromAFolderOfAnyName) {
  const auto path = [](const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); };
  testsupport::TempDir dir;
  const std::u8string base = dir.Path().u8string();
  const std::string folder = std::string(base.begin(), base.end()) + "\\Sejour-\xC5\x81\xC3\xB3" "d\xC5\xBA";
  std::filesystem::create_directory(path(folder));
  const std::string saver = folder + "\\Lake.scr";
  std::ofstream(path(TSettings::SettingsFileName(saver)), std::ios::binary)
      << "[Config]\r\nSpeed=75\r\nStretch=0\r\n";
  TSettings settings;
  settings.ReadFromFile(TSettings::SettingsFileName(saver), true);
  EXPECT_EQ(settings.Speed, 75);
  EXPECT_FALSE(settings.Stretch);
}

}  // namespace
