// velmora-tool make-project end to end: scene descriptions with pictures made
// by ImageMagick and sounds by sox, turned into project files and read back
// through velmora-tool info --json; and the scenes it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "JsonReader.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The folder becomes the tool's working folder, so relative names in the arguments are looked up
// from there. Unlike a plain Run with merged output, the result keeps Out and Err apart, which
// lets tests demand an empty Err.
ToolRun Tool(const fs::path& folder, const std::string& args) { return RunTool(folder.string(), args); }

// ASSERT_EQ needs a function returning void and leaves only this one. A caller goes on after a
// failed command, so one missing program can be followed by further failures that stem from it.
void Shell(const std::string& command) {
  CommandResult r = Run(command + " 2>&1");
  ASSERT_EQ(r.ExitCode, 0) << command << "\n" << r.Output;
}

// The node at a dotted path: "WaveParams.2.Amplitude".
const JsonNode& At(const JsonNode& root, const std::string& path) {
  const JsonNode* node = &root;
  size_t start = 0;
  // The end of the path counts as a last dot, which is why the test is <= and not <.
  // "WaveParams.2.Amplitude" has 22 characters: the parts start at 0, 11 and 13, the last one ends
  // at 22, and start becomes 23, which ends the loop.
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    const std::string part = path.substr(start, dot - start);
    // A part that begins with a digit is an array index and any other is a member name. The cast
    // matters because isdigit is undefined for negative char values, which UTF-8 bytes can give.
    node = !part.empty() && isdigit(static_cast<unsigned char>(part[0])) ? &(*node)[size_t(std::stoul(part))]
                                                                         : &(*node)[part];
    start = dot + 1;
  }
  return *node;
}

using Expected = std::variant<int64_t, bool, std::string>;

// The alternative held by expected decides which field of the node is compared. Numbers and flags
// also check the node's type, so a 1 printed where true is due does not pass. Strings are compared
// by their text alone.
void ExpectValue(const JsonNode& root, const std::string& path, const Expected& expected) {
  const JsonNode& node = At(root, path);
  if (const auto* n = std::get_if<int64_t>(&expected)) {
    EXPECT_EQ(node.Type, JsonNode::Number) << path;
    EXPECT_EQ(node.N, *n) << path;
  } else if (const auto* b = std::get_if<bool>(&expected)) {
    EXPECT_EQ(node.Type, JsonNode::Bool) << path;
    EXPECT_EQ(node.B, *b) << path;
  } else {
    EXPECT_EQ(node.S, std::get<std::string>(expected)) << path;
  }
}

// The pictures and sounds every scene may name, made once per test.
class MakeProjectTest : public ::testing::Test {
protected:
  // The pictures and sounds are made once for all tests and copied into each.
  static void SetUpTestSuite() {
    // Held by a static pointer because SetUpTestSuite runs before any test object exists. It must
    // be set before the commands below, which all write into this folder.
    shared = new TempDir();
    const std::string d = shared->Path().string() + "/";
    // The programs below do not create folders, so both must exist first.
    fs::create_directories(shared->Path() / "art");
    fs::create_directories(shared->Path() / "audio");
    // The fixed seed repeats the same fractal on every run. All four photos are 64x48, the size
    // from which the pixel counts and sizes in the tables below are worked out.
    Shell("/usr/bin/convert -size 64x48 -seed 4 plasma:fractal -quality 95 '" + d + "art/photo.jpg'");
    Shell("/usr/bin/convert -size 64x48 gradient:'#203060'-'#80C0F0' '" + d + "art/photo.png'");
    Shell("/usr/bin/convert -size 64x48 gradient:'#603020'-'#F0C080' '" + d + "art/photo.gif'");
    Shell("/usr/bin/convert -size 64x48 gradient:'#206030'-'#80F0C0' BMP3:'" + d + "art/photo.bmp'");
    // Six stripes in the six layer colours, then black, white and a red one
    // step off the layer colour: 8 columns each, drawn without anti-aliasing.
    Shell("/usr/bin/convert -size 64x48 xc:black +antialias "
          "-fill '#FF0000' -draw 'rectangle 0,0 7,47' -fill '#FF00FF' -draw 'rectangle 8,0 15,47' "
          "-fill '#0000FF' -draw 'rectangle 16,0 23,47' -fill '#00FFFF' -draw 'rectangle 24,0 31,47' "
          "-fill '#00FF00' -draw 'rectangle 32,0 39,47' -fill '#FFFF00' -draw 'rectangle 40,0 47,47' "
          "-fill white -draw 'rectangle 48,0 55,47' -fill '#FE0000' -draw 'rectangle 56,0 63,47' "
          "PNG24:'" + d + "art/mask.png'");
    // Half the photo's width and height, so the proportions agree and only the size is wrong. The
    // refusal tests use it to show that such a mask is not silently scaled.
    Shell("/usr/bin/convert -size 32x24 xc:red PNG24:'" + d + "art/small-mask.png'");
    // The lower half in layer 5: one run across many rows.
    Shell("/usr/bin/convert -size 64x48 xc:white +antialias -fill '#00FF00' -draw 'rectangle 0,24 63,47' PNG24:'" +
          d + "art/lake-mask.png'");
    // A disc of radius 6 on a transparent ground. Its colour #FFD040 is 255,208,64 in decimal, the
    // value the render test looks for in the finished frame.
    Shell("/usr/bin/convert -size 16x16 xc:none -fill '#FFD040' -draw 'circle 8,8 8,2' PNG32:'" + d +
          "art/sun.png'");
    // Two frames, red and blue, make this a real animation for the objects of kind GIF.
    Shell("/usr/bin/convert -delay 10 -size 16x16 xc:red xc:blue -loop 0 '" + d + "art/blink.gif'");
    Shell("sox -n -r 22050 -b 16 -c 1 '" + d + "audio/bell.wav' synth 0.1 sine 880");
    Shell("sox -n -r 22050 -b 16 -c 1 '" + d + "audio/drip.wav' synth 0.1 sine 440");
    // Files that are not what their names say, and a mask a step off every layer colour.
    fs::copy_file(shared->Path() / "audio/bell.wav", shared->Path() / "art/not-a-picture.png");
    // The source must already have been made by the commands above. Its content is a JPEG, so the
    // .wav ending alone must not get it accepted as a sound.
    fs::copy_file(shared->Path() / "art/photo.jpg", shared->Path() / "audio/not-a-sound.wav");
    Shell("/usr/bin/convert -size 64x48 xc:'#FE0000' PNG24:'" + d + "art/off-mask.png'");
  }
  static void TearDownTestSuite() {
    delete shared;
    // With the tests repeated in one process, SetUpTestSuite runs again and fills the pointer with
    // a new folder.
    shared = nullptr;
  }
  void SetUp() override {
    // Each test works on its own copy, so it may add, cut or delete files without touching the
    // others. The copy must be recursive, or art and audio would be left out.
    fs::copy(shared->Path(), dir.Path(), fs::copy_options::recursive);
    // Starts empty and is not part of the shared folder, so OutFiles lists only what the tool
    // wrote.
    fs::create_directories(dir.Path() / "out");
  }

  // Writes the scene (UTF-8) and makes the project; returns the tool's run.
  ToolRun Make(const std::string& scene, const std::string& out = "out/scene.zqp") {
    // The scene lies at the top of the folder, so it names its files as art/... and audio/.... A
    // later call in the same test overwrites it.
    WriteText((dir.Path() / "scene.ini").string(), scene);
    // The project goes one level down by default. That is why a picture named art/sun.png in the
    // scene is read back as ../art/sun.png.
    return Tool(dir.Path(), "make-project scene.ini --out '" + out + "'");
  }

  // info --json of the project, run in the project's folder so that the
  // objects' stored names resolve as they were written.
  JsonNode Info(const std::string& project = "out/scene.zqp") {
    const fs::path file = dir.Path() / project;
    ToolRun r = Tool(file.parent_path(), "info --json '" + file.filename().string() + "'");
    // A failure here does not stop the test, and the output is parsed all the same. Callers that
    // go on to compare values assert Loaded first.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return JsonReader::Parse(r.Out);
  }

  // Names directly inside out, whatever their kind, so a temporary file left by the tool shows up
  // as well. The set gives a fixed order for comparing.
  std::set<std::string> OutFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) names.insert(e.path().filename().string());
    return names;
  }

  static TempDir* shared;
  TempDir dir;
};

TempDir* MakeProjectTest::shared = nullptr;

// One scene and what must be read back from it. Name only labels failures, Scene is the text of
// the scene file, and Values pairs a dotted path for At with the value due there. Paths not listed
// are not checked.
struct TRoundTrip {
  const char* Name;
  std::string Scene;
  std::vector<std::pair<std::string, Expected>> Values;
};

// Ends in a line break and has no section line, so it joins the object section it is appended to,
// and another section can follow. Where the second object shows the default, the value here
// differs: Speed is 99 against 10, Opacity 7 against 10, PosLeft -20 against 100. A key that was
// dropped would therefore be noticed. Some names change on the way: Speed is read back as
// StepSpeed, OffScreenOpt as OffScreenEdges and MoveAreaRectleft as MoveArea.0.
const std::string AllObjectKeys =
    "Width=33\nHeight=44\nWidthSize=150\nHeightSize=75\nMoveAreaRectleft=-5\nMoveAreaRecttop=6\n"
    "MoveAreaRectright=700\nMoveAreaRectbottom=500\nSpeed=99\nInitialDir=8\nPosLeftType=5\nPosTopType=4\n"
    "PosLeft=-20\nPosTop=321\nObjFacing=0\nOpacity=7\nDisplaySec=12\nDisplayDurationType=2\n"
    "DisplayDurationSec=34\nDIsplayDurationCycle=56\nMotion=9\nMotionSpeed=23\nMotionAreaType=1\nDirFlip=1\n"
    "Redisplay=0\nRedisplayDelay=45\nRedisplayTimes=3\nResetPos=0\nRestrictArea=0\nOffScreenOpt=LR\n"
    "AppearEffect=1\nAppearEffectDur=4\nDisappearEffect=1\nDisappearEffectDur=5\n";

// The pixel counts follow from the masks. In mask.png eight stripes of 8 columns fill all 64, so
// none of the black ground is left: each layer has 8 * 48 = 384 pixels, and the white and #FE0000
// stripes give layer 0 its 16 * 48 = 768. Together that is 768 + 6 * 384 = 3072 = 64 * 48. With
// DesignSize=128x96 a stripe is 16 columns of 96 rows, or 1536 pixels.
std::vector<TRoundTrip> RoundTrips() {
  // Sections count from 1 for layers and sounds but the lists read back count from 0, so [Layer8]
  // is WaveParams.7 and [Sound2] is Sounds.1. Object sections may have gaps: [Obj3] and [Obj7]
  // become Objects.0 and Objects.1, in that order. TransparentColor is given in three forms:
  // $00FF00 is read back as 0xFF00, -16 as a signed decimal, and 0x7FFFFFFF as the largest 32-bit
  // value.
  return {
      {"every layer colour, PNG background",
       "[Scene]\nTitle=Stripes\nBackground=art/photo.png\nMask=art/mask.png\n",
       {{"LayerPixels.0", int64_t(16 * 48)},
        {"LayerPixels.1", int64_t(8 * 48)},
        {"LayerPixels.2", int64_t(8 * 48)},
        {"LayerPixels.3", int64_t(8 * 48)},
        {"LayerPixels.4", int64_t(8 * 48)},
        {"LayerPixels.5", int64_t(8 * 48)},
        {"LayerPixels.6", int64_t(8 * 48)},
        {"Background.0", int64_t(64)},
        {"Background.1", int64_t(48)},
        {"Thumbnail.0", int64_t(80)},
        {"Thumbnail.1", int64_t(60)},
        {"DesignWidth", int64_t(64)},
        {"DesignHeight", int64_t(48)},
        {"Title", std::string("Stripes")}}},
      {"a layer over whole rows",
       "[Scene]\nBackground=art/photo.jpg\nMask=art/lake-mask.png\n",
       {{"LayerPixels.0", int64_t(64 * 24)}, {"LayerPixels.5", int64_t(64 * 24)}, {"AreaMask.1", int64_t(48)}}},
      {"Windows-1252 text, GIF background, no mask",
       "[Scene]\nTitle=Crème brûlée – “5 €”\nDescription=Œuvre™ ‰ ß ÿ\nBackground=art/photo.gif\n",
       {{"Title", std::string("Crème brûlée – “5 €”")},
        {"Description", std::string("Œuvre™ ‰ ß ÿ")},
        {"LayerPixels.0", int64_t(64 * 48)},
        {"Background.0", int64_t(64)}}},
      {"design size scales the background and the mask; a thumbnail of its own",
       "[Scene]\nBackground=art/photo.bmp\nMask=art/mask.png\nDesignSize=128x96\nThumbnail=art/photo.gif\n",
       {{"DesignWidth", int64_t(128)},
        {"DesignHeight", int64_t(96)},
        {"AreaMask.0", int64_t(128)},
        {"LayerPixels.1", int64_t(16 * 96)},
        {"LayerPixels.6", int64_t(16 * 96)},
        {"Thumbnail.0", int64_t(64)},
        {"Thumbnail.1", int64_t(48)}}},
      {"wave records by layer, weather and sounds",
       "[Scene]\nBackground=art/photo.jpg\n"
       "[Layer1]\nAmplitude=7\nFrequency=10\nWaveSpeed=15\nDirection=0\nHorzShift=1\nWaveOn=0\nPerspective=0\n"
       "WaveLength=180\nJitter=3\nReflection=1\n"
       "[Layer8]\nAmplitude=12\nDirection=5\nReflection=1\n"
       "[Weather]\nKind=rain\nCount=300\nSpeedIndex=7\nSizeOrAngle=80\nDropLength=12\nOpacity=4\n"
       "[Sound1]\nFile=audio/bell.wav\nPlayMode=1\nInterval1=5\nInterval2=9\n"
       "[Sound2]\nFile=audio/drip.wav\nPlayMode=2\nInterval1=30\n"
       "[BuildScr]\nFilename=Lake.scr\nMusicFile=tune.ogg\nMusic=1\nSound=0\n",
       {{"WaveParams.0.Amplitude", int64_t(7)},
        {"WaveParams.0.Frequency", int64_t(10)},
        {"WaveParams.0.WaveSpeed", int64_t(15)},
        {"WaveParams.0.Direction", int64_t(0)},
        {"WaveParams.0.HorzShift", true},
        {"WaveParams.0.WaveOn", false},
        {"WaveParams.0.Perspective", false},
        {"WaveParams.0.WaveLength", int64_t(180)},
        {"WaveParams.0.Jitter", int64_t(3)},
        {"WaveParams.0.Reflection", true},
        // Layers not named keep the reader's defaults.
        {"WaveParams.3.Amplitude", int64_t(6)},
        {"WaveParams.3.Frequency", int64_t(17)},
        {"WaveParams.3.WaveOn", true},
        {"WaveParams.7.Amplitude", int64_t(12)},
        {"WaveParams.7.Direction", int64_t(5)},
        {"WaveParams.7.Reflection", true},
        {"WaveParams.7.WaveLength", int64_t(360)},
        {"Weather.Kind", int64_t(2)},
        {"Weather.Count", int64_t(300)},
        {"Weather.SpeedIndex", int64_t(7)},
        {"Weather.SizeOrAngle", int64_t(80)},
        {"Weather.DropLength", int64_t(12)},
        {"Weather.Opacity", int64_t(4)},
        {"SoundCount", int64_t(2)},
        {"Sounds.0.SoundFile", std::string("../audio/bell.wav")},
        {"Sounds.0.PlayMode", int64_t(1)},
        {"Sounds.0.Interval1", int64_t(5)},
        {"Sounds.0.Interval2", int64_t(9)},
        {"Sounds.1.SoundFile", std::string("../audio/drip.wav")},
        {"Sounds.1.PlayMode", int64_t(2)},
        {"Sounds.1.Interval1", int64_t(30)},
        {"Sounds.2.SoundFile", std::string("")},
        {"ExtraInfo.ScrFileName", std::string("Lake.scr")},
        {"ExtraInfo.ScrMusicFile", std::string("tune.ogg")},
        {"ExtraInfo.ScrMusic", true},
        {"ExtraInfo.ScrSound", false},
        {"ExtraInfo.ExeSound", true}}},
      {"every object key, a GIF and a still picture; sections renumbered from 0",
       "[Scene]\nBackground=art/photo.jpg\n"
       "[Obj3]\nObjType=GIF\nFilename=art/blink.gif\nAnimSpeed=25\nTransparent=0\nTransparentType=2\n"
       "TransparentColor=$00FF00\nRefreshFrame=1\n" + AllObjectKeys +
       "[Obj7]\nObjType=IMG\nFilename=art/sun.png\nTransparentColor=-16\n",
       {{"Objects.0.Index", int64_t(0)},
        {"Objects.0.ObjType", std::string("GIF")},
        {"Objects.0.FileName", std::string("../art/blink.gif")},
        {"Objects.0.AnimSpeed", int64_t(25)},
        {"Objects.0.Transparent", false},
        {"Objects.0.TransparentType", int64_t(2)},
        {"Objects.0.TransparentColor", int64_t(0xFF00)},
        {"Objects.0.RefreshFrame", true},
        {"Objects.0.Width", int64_t(33)},
        {"Objects.0.Height", int64_t(44)},
        {"Objects.0.WidthSize", int64_t(150)},
        {"Objects.0.HeightSize", int64_t(75)},
        {"Objects.0.MoveArea.0", int64_t(-5)},
        {"Objects.0.MoveArea.1", int64_t(6)},
        {"Objects.0.MoveArea.2", int64_t(700)},
        {"Objects.0.MoveArea.3", int64_t(500)},
        {"Objects.0.StepSpeed", int64_t(99)},
        {"Objects.0.InitialDir", int64_t(8)},
        {"Objects.0.PosLeftType", int64_t(5)},
        {"Objects.0.PosTopType", int64_t(4)},
        {"Objects.0.PosLeft", int64_t(-20)},
        {"Objects.0.PosTop", int64_t(321)},
        {"Objects.0.ObjFacing", int64_t(0)},
        {"Objects.0.Opacity", int64_t(7)},
        {"Objects.0.DisplaySec", int64_t(12)},
        {"Objects.0.DisplayDurationType", int64_t(2)},
        {"Objects.0.DisplayDurationSec", int64_t(34)},
        {"Objects.0.DisplayDurationCycle", int64_t(56)},
        {"Objects.0.Motion", int64_t(9)},
        {"Objects.0.MotionSpeed", int64_t(23)},
        {"Objects.0.MotionAreaType", int64_t(1)},
        {"Objects.0.DirFlip", true},
        {"Objects.0.Redisplay", false},
        {"Objects.0.RedisplayDelay", int64_t(45)},
        {"Objects.0.RedisplayTimes", int64_t(3)},
        {"Objects.0.ResetPos", false},
        {"Objects.0.RestrictArea", false},
        {"Objects.0.OffScreenEdges", std::string("LR")},
        {"Objects.0.AppearEffect", int64_t(1)},
        {"Objects.0.AppearEffectDur", int64_t(4)},
        {"Objects.0.DisappearEffect", int64_t(1)},
        {"Objects.0.DisappearEffectDur", int64_t(5)},
        // The second object: the defaults, its kind's own among them.
        {"Objects.1.Index", int64_t(1)},
        {"Objects.1.ObjType", std::string("IMG")},
        {"Objects.1.FileName", std::string("../art/sun.png")},
        {"Objects.1.TransparentType", int64_t(0)},
        {"Objects.1.TransparentColor", int64_t(-16)},
        {"Objects.1.Transparent", true},
        {"Objects.1.Opacity", int64_t(10)},
        {"Objects.1.OffScreenEdges", std::string("TBLR")},
        {"Objects.1.PosLeft", int64_t(100)},
        {"Objects.1.StepSpeed", int64_t(10)}}},
      {"values at the ends of their ranges",
       "[Scene]\nBackground=art/photo.jpg\n"
       "[Layer6]\nAmplitude=2147483647\nFrequency=-2147483648\nWaveSpeed=0\nDirection=5\nWaveLength=1\n"
       "Jitter=2147483647\n"
       "[Weather]\nKind=1\nCount=1000\nSpeedIndex=20\nSizeOrAngle=2147483647\nDropLength=0\nOpacity=10\n"
       "[Sound1]\nFile=audio/bell.wav\nPlayMode=0\nInterval1=-2147483648\nInterval2=2147483647\n"
       "[Obj0]\nObjType=IMG\nFilename=art/sun.png\nMotion=9\nObjFacing=0\nTransparentType=2\n"
       "InitialDir=0\nOpacity=0\nPosLeft=2147483647\nPosTop=-2147483648\nOffScreenOpt=\n"
       "TransparentColor=0x7FFFFFFF\n",
       {{"WaveParams.5.Amplitude", int64_t(2147483647)},
        {"WaveParams.5.Frequency", int64_t(-2147483648LL)},
        {"WaveParams.5.WaveSpeed", int64_t(0)},
        {"WaveParams.5.Direction", int64_t(5)},
        {"WaveParams.5.WaveLength", int64_t(1)},
        {"WaveParams.5.Jitter", int64_t(2147483647)},
        {"Weather.Kind", int64_t(1)},
        {"Weather.Count", int64_t(1000)},
        {"Weather.SpeedIndex", int64_t(20)},
        {"Weather.SizeOrAngle", int64_t(2147483647)},
        {"Weather.Opacity", int64_t(10)},
        {"Sounds.0.Interval1", int64_t(-2147483648LL)},
        {"Sounds.0.Interval2", int64_t(2147483647)},
        {"Objects.0.Motion", int64_t(9)},
        {"Objects.0.ObjFacing", int64_t(0)},
        {"Objects.0.TransparentType", int64_t(2)},
        {"Objects.0.Opacity", int64_t(0)},
        {"Objects.0.PosLeft", int64_t(2147483647)},
        {"Objects.0.PosTop", int64_t(-2147483648LL)},
        {"Objects.0.OffScreenEdges", std::string("")},
        {"Objects.0.TransparentColor", int64_t(0x7FFFFFFF)}}},
  };
}

TEST_F(MakeProjectTest, RoundTripsEverySceneValueThroughTheReader) {
  for (const TRoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.Name);
    // Every case writes the same scene.ini and out/scene.zqp, so from the second case on this also
    // replaces an existing project.
    ToolRun r = Make(c.Scene);
    // The assertion ends the whole test, not just this case. Without it the loop could go on to
    // read the project left by the case before.
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const JsonNode info = Info();
    // The values mean something only for a project that loaded; if it did not, the reader's own
    // error is shown in place of a long row of mismatches.
    ASSERT_TRUE(info["Loaded"].B) << info["Error"].S;
    for (const auto& [path, value] : c.Values) ExpectValue(info, path, value);
  }
}

TEST_F(MakeProjectTest, StoresAJpegBackgroundByteForByteAndTextInWindows1252) {
  ToolRun r = Make("[Scene]\nTitle=5 € café\nBackground=art/photo.jpg\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::vector<uint8_t> file = ReadBytes((dir.Path() / "out/scene.zqp").string());
  const std::vector<uint8_t> jpeg = ReadBytes((dir.Path() / "art/photo.jpg").string());
  // Title: a count of 8 and the Windows-1252 bytes (€ is 0x80, é 0xE9).
  const std::vector<uint8_t> title = {8, 0, 0, 0, '5', ' ', 0x80, ' ', 'c', 'a', 'f', 0xE9};
  // Guards the iterators below, which would run past the end of a shorter file.
  ASSERT_GT(file.size(), 20u);
  // The title starts after 8 bytes of magic. Its count takes 4 bytes and its text 8, which ends at
  // 20. Stored as UTF-8 the text would take 11 bytes, so both the count and the bytes would
  // differ.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 20), title);
  // Looks for the complete JPEG as one unbroken run anywhere in the file. A picture decoded and
  // encoded again would not match.
  EXPECT_NE(std::search(file.begin(), file.end(), jpeg.begin(), jpeg.end()), file.end())
      << "the JPEG background is not stored as it is";
}

TEST_F(MakeProjectTest, EncodesOtherPicturesAsJpegOfQuality92) {
  ToolRun r = Make("[Scene]\nBackground=art/photo.png\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The background block (after magic, two empty strings, the thumbnail
  // block, the wave records and the mask code) is taken apart by ImageMagick.
  const std::vector<uint8_t> file = ReadBytes((dir.Path() / "out/scene.zqp").string());
  // Reads a little-endian 32-bit number; the four bytes from at must lie inside the file. The top
  // byte is made unsigned before the shift, because a value of 0x80 or more moved up by 24 bits
  // does not fit a signed int.
  auto int32At = [&](size_t at) {
    return int32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24);
  };
  // The scene sets neither Title nor Description, so each is just a 4-byte count of zero and the
  // thumbnail block starts at 16. A text added to the scene would shift every offset from here on.
  size_t at = 8 + 4 + 4;
  // Each step adds the 4 bytes of the length itself to what the length counts. The right-hand side
  // is worked out with the old position before at moves on.
  at += 4 + size_t(int32At(at));  // thumbnail
  at += 4 + 4 * 32;               // wave count, four records
  // The mask code counts 4-byte numbers, not bytes, hence the factor of 4 that the thumbnail does
  // not have.
  at += 4 + 4 * size_t(int32At(at));
  // The length of the background block in bytes; the JPEG itself begins 4 bytes further on.
  const int32_t size = int32At(at);
  WriteBytes((dir.Path() / "bg.jpg").string(), std::vector<uint8_t>(file.begin() + long(at) + 4,
                                                                     file.begin() + long(at) + 4 + size));
  // Run needs its namespace here: inside a test body the plain name would find the private Run of
  // testing::Test first. For %Q ImageMagick works out the quality from the JPEG's own tables, so
  // the number comes from the stored picture and not from anything the tool says.
  CommandResult q = testsupport::Run("/usr/bin/identify -format '%m %wx%h %Q' '" + (dir.Path() / "bg.jpg").string() + "'");
  EXPECT_EQ(q.Output, "JPEG 64x48 92");
}

// One scene that must fail. Out is where the project would go, which one case points at a folder
// that does not exist. The parts of Message are looked for one by one, so their order and the
// words between them are free.
struct TRefusal {
  const char* Name;
  std::string Scene;
  std::string Out;
  std::vector<std::string> Message;  // every part must be in the message
};

TEST_F(MakeProjectTest, RefusesBrokenScenesWithAClearMessageAndNoOutput) {
  // Ends inside [Obj0], so a line added after it, such as Motion=10, becomes a key of that object.
  const std::string objects = "[Obj0]\nObjType=IMG\nFilename=art/sun.png\n";
  // Each scene has a single fault, and the parts expected name the section and key, or the file or
  // line, where it lies. Range cases sit just outside the limit where they can: 11 for an opacity
  // of 0 to 10, 6 for a direction of 0 to 5. Motion has a hole at 8, so both 8 and 10 are tried.
  // Motion=266 must be refused as 266, since cut down to one byte it would turn into 10.
  const std::vector<TRefusal> refusals = {
      {"missing background", "[Scene]\nBackground=art/nothing.jpg\n", "out/scene.zqp",
       {"[Scene] Background", "art/nothing.jpg", "does not exist"}},
      {"missing mask", "[Scene]\nBackground=art/photo.jpg\nMask=art/no-mask.png\n", "out/scene.zqp",
       {"[Scene] Mask", "art/no-mask.png", "does not exist"}},
      {"missing object picture",
       "[Scene]\nBackground=art/photo.jpg\n" + objects + "[Obj1]\nObjType=GIF\nFilename=art/gone.gif\n",
       "out/scene.zqp", {"[Obj1] Filename", "art/gone.gif", "does not exist"}},
      {"mask of the wrong size", "[Scene]\nBackground=art/photo.jpg\nMask=art/small-mask.png\n", "out/scene.zqp",
       {"small-mask.png", "32 x 24", "photo.jpg", "64 x 48"}},
      {"character without a Windows-1252 form", "[Scene]\nTitle=Lake Ŝ\nBackground=art/photo.jpg\n",
       "out/scene.zqp", {"[Scene] Title", "\"Ŝ\"", "U+015C", "Windows-1252"}},
      {"such a character in an object key", "[Scene]\nBackground=art/photo.jpg\n[Obj0]\nObjType=IMG\n"
       "Filename=art/sun.png\nOffScreenOpt=T→B\n", "out/scene.zqp", {"[Obj0] OffScreenOpt", "U+2192"}},
      {"unwritable output folder", "[Scene]\nBackground=art/photo.jpg\n", "no-such-folder/scene.zqp",
       {"no-such-folder/scene.zqp", "No such file or directory"}},
      {"unknown key", "[Scene]\nBackground=art/photo.jpg\n[Layer2]\nAmplitde=4\n", "out/scene.zqp",
       {"[Layer2] Amplitde", "unknown key"}},
      {"not a number", "[Scene]\nBackground=art/photo.jpg\n[Weather]\nCount=lots\n", "out/scene.zqp",
       {"[Weather] Count", "\"lots\""}},
      {"byte key beyond 255", "[Scene]\nBackground=art/photo.jpg\n[Obj0]\nObjType=IMG\nFilename=art/sun.png\n"
       "Motion=266\n", "out/scene.zqp", {"[Obj0] Motion", "266"}},
      {"object kind in lower case", "[Scene]\nBackground=art/photo.jpg\n[Obj0]\nObjType=gif\n"
       "Filename=art/blink.gif\n", "out/scene.zqp", {"[Obj0] ObjType", "\"gif\""}},
      {"sound after a gap", "[Scene]\nBackground=art/photo.jpg\n[Sound2]\nFile=audio/bell.wav\n",
       "out/scene.zqp", {"[Sound2]", "gaps"}},
      {"not a picture", "[Scene]\nBackground=scene.ini\n", "out/scene.zqp", {"[Scene] Background", "scene.ini"}},
      {"a folder for a picture", "[Scene]\nBackground=art\n", "out/scene.zqp", {"[Scene] Background", "is a folder"}},
      {"an object picture that does not decode", "[Scene]\nBackground=art/photo.jpg\n[Obj0]\nObjType=IMG\n"
       "Filename=art/not-a-picture.png\n", "out/scene.zqp", {"[Obj0] Filename", "not-a-picture.png"}},
      {"an animation that is no GIF", "[Scene]\nBackground=art/photo.jpg\n[Obj0]\nObjType=GIF\n"
       "Filename=art/sun.png\n", "out/scene.zqp", {"[Obj0] Filename", "sun.png", "GIF"}},
      {"a sound that is no audio", "[Scene]\nBackground=art/photo.jpg\n[Sound1]\nFile=audio/not-a-sound.wav\n",
       "out/scene.zqp", {"[Sound1] File", "not-a-sound.wav", "not a sound file"}},
      {"fall speed out of range", "[Scene]\nBackground=art/photo.jpg\n[Weather]\nSpeedIndex=50\n", "out/scene.zqp",
       {"[Weather] SpeedIndex", "50", "0 to 20"}},
      {"motion out of range", "[Scene]\nBackground=art/photo.jpg\n" + objects + "Motion=10\n", "out/scene.zqp",
       {"[Obj0] Motion", "10", "0 to 7 or 9"}},
      {"the motion without a meaning", "[Scene]\nBackground=art/photo.jpg\n" + objects + "Motion=8\n",
       "out/scene.zqp", {"[Obj0] Motion", "8", "0 to 7 or 9"}},
      {"object opacity out of range", "[Scene]\nBackground=art/photo.jpg\n" + objects + "Opacity=11\n",
       "out/scene.zqp", {"[Obj0] Opacity", "11", "0 to 10"}},
      {"wave direction out of range", "[Scene]\nBackground=art/photo.jpg\n[Layer3]\nDirection=6\n", "out/scene.zqp",
       {"[Layer3] Direction", "6", "0 to 5"}},
      {"a flag that is neither 0 nor 1", "[Scene]\nBackground=art/photo.jpg\n[Layer1]\nReflection=2\n",
       "out/scene.zqp", {"[Layer1] Reflection", "2", "0 or 1"}},
      {"play mode out of range", "[Scene]\nBackground=art/photo.jpg\n[Sound1]\nFile=audio/bell.wav\nPlayMode=3\n",
       "out/scene.zqp", {"[Sound1] PlayMode", "3", "0 to 2"}},
      {"a misspelt weather kind", "[Scene]\nBackground=art/photo.jpg\n[Weather]\nKind=rian\n", "out/scene.zqp",
       {"[Weather] Kind", "\"rian\"", "none, snow or rain"}},
      {"a key before the first section", "; a comment\nTitle=Lake\n[Scene]\nBackground=art/photo.jpg\n",
       "out/scene.zqp", {"line 2", "\"Title=Lake\"", "before the first section"}},
      {"a mask in no layer colour", "[Scene]\nBackground=art/photo.jpg\nMask=art/off-mask.png\n", "out/scene.zqp",
       {"[Scene] Mask", "off-mask.png", "no pixel in any layer colour",
        "#FF0000, #FF00FF, #0000FF, #00FFFF, #00FF00, #FFFF00"}},
      {"a JPEG mask", "[Scene]\nBackground=art/photo.png\nMask=art/photo.jpg\n", "out/scene.zqp",
       {"[Scene] Mask", "photo.jpg", "JPEG", "lossy"}},
  };
  for (const TRefusal& c : refusals) {
    SCOPED_TRACE(c.Name);
    ToolRun r = Make(c.Scene, c.Out);
    EXPECT_EQ(r.ExitCode, 1);
    // Position 0 means that the message begins with the command's name; a warning printed before
    // it would fail here.
    EXPECT_EQ(r.Err.find("velmora-tool make-project: "), 0u) << r.Err;
    for (const std::string& part : c.Message) EXPECT_NE(r.Err.find(part), std::string::npos) << part << " in " << r.Err;
    // Exactly one line break: the message is a single finished line, with nothing added by the
    // libraries that read pictures and sounds.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    // All the cases share this folder, so a project or temporary file left by one refusal also
    // fails the cases after it.
    EXPECT_TRUE(OutFiles().empty());
    // Needed beside the check above for the case whose Out lies outside the out folder, which
    // OutFiles does not see.
    EXPECT_FALSE(fs::exists(dir.Path() / c.Out));
  }
}

// Sounds made by real encoders in every format the player plays are taken
// without a word; files cut short are refused naming the file.
TEST_F(MakeProjectTest, DecodesEverySoundAndRefusesOnesThatDoNot) {
  // The full path, used for making the files and again in the message expected below: the tool
  // names the sound by its full path although the scene gives a relative one.
  const std::string a = (dir.Path() / "audio").string() + "/";
  // Half a second of a generated tone, so no sound file is needed as a source. -y replaces an
  // existing file without asking, and the encoder or the file ending added to this text picks the
  // format.
  const std::string tone = "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=0.5' ";
  Shell(tone + "-c:a libmp3lame '" + a + "tune.mp3'");
  Shell(tone + "-c:a libvorbis '" + a + "tune.ogg'");
  Shell(tone + "-c:a libopus '" + a + "tune.opus'");
  Shell(tone + "'" + a + "tune.flac'");
  Shell("sox -n -r 22050 -b 16 -c 1 '" + a + "drip.aiff' synth 0.1 sine 440");
  // A one-note standard MIDI file: the header chunk, then one track.
  const std::vector<uint8_t> track = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  // The last byte before the track is its length, stored in a single byte; the three zeros before
  // it are the upper bytes. The track, 12 bytes here, must therefore stay below 256 if it is
  // changed.
  std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                               uint8_t(track.size())};
  midi.insert(midi.end(), track.begin(), track.end());
  WriteBytes(a + "tune.mid", midi);
  // The track begins at byte 22, so 20 bytes keep the whole header chunk and the track's name but
  // stop within its length.
  WriteBytes(a + "cut.mid", std::vector<uint8_t>(midi.begin(), midi.begin() + 20));
  const std::vector<uint8_t> flac = ReadBytes(a + "tune.flac");
  // Keeping the first third leaves the beginning of the file as it was. The format can still be
  // recognised, and only decoding further finds that the rest is gone.
  WriteBytes(a + "cut.flac", std::vector<uint8_t>(flac.begin(), flac.begin() + long(flac.size() / 3)));
  const std::vector<uint8_t> ogg = ReadBytes(a + "tune.ogg");
  WriteBytes(a + "cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(ogg.size() / 3)));

  for (const char* name : {"tune.mp3", "tune.ogg", "tune.opus", "tune.flac", "drip.aiff", "tune.mid"}) {
    SCOPED_TRACE(name);
    ToolRun r = Make(std::string("[Scene]\nBackground=art/photo.jpg\n[Sound1]\nFile=audio/") + name + "\n");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // A good sound must bring no warning either, not just a zero exit code.
    EXPECT_EQ(r.Err, "");
  }
  for (const char* name : {"cut.mid", "cut.flac", "cut.ogg"}) {
    SCOPED_TRACE(name);
    // The runs above left a finished scene.zqp here. Without clearing the folder, the check that a
    // refused sound leaves no output could not pass.
    fs::remove_all(dir.Path() / "out");
    fs::create_directories(dir.Path() / "out");
    ToolRun r = Make(std::string("[Scene]\nBackground=art/photo.jpg\n[Sound1]\nFile=audio/") + name + "\n");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(std::string("[Sound1] File: the sound \"") + a + name + "\": it does not decode"),
              std::string::npos) << r.Err;
    EXPECT_TRUE(OutFiles().empty());
  }
}

// The scene file itself: a folder, or a file of another kind.
TEST_F(MakeProjectTest, RefusesASceneFileThatIsNoSceneDescription) {
  // The first part is the argument, the second the start of the message due after the command's
  // name. The JPEG and the WAV stand for files that are not text at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"art", "art: this is a folder; a scene file such as SCENE.ini is expected"},
      {"art/photo.jpg", "art/photo.jpg: this is not a scene description: a UTF-8 ini file with a [Scene] section"},
      {"audio/bell.wav", "audio/bell.wav: this is not a scene description"}};
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(input);
    ToolRun r = Tool(dir.Path(), "make-project '" + input + "' --out out/scene.zqp");
    EXPECT_EQ(r.ExitCode, 1);
    // rfind with position 0 can match only at the very start, so this compares the beginning of
    // the message and leaves its end free.
    EXPECT_EQ(r.Err.rfind("velmora-tool make-project: " + message, 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(OutFiles().empty());
  }
}

// A folder given where a file is expected is named as a folder by every command.
TEST_F(MakeProjectTest, AFolderGivenForAFileSaysSo) {
  // The wording differs between commands, so each has its own text here. Any output a command
  // takes is pointed into out, where the check at the end of the loop would find it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"make-project art --out out/scene.zqp", "art: this is a folder"},
      {"pack art --out out/Lake.scr", "\"art\": it is a folder, not a file"},
      {"render art --frames 1 --out out/frames", "\"art\": it is a folder, not a file"},
      {"bench art --frames 1", "\"art\": it is a folder, not a file"},
      {"info art", "art: Is a directory"},
      {"extract art --out out/res", "\"art\" is a folder; a saver file is expected"}};
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    ToolRun r = Tool(dir.Path(), args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(OutFiles().empty());
  }
}

// The first project must be written for the test to mean anything, hence the assertion on it. The
// second scene fails by its mask, after its title and background have proved usable.
TEST_F(MakeProjectTest, AFailedRunLeavesTheEarlierProjectAsItWas) {
  ASSERT_EQ(Make("[Scene]\nTitle=First\nBackground=art/photo.jpg\n").ExitCode, 0);
  const std::vector<uint8_t> before = ReadBytes((dir.Path() / "out/scene.zqp").string());
  ASSERT_EQ(Make("[Scene]\nTitle=Second\nBackground=art/photo.jpg\nMask=art/small-mask.png\n").ExitCode, 1);
  // Compares every byte: a file emptied, cut short or partly replaced by the failed run would
  // differ.
  EXPECT_EQ(ReadBytes((dir.Path() / "out/scene.zqp").string()), before);
  // Only the earlier project may be there, with no temporary file beside it.
  EXPECT_EQ(OutFiles(), std::set<std::string>{"scene.zqp"});
}

// A project run from another folder finds its objects' pictures beside it, as
// pack does: the sun is drawn, and nothing is printed on stderr (no bare path).
TEST_F(MakeProjectTest, RenderBenchAndInfoFindThePicturesBesideTheProject) {
  ASSERT_EQ(Make("[Scene]\nBackground=art/photo.jpg\n[Obj0]\nObjType=IMG\nFilename=art/sun.png\nPosLeft=32\n"
                 "PosTop=24\n").ExitCode, 0);
  // Two levels down: the stored "../art/sun.png" names no file from there.
  const fs::path elsewhere = dir.Path() / "elsewhere" / "deeper";
  // From a folder one level down, ../art/sun.png would lead to the real art folder and the test
  // would pass even if names were resolved from the working folder. From here it leads to
  // elsewhere/art, which does not exist.
  fs::create_directories(elsewhere);
  ToolRun render = Tool(elsewhere, "render ../../out/scene.zqp --frames 1 --out frames");
  ASSERT_EQ(render.ExitCode, 0) << render.Err;
  EXPECT_EQ(render.Err, "");
  // Reads the one pixel at 32,24, the position given to the object and the middle of the 64x48
  // scene. Run is written with its namespace for the same reason as in the JPEG quality test.
  CommandResult pixel = testsupport::Run("/usr/bin/convert '" + (elsewhere / "frames/frame-0001.png").string() +
                                         "' -format '%[pixel:p{32,24}]' info:");
  // The sun's own colour, unblended. The background alone would show some colour of the fractal
  // here, so a picture that was not found cannot go unnoticed.
  EXPECT_EQ(pixel.Output, "srgb(255,208,64)") << "the object is not drawn";
  ToolRun bench = Tool(elsewhere, "bench ../../out/scene.zqp --frames 2");
  EXPECT_EQ(bench.ExitCode, 0) << bench.Err;
  EXPECT_EQ(bench.Err, "");
  ToolRun info = Tool(elsewhere, "info --json ../../out/scene.zqp");
  EXPECT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_EQ(info.Err, "");
  // The name is given as seen from the working folder: ../../out/ joined with the stored
  // ../art/sun.png shortens to ../../art/sun.png, which does name the picture from here.
  EXPECT_EQ(JsonReader::Parse(info.Out)["Objects"][0]["FileName"].S, "../../art/sun.png");
}

TEST_F(MakeProjectTest, HelpAndUsage) {
  ToolRun help = Tool(dir.Path(), "make-project --help");
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Out.find("Usage: velmora-tool make-project SCENE.ini --out FILE.zqp"), std::string::npos);
  // No scene.ini exists in this test, yet the complaint is about --out: the command line is
  // checked before the scene is opened.
  ToolRun missing = Tool(dir.Path(), "make-project scene.ini");
  // Exit code 2 is for a wrong command line; the scenes and files refused in the tests above give
  // 1.
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_NE(missing.Err.find("--out is missing"), std::string::npos);
}

}  // namespace
