/*
 * Checks how TSettings names its settings file and what it makes of the text in it. The first test
 * compares paths as plain strings; the second writes each row's text to a file in a new temporary
 * folder, reads it with ReadFromFile and compares seven fields. Both run from tables, so a new
 * rule needs just a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "startup/TSettings.h"

using namespace velmora;
using namespace testsupport;

namespace {

// The last extension of the last path component is replaced: My.Saver.scr becomes My.Saver.ini,
// while the dot in the folder my.savers and the leading dot of .Sea do not start an extension.
TEST(SettingsFileNameTest, FollowsTheExecutableName) {
  struct TCase {
    const char* Executable;
    const char* Settings;
  } cases[] = {
      {"/opt/savers/Waves.scr", "/opt/savers/Waves.ini"},
      {"/opt/savers/My.Saver.scr", "/opt/savers/My.Saver.ini"},
      {"/opt/savers/StandAloneScr.exe", "/opt/savers/StandAloneScr.ini"},
      // Without a "." the whole name is kept, so savers never share ".ini".
      {"/opt/savers/Sea", "/opt/savers/Sea.ini"},
      {"/opt/my.savers/Sea", "/opt/my.savers/Sea.ini"},
      {"/opt/savers/.Sea", "/opt/savers/.Sea.ini"},
      {"/opt/savers/.Sea.scr", "/opt/savers/.Sea.ini"},
      {"Lake.scr", "Lake.ini"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TSettings::SettingsFileName(c.Executable), c.Settings) << c.Executable;
}

// Rows fill these fields by position. Five flags stand side by side, so two values swapped in a
// row still compile.
struct TReadCase {
  const char* Name;
  const char* Text;  // nullptr: no file at all
  // Expected in Music when the text gives no integer for it: Music=true with a default of false
  // reads as false.
  bool MusicDefault;
  int32_t Speed;
  bool Stretch, Proportional, Sound, Music, ShowClock;
  // The row with 258 expects 2, because 258 is 0x102 and its low byte is 2.
  int ClockPos;
};

TEST(SettingsReadTest, ReadingRulesAndDefaults) {
  const TReadCase cases[] = {
      {"no file, header music on", nullptr, true, 100, true, false, true, true, false, 1},
      {"no file, header music off", nullptr, false, 100, true, false, true, false, false, 1},
      {"other section only", "[Other]\r\nSpeed=50\r\nStretch=0\r\n", false, 100, true, false, true, false, false, 1},
      {"every key written by the dialog",
       "[Config]\r\nSpeed=75\r\nStretch=0\r\nProportional=1\r\nSound=0\r\nMusic=1\r\nClockPos=3\r\nShowClock=1\r\n",
       false, 75, false, true, false, true, true, 3},
      {"yes is not an integer: default", "[Config]\r\nSound=yes\r\nStretch=no\r\nMusic=true\r\n", false, 100, true,
       false, true, false, false, 1},
      {"hexadecimal with 0x and $", "[Config]\r\nClockPos=0x2\r\nSpeed=$10\r\n", true, 16, true, false, true, true,
       false, 2},
      {"speed without a table entry is kept", "[config]\r\nspeed=77\r\n", true, 77, true, false, true, true, false, 1},
      {"any other integer is true", "[Config]\r\nShowClock=-5\r\nProportional=0x10\r\n", true, 100, true, true, true,
       true, true, 1},
      {"stretch off with proportional on", "[Config]\r\nStretch=0\r\nProportional=1\r\n", true, 100, false, true,
       true, true, false, 1},
      {"clock position keeps its low 8 bits", "[Config]\r\nClockPos=258\r\n", true, 100, true, false, true, true,
       false, 2},
      {"empty and garbage values", "[Config]\r\nSpeed=\r\nClockPos=1x\r\nSound=0\r\n", true, 100, true, false, false,
       true, false, 1},
  };
  for (const TReadCase& c : cases) {
    TempDir dir;
    const std::string path = dir / "Lake.ini";
    if (c.Text) WriteText(path, c.Text);
    // A new object for each row keeps values read for the row before from passing as defaults.
    TSettings s;
    s.ReadFromFile(path, c.MusicDefault);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(s.Speed, c.Speed);
    EXPECT_EQ(s.Stretch, c.Stretch);
    EXPECT_EQ(s.Proportional, c.Proportional);
    EXPECT_EQ(s.Sound, c.Sound);
    EXPECT_EQ(s.Music, c.Music);
    EXPECT_EQ(s.ShowClock, c.ShowClock);
    EXPECT_EQ(s.ClockPos, c.ClockPos);
  }
}

}  // namespace
