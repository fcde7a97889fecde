// End to end: velmora-tool info on project and saver files written here byte
// by byte, read back from its JSON output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "JsonReader.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"
#include "objects/ObjectFolders.h"

using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Every test writes its input into dir, runs the tool on it and reads back what the tool printed.
// The tool's temporary files go to tmp, a subfolder of dir, so the inputs written by the test
// never count as leftovers.
class InfoToolTest : public ::testing::Test {
protected:
  // The folder has to exist before the first run, as TmpIsEmpty throws on a path that is not
  // there.
  void SetUp() override { fs::create_directory(tmp); }

  // Runs the tool with TMPDIR pointing at a folder of this test.
  ToolRun Info(const std::string& args) {
    return RunTool(dir.Path().string(), "info " + args, "TMPDIR='" + tmp.string() + "'");
  }

  // The JSON report; the exit status is 1 when the project could not be read.
  JsonNode InfoJson(const std::string& path, int exitCode = 0) {
    // The path is put in single quotes so that spaces in it do not split it into several
    // arguments; a path that itself holds a single quote would break this.
    ToolRun r = Info("--json '" + path + "'");
    // This is EXPECT and not ASSERT because a fatal assertion cannot be used in a function that
    // returns a value. After a wrong exit status the output is therefore still parsed.
    EXPECT_EQ(r.ExitCode, exitCode) << r.Err;
    // Kept in the fixture because only the JSON is returned. Each call overwrites it, so a test
    // must look at it before the next InfoJson.
    lastErr = r.Err;
    return JsonReader::Parse(r.Out);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    WriteBytes(dir / name, bytes);
    return dir / name;
  }

  bool TmpIsEmpty() const { return fs::is_empty(tmp); }

  TempDir dir;
  // Initialised from dir, so it must stay declared after dir: members are initialised in the order
  // of their declaration.
  fs::path tmp = dir.Path() / "tmp";
  std::string lastErr;
};

// The images folder of the tool: its program files folder + "Orvane/Common/images/".
std::string ToolImagesFolder() {
  // parent_path drops the separator at the end, so it is added again to make the path a folder
  // prefix.
  std::string exeFolder = fs::path(ToolPath()).parent_path().string() + "/";
  return velmora::ProgramFilesFolderOf(exeFolder) + "Orvane/Common/images/";
}

}  // namespace

// A project shaped like the worked example: an 80 x 60 thumbnail, a 1280 x 800
// background with a mask whose runs cover every pixel, snow, one sound, the
// build text and four further wave records.
TEST_F(InfoToolTest, ReportsEveryValueOfAFullProject) {
  ProjectFileBytes file;
  file.Title = "Harbour";
  file.Thumbnail = MakeJpeg(dir.Path().string(), 80, 60);
  // The ten numbers stand in the order of the JSON keys checked for w1 below: here Amplitude 7,
  // Frequency 10, WaveSpeed 15, Direction 1, HorzShift 0, WaveOn 1, Perspective 0, WaveLength 360,
  // Jitter 0, Reflection 0.
  file.Waves[0] = {7, 10, 15, 1, 0, 1, 0, 360, 0, 0};
  file.Waves[1] = {2, 3, 4, 5, 1, 0, 1, 90, 6, 1};
  // The mask code starts with width and height; the runs are appended after them.
  file.MaskCode = {1280, 800};
  int64_t layers[7] = {};
  // The run lengths vary while their layers go round from 0 to 8. The first run is 100 pixels of
  // layer 0 (code 1000), the second 137 pixels of layer 1 (code 1371).
  for (int i = 0, left = 1280 * 800; left > 0; ++i) {
    // The min cuts the last run to what is left, so the lengths add up to exactly 1280 * 800 =
    // 1024000 pixels.
    int length = std::min(left, 100 + (i * 37) % 500);
    int layer = i % 9;  // 7 and 8 are no layer
    file.MaskCode.push_back(length * 10 + layer);
    // Runs with the values 7 and 8 are expected in the count of layer 0. For i = 7 the code is
    // 3597, and its 359 pixels go to layers[0].
    layers[layer <= 6 ? layer : 0] += length;
    left -= length;
  }
  file.Background = MakeJpeg(dir.Path().string(), 1280, 800);
  file.Weather = {1, 300, 7, 5, 5, 9};
  file.Sounds[0] = {"C:\\Sounds\\gull.wav", 1, 5, 20};
  // The first Filename entry is quoted as a whole because its path contains a space, and the
  // quotes must not show up in ScrFileName. The doubled comma leaves an empty entry between the
  // two sections.
  file.BuildText =
      "[BuildScr],\"Filename=C:\\My Savers\\Harbour.scr\",MusicFile=,Music=0,Sound=1,,"
      "[BuildExe],Filename=C:\\Harbour.exe,MusicFile=C:\\m.mid,Music=1,Sound=0,";
  // The tail records follow the four main ones in the report, so TailWaves[3] is read back as
  // WaveParams[7].
  file.TailWaves[3].Jitter = 4;
  JsonNode j = InfoJson(Write("harbour.zqp", file.Bytes()));

  // Comparing whole vectors fixes the order of the keys as well as their names, so a new or moved
  // key in the report fails here.
  EXPECT_EQ(j.Keys(), (std::vector<std::string>{"File", "Container", "Header", "Loaded", "Error", "Title",
                                                 "Description", "Thumbnail", "Background", "AreaMask", "DesignWidth",
                                                 "DesignHeight", "Speed", "LayerPixels", "WaveParams", "Weather",
                                                 "Sounds", "SoundCount", "Objects", "ExtraInfo"}));
  EXPECT_EQ(j["File"].S, dir / "harbour.zqp");
  EXPECT_TRUE(j["Container"].IsNull());
  EXPECT_TRUE(j["Header"].IsNull());
  EXPECT_TRUE(j["Loaded"].B);
  EXPECT_TRUE(j["Error"].IsNull());
  EXPECT_EQ(j["Title"].S, "Harbour");
  EXPECT_EQ(j["Description"].S, "");
  EXPECT_EQ(j["Thumbnail"].Ints(), (std::vector<int64_t>{80, 60}));
  EXPECT_EQ(j["Background"].Ints(), (std::vector<int64_t>{1280, 800}));
  EXPECT_EQ(j["AreaMask"].Ints(), (std::vector<int64_t>{1280, 800}));
  EXPECT_EQ(j["DesignWidth"].N, 1280);
  EXPECT_EQ(j["DesignHeight"].N, 800);
  EXPECT_EQ(j["Speed"].N, 100);
  EXPECT_EQ(j["LayerPixels"].Ints(), std::vector<int64_t>(layers, layers + 7));

  const JsonNode& w0 = j["WaveParams"][0];
  EXPECT_EQ(w0["Amplitude"].N, 7);
  EXPECT_EQ(w0["Frequency"].N, 10);
  EXPECT_FALSE(w0["Perspective"].B);
  EXPECT_TRUE(w0["WaveOn"].B);
  const JsonNode& w1 = j["WaveParams"][1];
  EXPECT_EQ(w1.Keys(), (std::vector<std::string>{"Amplitude", "Frequency", "WaveSpeed", "Direction", "HorzShift",
                                                  "WaveOn", "Perspective", "WaveLength", "Jitter", "Reflection"}));
  EXPECT_EQ(w1["Direction"].N, 5);
  EXPECT_TRUE(w1["HorzShift"].B);
  EXPECT_EQ(w1["WaveLength"].N, 90);
  EXPECT_EQ(w1["Jitter"].N, 6);
  EXPECT_TRUE(w1["Reflection"].B);
  EXPECT_EQ(j["WaveParams"][6]["Amplitude"].N, 6);
  EXPECT_EQ(j["WaveParams"][7]["Jitter"].N, 4);

  const JsonNode& weather = j["Weather"];
  EXPECT_EQ(weather["Kind"].N, 1);
  EXPECT_EQ(weather["Count"].N, 300);
  EXPECT_EQ(weather["SpeedIndex"].N, 7);
  EXPECT_EQ(weather["Opacity"].N, 9);

  // All eight sound slots are listed, used or not; SoundCount tells that just one of them is in
  // use.
  EXPECT_EQ(j["Sounds"].Items.size(), 8u);
  EXPECT_EQ(j["Sounds"][0]["SoundFile"].S, "C:\\Sounds\\gull.wav");
  EXPECT_EQ(j["Sounds"][0]["Interval2"].N, 20);
  EXPECT_EQ(j["SoundCount"].N, 1);
  EXPECT_TRUE(j["Objects"].Items.empty());

  const JsonNode& e = j["ExtraInfo"];
  EXPECT_EQ(e["ScrFileName"].S, "C:\\My Savers\\Harbour.scr");
  EXPECT_TRUE(e["ScrSound"].B);
  EXPECT_EQ(e["ExeFileName"].S, "C:\\Harbour.exe");
  EXPECT_EQ(e["ExeMusicFile"].S, "C:\\m.mid");
  EXPECT_TRUE(e["ExeMusic"].B);
  EXPECT_FALSE(e["ExeSound"].B);
}

// Without the tail the report keeps its full shape, and the values below are the defaults: Opacity
// 6, Frequency 17 in the last four wave records, and sound on but music off for the build
// settings.
TEST_F(InfoToolTest, AnOldFileWithoutTheTail) {
  ProjectFileBytes file;
  file.Weather = {2, 100, 10, 0, 10, 0};
  file.WithTail = false;
  JsonNode j = InfoJson(Write("old.zqp", file.Bytes()));
  EXPECT_TRUE(j["Loaded"].B);
  EXPECT_EQ(j["SoundCount"].N, 0);
  EXPECT_EQ(j["Sounds"][0]["SoundFile"].S, "");
  EXPECT_EQ(j["Weather"]["Opacity"].N, 6);
  EXPECT_EQ(j["Weather"]["SizeOrAngle"].N, 0);
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(j["WaveParams"][i]["Frequency"].N, 17);
  EXPECT_TRUE(j["ExtraInfo"]["ScrSound"].B);
  EXPECT_TRUE(j["ExtraInfo"]["ExeSound"].B);
  EXPECT_FALSE(j["ExtraInfo"]["ScrMusic"].B);
  EXPECT_TRUE(j["Thumbnail"].Ints() == (std::vector<int64_t>{0, 0}));
}

// Windows-1252 text everywhere comes out as UTF-8, and the object text's quirks
// are read as the definition reader leaves them.
TEST_F(InfoToolTest, ConvertsTheTextAndReadsTheObjectQuirks) {
  ProjectFileBytes file;
  // One Windows-1252 byte becomes two or three in UTF-8: E9 turns into C3 A9, and 80, the euro
  // sign, into E2 82 AC. A hex escape runs on as long as hex digits follow, so the character after
  // it must not be one when these texts are changed.
  file.Title = "Caf\xE9 \x80";
  file.Description = "\x93Quoted\x94";
  file.Sounds[0].SoundFile = "m\xF6we.wav";
  file.ObjectsText =
      "[obj0]\r\nObjType=GIF\r\nFilename=C:\\Pics\\boat.gif\r\nAnimSpeed=20\r\nMotion=266\r\n"
      "OffScreenOpt=tbR\r\nScaled=0\r\nOpacity=0x7\r\nMoveAreaRectright=640\r\n"
      "[Obj1]\r\nObjType=gif\r\n"
      "[Obj2]\r\nObjType=IMG\r\nFilename=D:\\caf\xE9.png\r\nRefreshFrame=1\r\n";
  JsonNode j = InfoJson(Write("quirks.zqp", file.Bytes()));
  EXPECT_EQ(j["Title"].S, "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(j["Description"].S, "\xE2\x80\x9CQuoted\xE2\x80\x9D");
  EXPECT_EQ(j["Sounds"][0]["SoundFile"].S, "m\xC3\xB6we.wav");

  // Three sections give two objects, since the lower-case "gif" of Obj1 is not taken as a type.
  // ASSERT stops the test here if the count differs, before the items are indexed.
  ASSERT_EQ(j["Objects"].Items.size(), 2u);
  const JsonNode& gif = j["Objects"][0];
  EXPECT_EQ(gif["Index"].N, 0);
  EXPECT_EQ(gif["ObjType"].S, "GIF");
  // Only the last part of the Windows path is kept and put behind the images folder.
  EXPECT_EQ(gif["FileName"].S, ToolImagesFolder() + "boat.gif");
  EXPECT_EQ(gif["AnimSpeed"].N, 20);
  // Only the low byte of Motion counts: 266 - 256 = 10.
  EXPECT_EQ(gif["Motion"].N, 10);
  // Of "tbR" only the capital letter is taken as an edge.
  EXPECT_EQ(gif["OffScreenEdges"].S, "R");
  EXPECT_TRUE(gif["Scaled"].B);
  EXPECT_EQ(gif["Opacity"].N, 7);
  EXPECT_EQ(gif["MoveArea"].Ints(), (std::vector<int64_t>{0, 0, 640, 0}));
  EXPECT_FALSE(gif["RefreshFrame"].B);

  // The IMG found at Obj2 is the second object: it reads section Obj1, which
  // names no file, and has every default.
  const JsonNode& img = j["Objects"][1];
  EXPECT_EQ(img["Index"].N, 1);
  EXPECT_EQ(img["ObjType"].S, "IMG");
  EXPECT_EQ(img["FileName"].S, ToolImagesFolder());
  EXPECT_TRUE(img["AnimSpeed"].IsNull());
  EXPECT_TRUE(img["RefreshFrame"].IsNull());
  EXPECT_EQ(img["TransparentType"].N, 1);
  EXPECT_TRUE(img["Transparent"].B);
  EXPECT_EQ(img["OffScreenEdges"].S, "TBLR");
  EXPECT_EQ(img["Opacity"].N, 10);
  EXPECT_EQ(img["StepSpeed"].N, 10);
  // The still picture not found is not told as a bare path line: info never
  // starts the objects, so it has nothing to say about it.
  EXPECT_EQ(lastErr, "");
}

// A saver: executable bytes, a "|" byte, then the container. The header and the
// project are unpacked into a private folder under TMPDIR that is gone again.
TEST_F(InfoToolTest, ReadsASaverWhoseContainerFollowsARaisedBrace) {
  ProjectFileBytes file;
  file.Title = "In a saver";
  file.Background = MakeJpeg(dir.Path().string(), 40, 30);
  // One run covers the whole mask: 12003 is 1200 pixels of layer 3, and 40 * 30 = 1200.
  file.MaskCode = {40, 30, 12003};
  std::string header =
      "[Header]\r\nResCount=3\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\nRes2=music.mid\r\n"
      "Music=1\r\nMusicFile=C:\\Music\\theme.mid\r\nMusicVolume=40\r\nSoundVolume=70\r\nSound=0\r\n";
  Bytes project = file.Bytes();
  Bytes saver(3000, 'E');
  saver.push_back('|');
  // The order matters: the header text is the first resource and the project the second, matching
  // Res0 and Res1 in the header.
  Bytes container = MakeContainer({TextBytes(header), project, Bytes{1, 2, 3}});
  saver.insert(saver.end(), container.begin(), container.end());

  JsonNode j = InfoJson(Write("Harbour.scr", saver));
  // The container starts at 3001, after the 3000 filler bytes and the "|", and its data 13 bytes
  // later. The header-only container below also has 13, so this distance does not grow with the
  // number of resources.
  EXPECT_EQ(j["Container"]["DataOffset"].N, 3001 + 13);
  EXPECT_EQ(j["Container"]["ResourceCount"].N, 3);
  EXPECT_EQ(j["Container"]["ResourceSizes"].Ints(),
            (std::vector<int64_t>{static_cast<int64_t>(header.size()), static_cast<int64_t>(project.size()), 3}));
  const JsonNode& h = j["Header"];
  EXPECT_EQ(h["ResCount"].N, 3);
  ASSERT_EQ(h["Res"].Items.size(), 3u);
  EXPECT_EQ(h["Res"][2].S, "music.mid");
  EXPECT_TRUE(h["Music"].B);
  EXPECT_EQ(h["MusicFile"].S, "C:\\Music\\theme.mid");
  EXPECT_EQ(h["MusicVolume"].N, 40);
  EXPECT_EQ(h["SoundVolume"].N, 70);
  EXPECT_TRUE(j["Loaded"].B);
  EXPECT_EQ(j["Title"].S, "In a saver");
  EXPECT_EQ(j["LayerPixels"][3].N, 1200);
  EXPECT_TRUE(TmpIsEmpty());
}

// What could be read is reported, with the error, and the exit status is 1.
TEST_F(InfoToolTest, ContainersWithoutAProjectOrWithABrokenOne) {
  JsonNode onlyHeader =
      InfoJson(Write("header-only.bin", MakeContainer({TextBytes("[Header]\r\nResCount=1\r\n")})), 1);
  EXPECT_EQ(onlyHeader["Container"]["DataOffset"].N, 13);
  EXPECT_EQ(onlyHeader["Header"]["ResCount"].N, 1);
  EXPECT_EQ(onlyHeader["Header"]["MusicVolume"].N, 100);
  EXPECT_FALSE(onlyHeader["Loaded"].B);
  EXPECT_FALSE(onlyHeader["Error"].S.empty());

  JsonNode empty = InfoJson(Write("empty.bin", MakeContainer({})), 1);
  EXPECT_TRUE(empty["Header"].IsNull());
  EXPECT_EQ(empty["Container"]["ResourceSizes"].Items.size(), 0u);

  ProjectFileBytes bad;
  // Just the JPEG start and end markers, with no picture between them, so decoding has to fail.
  bad.Background = {0xFF, 0xD8, 0xFF, 0xD9};
  JsonNode broken = InfoJson(Write("broken.scr", MakeContainer({TextBytes("[Header]"), bad.Bytes()})), 1);
  EXPECT_FALSE(broken["Loaded"].B);
  // rfind with position 0 matches only at the very start, so the error must begin with the name of
  // the part that failed.
  EXPECT_EQ(broken["Error"].S.rfind("Background: ", 0), 0u) << broken["Error"].S;
  EXPECT_TRUE(TmpIsEmpty());
}

// A corrupted project file: the report and one line on stderr, exit status 1.
TEST_F(InfoToolTest, AWrongMagicIsReportedAndExitsOne) {
  ProjectFileBytes file;
  file.Magic = "zq060697";
  JsonNode j = InfoJson(Write("lower.zqp", file.Bytes()), 1);
  // The whole of stderr is compared, so any further line fails the test. The JSON carries the same
  // message without tool name and path.
  EXPECT_EQ(lastErr, "velmora-tool info: " + (dir / "lower.zqp") + ": Incorrect Project File!\n");
  EXPECT_FALSE(j["Loaded"].B);
  EXPECT_EQ(j["Error"].S, "Incorrect Project File!");
  EXPECT_EQ(j["Background"].Ints(), (std::vector<int64_t>{0, 0}));
  // Parentheses make seven zeros here; braces would make a vector of the two values 7 and 0.
  EXPECT_EQ(j["LayerPixels"].Ints(), std::vector<int64_t>(7, 0));
}

// A missing file and a folder give no report at all, unlike a file with broken content, so Info is
// called directly: there is no JSON to parse. Bad usage has its own exit status, 2.
TEST_F(InfoToolTest, UnreadableFilesAndBadUsage) {
  for (const std::string& path : {dir / "missing.zqp", dir.Path().string()}) {
    ToolRun r = Info("--json '" + path + "'");
    EXPECT_EQ(r.ExitCode, 1) << path;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(path), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  EXPECT_EQ(Info("").ExitCode, 2);
  EXPECT_EQ(Info("--bogus x").ExitCode, 2);
}

TEST_F(InfoToolTest, ReadableSummary) {
  ProjectFileBytes file;
  file.Title = "Harbour";
  ToolRun r = Info("'" + Write("h.zqp", file.Bytes()) + "'");
  EXPECT_EQ(r.ExitCode, 0);
  // The line break is part of each searched text, so the value must end there and not merely begin
  // alike.
  EXPECT_NE(r.Out.find("Title: Harbour\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Loaded: true\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Container: null\n"), std::string::npos) << r.Out;
}
