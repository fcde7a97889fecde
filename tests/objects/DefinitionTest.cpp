/*
 * Checks how definition text becomes a list of animation objects and how an object is written back
 * as text. Each text test loads a string into a list set up by the fixture, then looks at the
 * settings, the file names, the messages sent to the notifier or the output of WriteDefinition.
 * Picture names depend on the disk: a file that is found keeps its name, and a missing one is
 * moved to the images folder. The last test covers the folder names derived from a program path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "objects/ObjectFolders.h"
#include "objects/TAnimObjects.h"
#include "objects/TGifObject.h"
#include "objects/TImgObject.h"

using namespace velmora;

namespace {

// A list whose images folder lies in a temporary folder and whose notifier
// collects the messages.
struct ListFixture {
  // The order of members matters on destruction: List goes before Messages, which its notifier
  // writes to, and the temporary folder goes last.
  testsupport::TempDir Dir;
  std::vector<std::string> Messages;
  TAnimObjects List;
  std::string Images;

  ListFixture() {
    // The closing slash lets the tests form an expected name as Images plus the bare file name.
    Images = (Dir.Path() / "images").string() + "/";
    std::filesystem::create_directories(Images);
    List.SetImagesFolder(Images);
    // The notifier holds the address of this fixture, so the fixture must stay where it was built.
    List.SetNotifier([this](const std::string& m) { Messages.push_back(m); });
  }
  // The cast is unchecked; it relies on the list holding only GIF and IMG objects, which share
  // this base.
  TAnimImgObject& Item(int i) { return static_cast<TAnimImgObject&>(List[i]); }
};

}  // namespace

TEST(ObjectText, EmptyTextOrNoObjectSectionsGiveNoObjects) {
  ListFixture f;
  f.List.LoadFromText("");
  EXPECT_EQ(f.List.Count(), 0);
  // Both sections carry a valid ObjType, so it is their names, Other and Obj101, that keep them
  // out.
  f.List.LoadFromText("[Other]\nObjType=GIF\n[Obj101]\nObjType=GIF\n");
  EXPECT_EQ(f.List.Count(), 0);
}

TEST(ObjectText, WalkWithGapReadsSectionByListPosition) {
  ListFixture f;
  // The type is taken from the section found, but the settings from the section numbered by list
  // position. Obj2 becomes the second object, at position 1, so its Motion=5 and x.png are never
  // used.
  f.List.LoadFromText(
      "[Obj0]\r\nObjType=GIF\r\nMotion=3\r\n[Obj2]\r\nObjType=IMG\r\nMotion=5\r\nFilename=x.png\r\n");
  ASSERT_EQ(f.List.Count(), 2);
  EXPECT_STREQ(f.List[0].ObjType(), "GIF");
  EXPECT_STREQ(f.List[1].ObjType(), "IMG");
  EXPECT_EQ(f.List[0].Index, 0);
  EXPECT_EQ(f.List[1].Index, 1);
  EXPECT_EQ(f.List[0].Settings.Motion, 3);
  // The IMG read section Obj1, which does not exist: every default, empty name.
  EXPECT_EQ(f.List[1].Settings.Motion, 0);
  // An empty name is treated as a missing file: the images folder plus nothing is the folder
  // itself, which is also what the notifier reports.
  EXPECT_EQ(f.Item(1).PictureSettings.FileName, f.Images);
  EXPECT_EQ(f.Item(1).PictureSettings.TransparentType, 1);  // the images folder has no ".PNG" extension
  EXPECT_EQ(f.Messages, std::vector<std::string>{f.Images});
}

TEST(ObjectText, SectionNamesAndKeysIgnoreCaseButObjTypeDoesNot) {
  ListFixture f;
  // The third section has its type in small letters and adds no object, hence a count of two.
  f.List.LoadFromText("[obj0]\nobjtype=GIF\nMOTION=2\n[OBJ1]\nObjType=IMG\n[Obj2]\nObjType=gif\n");
  ASSERT_EQ(f.List.Count(), 2);
  EXPECT_EQ(f.List[0].Settings.Motion, 2);
}

TEST(ObjectText, FirstOccurrenceOfSectionAndKeyWins) {
  ListFixture f;
  // Opacity is 3 because neither the second key in the same section nor the repeated section can
  // replace the first value.
  f.List.LoadFromText("[Obj0]\nObjType=GIF\nOpacity=3\nOpacity=7\n[Obj0]\nOpacity=9\n");
  ASSERT_EQ(f.List.Count(), 1);
  EXPECT_EQ(f.List[0].Settings.Opacity, 3);
}

TEST(ObjectText, DefaultsOfEveryCommonKey) {
  ListFixture f;
  f.List.LoadFromText("[Obj0]\nObjType=GIF\n");
  ASSERT_EQ(f.List.Count(), 1);
  // The cast is valid because the section's ObjType is GIF.
  const TGifObject& o = static_cast<const TGifObject&>(f.List[0]);
  EXPECT_EQ(o.PictureSettings.AnimSpeed, 10);
  EXPECT_TRUE(o.PictureSettings.Transparent);
  EXPECT_EQ(o.PictureSettings.TransparentType, 0);
  EXPECT_FALSE(o.PictureSettings.RefreshFrame);
  EXPECT_EQ(o.Settings.WidthSize, 100);
  EXPECT_EQ(o.Settings.HeightSize, 100);
  EXPECT_EQ(o.Settings.StepSpeed, 10);
  EXPECT_EQ(o.Settings.PosLeft, 100);
  EXPECT_EQ(o.Settings.PosTop, 100);
  EXPECT_EQ(o.Settings.ObjFacing, 1);
  EXPECT_EQ(o.Settings.Opacity, 10);
  EXPECT_EQ(o.Settings.DisplayDurationSec, 60);
  EXPECT_EQ(o.Settings.DisplayDurationCycle, 10);
  EXPECT_EQ(o.Settings.MotionSpeed, 10);
  EXPECT_TRUE(o.Settings.Redisplay);
  EXPECT_EQ(o.Settings.RedisplayDelay, 30);
  EXPECT_TRUE(o.Settings.ResetPos);
  EXPECT_TRUE(o.Settings.RestrictArea);
  EXPECT_EQ(o.Settings.OffScreenEdges, oeAll);
  EXPECT_EQ(o.Settings.AppearEffectDur, 2);
  EXPECT_EQ(o.Settings.DisappearEffectDur, 2);
  EXPECT_TRUE(o.Settings.Scaled);
}

TEST(ObjectText, ValueRules) {
  struct Case {
    const char* line;
    int opacity;
    int motion;
    bool scaled;
  };
  // Hexadecimal is read with 0x or $, while unreadable or empty text falls back to the default of
  // 10. Motion keeps only the low eight bits, so 266 becomes 266 - 256 = 10. Scaled stays true
  // even for 0, and a negative opacity is kept as it is.
  for (Case c : {Case{"Opacity=0x7", 7, 0, true}, {"Opacity=$8", 8, 0, true}, {"Opacity=abc", 10, 0, true},
                 {"Opacity=", 10, 0, true}, {"Motion=266", 10, 10, true}, {"Scaled=0", 10, 0, true},
                 {"Opacity=-3", -3, 0, true}}) {
    ListFixture f;
    f.List.LoadFromText(std::string("[Obj0]\nObjType=GIF\n") + c.line + "\n");
    ASSERT_EQ(f.List.Count(), 1);
    // All three values are checked for every line, which also shows that a line leaves the other
    // settings at their defaults.
    EXPECT_EQ(f.List[0].Settings.Opacity, c.opacity) << c.line;
    EXPECT_EQ(f.List[0].Settings.Motion, c.motion) << c.line;
    EXPECT_EQ(f.List[0].Settings.Scaled, c.scaled) << c.line;
  }
}

TEST(ObjectText, OffScreenOptTakesCapitalLettersOnly) {
  struct Case {
    const char* value;
    uint8_t edges;
    const char* written;
  };
  // Small and unknown letters are skipped, so xTyB gives top and bottom. Writing uses the fixed
  // order T, B, L, R whatever the order read: BRLT comes back as TBLR.
  for (Case c : {Case{"tb", 0, ""}, {"RL", oeLeft | oeRight, "LR"}, {"xTyB", oeTop | oeBottom, "TB"},
                 {"", 0, ""}, {"BRLT", oeAll, "TBLR"}}) {
    EXPECT_EQ(ParseEdgeLetters(c.value), c.edges) << c.value;
    EXPECT_EQ(EdgeLetters(c.edges), c.written) << c.value;
  }
}

TEST(ObjectText, StillPictureFoundUnderItsNameStaysSilent) {
  ListFixture f;
  const std::string png = f.Dir / "pic.png";
  // The content is not a real picture; for loading the definition it is enough that the file
  // exists.
  testsupport::WriteText(png, "x");
  f.List.LoadFromText("[Obj0]\nObjType=IMG\nFilename=" + png + "\n");
  ASSERT_EQ(f.List.Count(), 1);
  EXPECT_EQ(f.Item(0).PictureSettings.FileName, png);
  EXPECT_EQ(f.Item(0).PictureSettings.TransparentType, 0);
  EXPECT_TRUE(f.Messages.empty());
}

TEST(ObjectText, MissingPicturesGoToTheImagesFolderByBareName) {
  ListFixture f;
  // The bare name starts after the last backslash, slash or colon, so D:bird.gif becomes bird.gif.
  // The three names cover each of these separators.
  f.List.LoadFromText(
      "[Obj0]\nObjType=IMG\nFilename=C:\\Program Files\\Pics\\Sun.PNG\n"
      "[Obj1]\nObjType=GIF\nFilename=D:bird.gif\n"
      "[Obj2]\nObjType=IMG\nFilename=/no/such/dir/photo.jpg\n");
  ASSERT_EQ(f.List.Count(), 3);
  EXPECT_EQ(f.Item(0).PictureSettings.FileName, f.Images + "Sun.PNG");
  EXPECT_EQ(f.Item(0).PictureSettings.TransparentType, 0);  // by the extension of the new name
  EXPECT_EQ(f.Item(1).PictureSettings.FileName, f.Images + "bird.gif");
  EXPECT_EQ(f.Item(2).PictureSettings.FileName, f.Images + "photo.jpg");
  EXPECT_EQ(f.Item(2).PictureSettings.TransparentType, 1);
  // Only the still pictures tell the user.
  EXPECT_EQ(f.Messages, (std::vector<std::string>{f.Images + "Sun.PNG", f.Images + "photo.jpg"}));
}

TEST(ObjectText, NameWithoutFolderIsLookedForInTheCurrentDirectoryFirst) {
  ListFixture f;
  // The current directory belongs to the whole process. It is put back before the first ASSERT,
  // because a failing ASSERT leaves the test at once and later tests would then run in the
  // temporary folder.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(f.Dir.Path());
  // The file lands beside the images folder, not in it, so it can be found only through the
  // current directory.
  testsupport::WriteText("here.bmp", "x");
  f.List.LoadFromText("[Obj0]\nObjType=IMG\nFilename=here.bmp\n");
  std::filesystem::current_path(previous);
  ASSERT_EQ(f.List.Count(), 1);
  EXPECT_EQ(f.Item(0).PictureSettings.FileName, "here.bmp");
  EXPECT_TRUE(f.Messages.empty());
}

TEST(ObjectText, LoadingAgainReplacesTheObjects) {
  ListFixture f;
  f.List.LoadFromText("[Obj0]\nObjType=GIF\n[Obj1]\nObjType=GIF\n");
  EXPECT_EQ(f.List.Count(), 2);
  // The second text holds one object of another kind, so both appending and keeping the old first
  // object would show.
  f.List.LoadFromText("[Obj0]\nObjType=IMG\nFilename=a.jpg\n");
  ASSERT_EQ(f.List.Count(), 1);
  EXPECT_STREQ(f.List[0].ObjType(), "IMG");
}

TEST(ObjectText, WriteDefinitionGivesTheFixedKeyOrder) {
  ListFixture f;
  // The keys are given out of order and most are left out. The output must still list all of them
  // in its own order, with defaults filled in, CRLF line ends and a blank line at the end. RB is
  // written as BR, and the missing bird.gif, moved to the images folder, is written by its bare
  // name.
  f.List.LoadFromText(
      "[Obj0]\nObjType=GIF\nFilename=C:\\x\\bird.gif\nAnimSpeed=12\nOffScreenOpt=RB\nDirFlip=1\n"
      "Speed=55\nMoveAreaRectleft=-5\n");
  ASSERT_EQ(f.List.Count(), 1);
  const std::string text = f.List[0].WriteDefinition();
  const std::string expected =
      "[Obj0]\r\nLeft=0\r\nTop=0\r\nWidth=0\r\nHeight=0\r\nScaled=1\r\nMoveAreaRectleft=-5\r\n"
      "MoveAreaRecttop=0\r\nMoveAreaRectright=0\r\nMoveAreaRectbottom=0\r\nWidthSize=100\r\nHeightSize=100\r\n"
      "Speed=55\r\nInitialPos=0\r\nInitialDir=0\r\nPosLeftType=0\r\nPosTopType=0\r\nPosLeft=100\r\nPosTop=100\r\n"
      "ObjFacing=1\r\nOpacity=10\r\nDisplaySec=0\r\nDisplayDurationType=0\r\nDisplayDurationSec=60\r\n"
      "DIsplayDurationCycle=10\r\nMotion=0\r\nMotionSpeed=10\r\nMotionAreaType=0\r\nDirFlip=1\r\n"
      "Redisplay=1\r\nRedisplayDelay=30\r\nRedisplayTimes=0\r\nResetPos=1\r\nRestrictArea=1\r\n"
      "OffScreenOpt=BR\r\nAppearEffect=0\r\nAppearEffectDur=2\r\nDisappearEffect=0\r\nDisappearEffectDur=2\r\n"
      "ObjType=GIF\r\nFilename=bird.gif\r\nAnimSpeed=12\r\nTransparent=1\r\nTransparentType=0\r\n"
      "TransparentColor=0\r\nRefreshFrame=0\r\n\r\n";
  EXPECT_EQ(text, expected);
}

// Every key read comes back under its own name with its own value, each
// kind with its own keys only ("Scaled" is always written as 1).
TEST(ObjectText, EveryKeyReadIsWrittenBackUnderItsName) {
  // Each value differs from the default, so a key that was not read would come back with another
  // value and fail. For the same reason OffScreenOpt=LR is already in the order used for writing.
  const std::vector<std::string> common = {
      "Width=33", "Height=44", "MoveAreaRectleft=-5", "MoveAreaRecttop=6", "MoveAreaRectright=700",
      "MoveAreaRectbottom=500", "WidthSize=150", "HeightSize=75", "Speed=99", "InitialDir=8", "PosLeftType=5",
      "PosTopType=4", "PosLeft=-20", "PosTop=321", "ObjFacing=0", "Opacity=7", "DisplaySec=12",
      "DisplayDurationType=2", "DisplayDurationSec=34", "DIsplayDurationCycle=56", "Motion=9", "MotionSpeed=23",
      "MotionAreaType=1", "DirFlip=1", "Redisplay=0", "RedisplayDelay=45", "RedisplayTimes=3", "ResetPos=0",
      "RestrictArea=0", "OffScreenOpt=LR", "AppearEffect=1", "AppearEffectDur=4", "DisappearEffect=1",
      "DisappearEffectDur=5"};
  // These two keys are expected back from a GIF only; an IMG is given them as well and must leave
  // them out.
  const std::vector<std::string> animation = {"AnimSpeed=25", "RefreshFrame=1"};
  const std::vector<std::string> picture = {"Transparent=0", "TransparentType=2", "TransparentColor=65280"};
  for (const char* kind : {"GIF", "IMG"}) {
    ListFixture f;
    std::string text = std::string("[Obj0]\nObjType=") + kind + "\nFilename=a.gif\nScaled=0\n";
    for (const auto* keys : {&common, &animation, &picture})
      for (const std::string& key : *keys) text += key + "\n";
    f.List.LoadFromText(text);
    ASSERT_EQ(f.List.Count(), 1);
    const std::string written = f.List[0].WriteDefinition();
    for (const auto* keys : {&common, &picture, &animation}) {
      // The group is recognised by its address, so the test demands presence or absence for a
      // whole group at a time.
      const bool expected = keys != &animation || std::string(kind) == "GIF";
      // The line breaks on both sides make the whole line match; otherwise Opacity=7 would also be
      // found in a line such as Opacity=70.
      for (const std::string& key : *keys)
        EXPECT_EQ(written.find("\r\n" + key + "\r\n") != std::string::npos, expected) << kind << " " << key;
    }
    EXPECT_NE(written.find("\r\nScaled=1\r\n"), std::string::npos) << written;
  }
}

TEST(ObjectText, WriteDefinitionKeepsAFullNameOutsideTheImagesFolder) {
  ListFixture f;
  // The file lies in the parent of the images folder and exists, so its full path is kept on
  // loading and on writing.
  const std::string jpg = f.Dir / "caf\xC3\xA9.jpg";  // UTF-8 in memory, Windows-1252 when written
  testsupport::WriteText(jpg, "x");
  f.List.LoadFromText("[Obj0]\nObjType=IMG\nFilename=" + jpg + "\n");
  const std::string text = f.List[0].WriteDefinition();
  // The two bytes C3 A9 in memory become the single byte E9 in the written text.
  const std::string expected = "Filename=" + (f.Dir.Path() / "caf").string() + "\xE9.jpg\r\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(ObjectFolders, ProgramFilesFallbackDropsTheFirstStudioFolder) {
  // The studio folder is matched without regard to case and only its first occurrence is dropped,
  // so the second path keeps the later one. A path without it merely gains the closing slash.
  EXPECT_EQ(ProgramFilesFolderOf("/opt/VelmoraStudio/bin/"), "/opt/bin/");
  EXPECT_EQ(ProgramFilesFolderOf("/opt/velmorastudio/x/VelmoraStudio/"), "/opt/x/VelmoraStudio/");
  EXPECT_EQ(ProgramFilesFolderOf("/usr/lib/velmora"), "/usr/lib/velmora/");
  EXPECT_EQ(SharedFolder(), ProgramFilesFolder() + "Orvane/Common/");
}
