// The header of a container read as the unpacking reads it: the rules of an
// ini document for the one section "Header", over headers short and long.
#include <gtest/gtest.h>

#include <string>

#include "startup/THeaderFile.h"

using namespace velmora;

namespace {

TEST(HeaderFileTest, KeysFollowTheIniRules) {
  const THeaderFile h = THeaderFile::FromText(
      "ResCount=9\r\n"                 // before any section: ignored
      "[Other]\r\nRes0=other.dat\r\n"  // another section
      "[HEADER]\r\n"
      "rescount = 3\r\n"
      "RES0=first.dat\r\n"
      "Res0=second.dat\r\n"            // the first key of a name wins
      "Res1\r\n"                       // no "=": matches no key
      "; Res2=comment.dat\r\n"
      "Res2=\xE9t\xE9.wav\r\n"         // Windows-1252 text
      "Music=$10\r\n"
      "MusicVolume=loud\r\n"           // not an integer: the default
      "SoundVolume=-0x20\r\n"
      "[Header]\r\nMusicFile=late.mp3\r\n");  // only the first section counts
  EXPECT_EQ(h.ResCount(), 3);
  EXPECT_EQ(h.Res(0), "first.dat");
  EXPECT_EQ(h.Res(1), "");
  EXPECT_EQ(h.Res(2), "\xC3\xA9t\xC3\xA9.wav");
  EXPECT_TRUE(h.Music());
  EXPECT_EQ(h.MusicFile(), "");
  EXPECT_EQ(h.MusicVolume(), 100);
  EXPECT_EQ(h.SoundVolume(), -32);
}

TEST(HeaderFileTest, EmptyHeaderGivesTheDefaults) {
  const THeaderFile h = THeaderFile::FromText("");
  EXPECT_EQ(h.ResCount(), 0);
  EXPECT_EQ(h.Res(0), "");
  EXPECT_FALSE(h.Music());
  EXPECT_EQ(h.MusicVolume(), 100);
  EXPECT_EQ(h.SoundVolume(), 100);
}

// A header listing a hundred thousand resources (about 1.7 MB) is read whole;
// every name comes back under its own number.
TEST(HeaderFileTest, ReadsEveryNameOfAVeryLongHeader) {
  constexpr int Count = 100000;
  std::string text = "[Header]\r\nResCount=" + std::to_string(Count) + "\r\n";
  for (int i = Count - 1; i >= 0; --i) text += "Res" + std::to_string(i) + "=file" + std::to_string(i) + ".dat\r\n";
  const THeaderFile h = THeaderFile::FromText(text);
  ASSERT_EQ(h.ResCount(), Count);
  int wrong = 0;
  for (int i = 0; i < Count; ++i) wrong += h.Res(i) != "file" + std::to_string(i) + ".dat";
  EXPECT_EQ(wrong, 0);
}

// The names past the last "Res" key are all missing, whatever "ResCount"
// says: only keys that Res(i) can read count (no sign, no leading zero).
TEST(HeaderFileTest, ResKeyLimitIsOnePastTheLastReadableResKey) {
  struct Case {
    const char* Keys;
    int32_t Limit;
  } cases[] = {
      {"", 0},
      {"Res0=a\r\n", 1},
      {"RES7=a\r\nRes2=b\r\n", 8},
      {"Res007=a\r\nRes-1=b\r\nRes+3=c\r\nRes1x=d\r\nResCount=5\r\n", 0},
      {"Res2147483647=a\r\n", 2147483647},
      {"Res2147483648=a\r\nRes99999999999=b\r\n", 0},
  };
  for (const Case& c : cases) {
    const THeaderFile h = THeaderFile::FromText(std::string("[Header]\r\n") + c.Keys);
    EXPECT_EQ(h.ResKeyLimit(), c.Limit) << c.Keys;
  }
}

}  // namespace
