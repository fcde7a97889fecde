/*
 * Checks the two text layers under the project data: conversion between Windows-1252 bytes and
 * UTF-8, and an INI document held in memory. The INI tests parse a literal, read typed values with
 * a default that shows when a key is missing or malformed, then write and parse the resulting text
 * again.
 */
#include <gtest/gtest.h>

#include "platform/Cp1252.h"
#include "platform/TIniDocument.h"

using namespace velmora;

TEST(Cp1252, RoundTripsEveryByte) {
  std::string all;
  // Byte 0 is left out. The range includes the five bytes Windows-1252 leaves undefined, such as
  // 0x81, and these must survive the trip as well.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(Cp1252, MapsTheWindowsSpecificBytes) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");          // euro sign
  EXPECT_EQ(Cp1252ToUtf8("caf\xE9"), "caf\xC3\xA9");        // e acute
  // The q ends the hex escape before it; a letter from a to f there would be taken into the
  // escape.
  EXPECT_EQ(Cp1252ToUtf8("\x93q\x94"), "\xE2\x80\x9Cq\xE2\x80\x9D");
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC 5"), "\x80 5");
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");            // no byte for it
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                    // truncated sequence
}

TEST(TIniDocument, ParsesWithTheClassicRules) {
  TIniDocument ini(
      "junk=before any section\r\n"
      "  [ Obj0 ]  \r\n"
      "; a comment\n"
      "  Name = some value  \r"
      "lonely line\n"
      "NAME=second\n"
      "[obj0]\n"
      "Other=1\n"
      "[Obj1]\n"
      "Empty=\n");
  // Section and key match without regard to case, spaces around them are trimmed, and the first of
  // two equal keys wins over NAME=second.
  EXPECT_EQ(ini.ReadString("OBJ0", "name", "d"), "some value");
  EXPECT_EQ(ini.ReadString("Obj0", "Other", "d"), "d");  // duplicate section: first wins
  // A line without an equals sign is no key.
  EXPECT_EQ(ini.ReadString("Obj0", "lonely line", "d"), "d");
  // A key that is present but empty gives the empty string, not the default.
  EXPECT_EQ(ini.ReadString("Obj1", "Empty", "d"), "");
  EXPECT_EQ(ini.ReadString("Obj1", "Missing", "d"), "d");
  EXPECT_FALSE(ini.SectionExists("junk"));
}

TEST(TIniDocument, ReadsIntegersBooleansAndBytes) {
  TIniDocument ini(
      "[S]\nDec=-42\nHex=$1F\nHex0x=0x10\nShort0x=0x\nBig=$FFFFFFFF\nBad=12a\nEmpty=\n"
      "Overflow=2147483648\nMin=-2147483648\nByte=257\nBool=0\nBoolX=abc\nPlus=+7\n");
  struct Case { const char* key; int32_t value; };
  // 99 is the default, so it marks the texts that are refused. Eight hex digits fill all 32 bits
  // and read as -1, while decimal 2147483648 is one too large and is refused.
  for (Case c : {Case{"Dec", -42}, {"Hex", 31}, {"Hex0x", 16}, {"Short0x", 99}, {"Big", -1}, {"Bad", 99},
                 {"Empty", 99}, {"Overflow", 99}, {"Min", INT32_MIN}, {"Plus", 7}, {"Missing", 99}}) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, 99), c.value) << c.key;
  }
  // The low byte is kept: 257 - 256 = 1.
  EXPECT_EQ(ini.ReadByte("S", "Byte", 0), 1);
  EXPECT_FALSE(ini.ReadBool("S", "Bool", true));
  EXPECT_TRUE(ini.ReadBool("S", "BoolX", true));
  EXPECT_TRUE(ini.ReadBool("S", "Dec", false));
}

TEST(TIniDocument, WritesIntoFirstOccurrenceAndRoundTrips) {
  TIniDocument ini("[Config]\nSpeed=10\n");
  ini.WriteInteger("config", "speed", 12);
  ini.WriteBool("Config", "Stretch", true);
  ini.WriteString("Other", "Name", "x");
  // The existing spelling of Speed stays, line ends become CRLF, and a blank line separates the
  // sections.
  EXPECT_EQ(ini.Text(), "[Config]\r\nSpeed=12\r\nStretch=1\r\n\r\n[Other]\r\nName=x\r\n");
  TIniDocument again(ini.Text());
  EXPECT_EQ(again.ReadInteger("Config", "Speed", 0), 12);
  EXPECT_TRUE(again.ReadBool("Config", "Stretch", false));
}
