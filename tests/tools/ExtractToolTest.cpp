// velmora-tool extract: a saver taken apart and made again with make-project
// and pack renders the same frames; names from the saver cannot reach outside
// the output folder; a cut-short saver and a full disk write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ContainerBuilder.h"
#include "FullDisk.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"
#include "platform/PathNames.h"
#include "startup/ResourceContainer.h"

using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs a command that prepares test data. ASSERT_EQ returns from this function alone, so after a
// failure the caller goes on with its next line and the test is merely marked as failed. The
// redirection puts the command's error text into the failure message.
void ExtractShell(const std::string& command) {
  CommandResult r = testsupport::Run(command + " 2>&1");
  ASSERT_EQ(r.ExitCode, 0) << command << "\n" << r.Output;
}

// Every regular file and link under a folder, relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator below would throw for a missing folder; an empty list lets callers compare
  // without checking first.
  if (!fs::exists(folder)) return names;
  // is_directory follows links, so a link that leads nowhere counts as no directory and is listed.
  // The names test relies on this for its planted links.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (!e.is_directory()) names.push_back(e.path().lexically_relative(folder).string());
  // Directory order is unspecified; sorting lets callers compare the result with a fixed list or
  // an earlier one.
  std::sort(names.begin(), names.end());
  return names;
}

// The demo saver, made once by the demo's own script.
class ExtractDemoSaver {
public:
  // The static object is built on the first call and lives until the program ends, so the tests
  // that use it share one run of the script. The path is empty if the script failed, which callers
  // must check.
  static const std::string& Path() {
    static ExtractDemoSaver demo;
    return demo.FSaver;
  }

private:
  ExtractDemoSaver() {
    const std::string build = fs::path(ToolPath()).parent_path().string();
    CommandResult made = testsupport::Run("bash '" VELMORA_SOURCE_DIR "/demo/make-demo.sh' '" + build + "' '" +
                                          FDir.Path().string() + "' 2>&1");
    // A constructor cannot use ASSERT, so a failure leaves FSaver empty and prints the script's
    // output for whoever looks into it.
    if (made.ExitCode == 0) FSaver = (FDir.Path() / "Lake.scr").string();
    else std::fprintf(stderr, "make-demo.sh failed:\n%s\n", made.Output.c_str());
  }
  TempDir FDir;
  std::string FSaver;
};

// The helpers are public because the case tables call them through an ExtractTest&, which
// protected access from the derived test classes would not allow. Their ASSERTs end the helper,
// not the test that called it.
class ExtractTest : public ::testing::Test {
public:
  std::string In(const std::string& name) const { return (dir.Path() / name).string(); }

  // The tool runs in the test's folder, so relative paths in args name the same files as In()
  // does.
  ToolRun Tool(const std::string& args) { return testsupport::RunTool(dir.Path().string(), args); }

  // A scene with every wave direction, a six-colour mask, rain, two sounds
  // (one in a sub-folder) and three objects (two pictures of the same bare
  // name), packed with music into NAME.scr.
  void MakeRichSaver(const std::string& name) {
    const fs::path scene = dir.Path() / "rich";
    // The empty entry makes the scene folder itself.
    for (const char* sub : {"", "/sounds", "/art", "/other"}) fs::create_directories(scene.string() + sub);
    const std::string s = scene.string() + "/";
    // A fixed seed makes the random plasma picture come out the same on each run.
    ExtractShell("/usr/bin/convert -size 96x72 -seed 4 plasma:fractal -quality 88 '" + s + "photo.jpg'");
    // Six bands, each 16 pixels wide, from row 30 down on black. Antialiasing is off so that no
    // blended colours appear at the edges and the mask can later be compared pixel for pixel.
    ExtractShell("/usr/bin/convert -size 96x72 xc:black +antialias -fill '#FF0000' -draw 'rectangle 0,30 15,71' "
          "-fill '#FF00FF' -draw 'rectangle 16,30 31,71' -fill '#0000FF' -draw 'rectangle 32,30 47,71' "
          "-fill '#00FFFF' -draw 'rectangle 48,30 63,71' -fill '#00FF00' -draw 'rectangle 64,30 79,71' "
          "-fill '#FFFF00' -draw 'rectangle 80,30 95,71' PNG24:'" + s + "mask.png'");
    ExtractShell("/usr/bin/convert -size 12x12 xc:none -fill '#FFD040' -draw 'circle 6,6 6,1' PNG32:'" + s +
          "art/sun.png'");
    ExtractShell("/usr/bin/convert -size 10x10 xc:none -fill '#40D0FF' -draw 'rectangle 1,1 8,8' PNG32:'" + s +
          "other/sun.png'");
    ExtractShell("/usr/bin/convert -delay 10 -size 8x8 xc:red xc:blue -loop 0 '" + s + "bird.gif'");
    ExtractShell("sox -n -r 22050 -b 16 -c 1 '" + s + "sounds/bell.wav' synth 0.1 sine 880");
    ExtractShell("sox -n -r 22050 -b 16 -c 1 '" + s + "drip.aiff' synth 0.1 sine 440");
    ExtractShell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=330:duration=0.5' -c:a libvorbis '" + s +
          "tune.ogg'");
    std::string ini =
        "[Scene]\nTitle=Rich – café\nDescription=every kind of thing\nBackground=photo.jpg\nMask=mask.png\n";
    // The formulas give the layers different settings. Layer 5, for example, gets Amplitude 7,
    // Frequency 50, WaveSpeed 25, Direction 4, HorzShift 1, Perspective 1, Reflection 1, Jitter 2
    // and WaveLength 360, while layer 6 alone has WaveLength 180.
    for (int n = 1; n <= 6; ++n)
      ini += "[Layer" + std::to_string(n) + "]\nAmplitude=" + std::to_string(2 + n) + "\nFrequency=" +
             std::to_string(10 * n) + "\nWaveSpeed=" + std::to_string(5 * n) + "\nDirection=" + std::to_string(n - 1) +
             "\nHorzShift=" + std::to_string(n % 2) + "\nPerspective=" + std::to_string(n % 3 ? 1 : 0) +
             "\nReflection=" + std::to_string(n > 3 ? 1 : 0) + "\nJitter=" + std::to_string(n == 5 ? 2 : 0) +
             "\nWaveLength=" + std::to_string(n == 6 ? 180 : 360) + "\n";
    // Obj1 and Obj2 name different pictures that are both called sun.png, so extract has to find a
    // second name for one of them.
    ini += "[Weather]\nKind=rain\nCount=300\nSpeedIndex=12\nSizeOrAngle=80\nDropLength=15\nOpacity=7\n"
           "[Sound1]\nFile=sounds/bell.wav\nPlayMode=1\nInterval1=2\nInterval2=5\n"
           "[Sound2]\nFile=drip.aiff\nPlayMode=2\nInterval1=3\n"
           "[Obj0]\nObjType=GIF\nFilename=bird.gif\nMotion=2\nMotionSpeed=8\nPosLeft=20\nPosTop=20\n"
           "[Obj1]\nObjType=IMG\nFilename=art/sun.png\nMotion=7\nMotionSpeed=5\nAppearEffect=1\n"
           "AppearEffectDur=1\nOpacity=8\n"
           "[Obj2]\nObjType=IMG\nFilename=other/sun.png\nMotion=5\nMotionSpeed=6\nInitialDir=2\nDirFlip=1\n"
           "[BuildScr]\nFilename=Rich.scr\nMusic=1\n";
    WriteText(s + "SCENE.ini", ini);
    // Two steps, as an author would take them: make-project turns the ini file into a project, and
    // pack joins that project with the music and volumes into the saver.
    ToolRun made = Tool("make-project rich/SCENE.ini --out rich/Rich.zqp");
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    ToolRun packed = Tool("pack rich/Rich.zqp --out " + name + " --music rich/tune.ogg --music-volume 40 "
                          "--sound-volume 70");
    ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
  }

  // A project as the Windows authoring tool wrote it: Windows paths, an
  // 8-bit title, snow with the values left at zero, no thumbnail.
  void MakeWindowsSaver(const std::string& name) {
    fs::create_directories(dir.Path() / "win");
    const std::string w = In("win") + "/";
    ProjectFileBytes p;
    p.Title = "Caf\xE9";
    p.Background = MakeJpeg(In("win"), 64, 48, "#335577");
    // The first two numbers equal the picture's width and height. The other two hold 64 * 20 and
    // 64 * 28 pixels, each times ten plus a last digit of 0 or 1; together they cover 3072 pixels,
    // which is 64 * 48. A change of picture size must keep this sum right.
    p.MaskCode = {64, 48, 64 * 20 * 10, 64 * 28 * 10 + 1};
    p.Waves[0].Amplitude = 4;
    p.Waves[0].Direction = 3;
    p.Weather = {1, 120, 0, 0, 0, 0};
    p.Sounds[0].SoundFile = "C:\\Sounds\\splash.wav";
    p.ObjectsText = "[Obj0]\r\nObjType=IMG\r\nFilename=D:\\My Pictures\\sun.png\r\nMotion=1\r\n\r\n";
    WriteBytes(w + "Win.zqp", p.Bytes());
    // The sound and the picture lie beside the project under their bare names, while the project
    // names them by Windows paths that do not exist here. The pack below succeeds only if it finds
    // them by bare name.
    ExtractShell("sox -n -r 22050 -b 16 -c 1 '" + w + "splash.wav' synth 0.1 sine 660");
    ExtractShell("/usr/bin/convert -size 12x12 xc:none -fill '#FFD040' -draw 'circle 6,6 6,1' PNG32:'" + w + "sun.png'");
    ToolRun packed = Tool("pack win/Win.zqp --out " + name);
    ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
  }

  // N frames of both files with the same seed are byte for byte the same.
  void ExpectSameFrames(const std::string& a, const std::string& b, int frames) {
    const std::string fa = In("frames-a"), fb = In("frames-b");
    // Frames left from an earlier comparison would upset the count below, so both folders start
    // out missing.
    fs::remove_all(fa);
    fs::remove_all(fb);
    // Seed and step are the same for both runs, so a difference between the frames comes from the
    // files being rendered.
    for (const auto& [file, out] : {std::pair{a, fa}, std::pair{b, fb}}) {
      ToolRun r = Tool("render '" + file + "' --frames " + std::to_string(frames) + " --out '" + out +
                       "' --seed 11 --step 100");
      ASSERT_EQ(r.ExitCode, 0) << file << ": " << r.Err;
    }
    // Without this count, a render that wrote nothing would pass, as the loop below would have no
    // frame to compare.
    ASSERT_EQ(FilesBelow(fa).size(), size_t(frames));
    for (const std::string& frame : FilesBelow(fa)) {
      // cmp also fails if the second folder lacks the frame.
      CommandResult cmp = testsupport::Run("cmp '" + fa + "/" + frame + "' '" + fb + "/" + frame + "' 2>&1");
      EXPECT_EQ(cmp.ExitCode, 0) << a << " and " << b << ": " << cmp.Output;
    }
  }

  // Each test gets a new fixture and with it a new folder. Cases looped over inside one test share
  // it, so they have to clear what they leave behind.
  TempDir dir;
};

// The commands extract prints to make the saver again, without the program name.
std::vector<std::string> ExtractRemakeCommands(const std::string& out) {
  std::vector<std::string> commands;
  // If the heading is missing, find gives npos; min turns that into the length of the text, so
  // substr returns an empty string instead of throwing, and the result is an empty list.
  std::istringstream lines(out.substr(std::min(out.size(), out.find("to make it again:"))));
  // The prefix, two spaces and a space after the name included, is 15 characters long, so "
  // velmora-tool pack a" yields "pack a", ready to be passed to Tool().
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  velmora-tool ", 0) == 0) commands.push_back(line.substr(15));
  return commands;
}

// Each saver is remade in two ways, by the two printed commands and by packing the extracted
// project directly, and both results must render like the original.
TEST_F(ExtractTest, ASaverTakenApartAndMadeAgainRendersTheSameFrames) {
  struct TCase {
    const char* Name;
    // A function rather than a path, so that each saver is made when its case comes up, inside the
    // running fixture.
    std::function<std::string(ExtractTest&)> Make;  // the saver's path
    int Frames;
  };
  const std::vector<TCase> cases = {
      {"the demo", [](ExtractTest&) { return ExtractDemoSaver::Path(); }, 12},
      {"every kind of thing", [](ExtractTest& t) { t.MakeRichSaver("Rich.scr"); return t.In("Rich.scr"); }, 40},
      {"made on Windows", [](ExtractTest& t) { t.MakeWindowsSaver("Win.scr"); return t.In("Win.scr"); }, 20},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string saver = c.Make(*this);
    // Empty when the demo script failed; the test stops here with the case named.
    ASSERT_FALSE(saver.empty());
    // The printed commands put the remade saver into x under the original's stem: Rich.scr comes
    // back as x/Rich.scr.
    const std::string name = fs::path(saver).stem().string();
    // Without --force extract refuses to replace files, so what the case before left in x has to
    // go first.
    fs::remove_all(dir.Path() / "x");
    ToolRun extract = Tool("extract '" + saver + "' --out x");
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_EQ(extract.Err, "");

    // make-project and pack as extract says, then pack of the extracted project itself.
    const std::vector<std::string> remake = ExtractRemakeCommands(extract.Out);
    // One make-project and one pack command. The order matters, since they are run one after the
    // other as printed.
    ASSERT_EQ(remake.size(), 2u) << extract.Out;
    for (const std::string& command : remake) {
      ToolRun r = Tool(command);
      ASSERT_EQ(r.ExitCode, 0) << command << ": " << r.Err;
    }
    ToolRun direct = Tool("pack x/ZQTemp.zqp --out direct.scr");
    ASSERT_EQ(direct.ExitCode, 0) << direct.Err;

    // The header the remade saver carries is the original's: the same
    // resources, music and volumes.
    ToolRun again = Tool("extract x/" + name + ".scr --out y");
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    // Extracting the remade saver shows what pack stored in it, which the rendered frames alone
    // would not: music and volumes leave no trace in a picture.
    EXPECT_EQ(ReadBytes(In("y/ZQHeader.dat")), ReadBytes(In("x/ZQHeader.dat")));
    fs::remove_all(dir.Path() / "y");

    ExpectSameFrames(saver, In("x/" + name + ".scr"), c.Frames);
    ExpectSameFrames(saver, In("direct.scr"), c.Frames);
  }
}

TEST_F(ExtractTest, ResourcesLieUnderTheNamesTheProjectGivesThem) {
  MakeRichSaver("Rich.scr");
  ToolRun extract = Tool("extract Rich.scr --out x");
  ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
  // The list is in byte order: capitals come before small letters, and sun-2.png before sun.png
  // because "-" sorts before ".". Background and mask get fixed names, while sounds, objects and
  // music keep their bare ones.
  EXPECT_EQ(FilesBelow(In("x")),
            (std::vector<std::string>{"SCENE.ini", "ZQHeader.dat", "ZQTemp.zqp", "background.jpg", "bell.wav",
                                      "bird.gif", "drip.aiff", "mask.png", "sun-2.png", "sun.png", "thumbnail.jpg",
                                      "tune.ogg"}));
  // The two suns show which object keeps the plain name: Obj1 from art comes first and gets
  // sun.png, Obj2 from other becomes sun-2.png.
  const std::vector<std::pair<std::string, std::string>> same = {
      {"x/bell.wav", "rich/sounds/bell.wav"}, {"x/drip.aiff", "rich/drip.aiff"}, {"x/bird.gif", "rich/bird.gif"},
      {"x/sun.png", "rich/art/sun.png"},      {"x/sun-2.png", "rich/other/sun.png"}, {"x/tune.ogg", "rich/tune.ogg"},
      {"x/background.jpg", "rich/photo.jpg"}};
  for (const auto& [extracted, original] : same) EXPECT_EQ(ReadBytes(In(extracted)), ReadBytes(In(original))) << extracted;
  // The mask is the painted one, pixel for pixel.
  CommandResult diff = testsupport::Run("/usr/bin/compare -metric AE '" + In("x/mask.png") + "' '" +
                                        In("rich/mask.png") + "' null: 2>&1");
  // The AE metric is the number of differing pixels. compare prints it to the error stream, which
  // is why that is redirected above.
  EXPECT_EQ(diff.Output, "0") << diff.Output;
}

// Builds the saver by hand, since its stored names must be exactly those in the table. It is then
// extracted twice into a folder with planted links, first without and then with --force.
TEST_F(ExtractTest, NamesFromTheSaverStayInsideTheOutputFolder) {
  // Stored names that point elsewhere, and the file each must become in x.
  const std::vector<std::pair<std::string, std::string>> sounds = {
      {"..\\..\\evil.wav", "evil.wav"},
      {"/etc/evil2.wav", "evil2.wav"},
      {"a/b/../../../c.wav", "c.wav"},
      {"..", "sound3" + velmora::FileExtension("..")},
      {"C:", "sound4"},
  };
  ProjectFileBytes p;
  p.Title = "Names";
  p.Background = MakeJpeg(dir.Path().string(), 16, 12);
  p.MaskCode = {16, 12};
  std::vector<std::string> res = {"ZQHeader.dat", "ZQTemp.zqp"};
  std::vector<Bytes> payloads;
  // The resource name takes its number from the position and its extension from the stored name:
  // the first sound is listed as sound0.wav, whatever folders its stored name holds.
  for (size_t i = 0; i < sounds.size(); ++i) {
    p.Sounds[i].SoundFile = sounds[i].first;
    res.push_back("sound" + std::to_string(i) + velmora::FileExtension(sounds[i].first));
    // Real sounds, each of its own pitch, so that pack takes them again.
    const std::string wav = In("tone.wav");
    // Pitches run from 300 to 700 Hz, so the payloads differ and a sound written under another's
    // name is noticed.
    ExtractShell("sox -n -r 8000 -b 16 -c 1 '" + wav + "' synth 0.05 sine " + std::to_string(300 + 100 * i));
    payloads.push_back(ReadBytes(wav));
    // Helper files are removed because the check at the end allows few names outside x.
    fs::remove(wav);
  }
  p.ObjectsText = "[Obj0]\r\nObjType=IMG\r\nFilename=/tmp/../etc/passwd.png\r\n\r\n";
  res.push_back("obj0.png");
  ExtractShell("/usr/bin/convert -size 4x4 xc:red PNG32:'" + In("red.png") + "'");
  payloads.push_back(ReadBytes(In("red.png")));
  fs::remove(In("red.png"));
  // Names and payloads must stay in step: two fixed entries, five sounds and one picture make
  // ResCount 8, and payload i belongs to res[i + 2].
  std::string header = "[Header]\r\nResCount=" + std::to_string(res.size()) + "\r\n";
  for (size_t i = 0; i < res.size(); ++i) header += "Res" + std::to_string(i) + "=" + res[i] + "\r\n";
  std::vector<Bytes> resources = {TextBytes(header), p.Bytes()};
  resources.insert(resources.end(), payloads.begin(), payloads.end());
  Bytes saver = TextBytes("MZ engine");
  const Bytes container = MakeContainer(resources);
  saver.insert(saver.end(), container.begin(), container.end());
  WriteBytes(In("names.scr"), saver);

  // Links planted in the output folder: to a file outside and to nowhere.
  fs::create_directories(dir.Path() / "x");
  WriteText(In("outside.txt"), "keep");
  // Writing through the first link would change outside.txt; the second points into a folder that
  // does not exist.
  fs::create_symlink(In("outside.txt"), In("x/evil.wav"));
  fs::create_symlink(In("gone/c.wav"), In("x/c.wav"));
  ToolRun refused = Tool("extract names.scr --out x");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find("exists (--force replaces it)"), std::string::npos) << refused.Err;
  // The refused run added nothing: the two links are still all there is in x.
  EXPECT_EQ(FilesBelow(In("x")), (std::vector<std::string>{"c.wav", "evil.wav"}));

  ToolRun forced = Tool("extract names.scr --out x --force");
  ASSERT_EQ(forced.ExitCode, 0) << forced.Err;
  // With --force the links themselves must be replaced, not followed. The text outside is
  // unchanged, and the folder gone was not created to satisfy the second link.
  EXPECT_EQ(ReadText(In("outside.txt")), "keep");
  EXPECT_FALSE(fs::exists(In("gone")));
  for (size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(sounds[i].first);
    const fs::path file = dir.Path() / "x" / sounds[i].second;
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(file.string()), payloads[i]);
  }
  // The picture was added last, so it is the last payload. Its stored path /tmp/../etc/passwd.png
  // is reduced to the bare name.
  EXPECT_EQ(ReadBytes(In("x/passwd.png")), payloads.back());
  // Nothing was written outside x.
  for (const std::string& name : FilesBelow(dir.Path()))
    EXPECT_TRUE(name.rfind("x/", 0) == 0 || name == "names.scr" || name == "outside.txt" ||
                name.rfind("pic-", 0) == 0)
        << name;

  // The project in x names the files as they lie there: pack finds them all.
  ToolRun packed = Tool("pack x/ZQTemp.zqp --out again.scr");
  EXPECT_EQ(packed.ExitCode, 0) << packed.Err;
}

// Cuts a good saver at four places, each inside a different resource, and then tries a complete
// one whose project cannot be read.
TEST_F(ExtractTest, ACutShortOrDamagedSaverWritesNothingAndNamesTheResource) {
  MakeWindowsSaver("Win.scr");
  const Bytes whole = ReadBytes(In("Win.scr"));
  int64_t offset = 0;
  int32_t count = 0;
  ASSERT_TRUE(velmora::FindContainer(In("Win.scr"), offset, count));
  const std::vector<int64_t> sizes = velmora::ReadResourceSizes(In("Win.scr"));
  ASSERT_EQ(sizes.size(), 4u);  // header, project, sound, picture
  // Where each resource's bytes begin.
  std::vector<size_t> starts;
  // Four bytes open the container, and each resource has four bytes before its data. With offset
  // 10 and sizes 100 and 50, the data begin at 18 and at 122.
  size_t at = size_t(offset) + 4;
  for (int64_t size : sizes) {
    starts.push_back(at + 4);
    at += 4 + size_t(size);
  }
  // The first and third cuts fall in the middle of the four bytes before a resource, the second
  // ten bytes into the project's data, and the last takes one byte off the picture at the very
  // end.
  const std::vector<std::pair<size_t, std::string>> cuts = {
      {size_t(offset) + 6, "ZQHeader.dat"},
      {starts[1] + 10, "ZQTemp.zqp"},
      {starts[2] - 2, "sound0.wav"},
      {whole.size() - 1, "obj0.png"},
  };
  for (const auto& [length, name] : cuts) {
    SCOPED_TRACE(name);
    WriteBytes(In("cut.scr"), Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
    ToolRun r = Tool("extract cut.scr --out x");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("\"" + name + "\""), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("cut short"), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    // Not even the folder is made, so the next cut also starts without one.
    EXPECT_FALSE(fs::exists(In("x")));
  }

  // Whole, but with a project that is none.
  Bytes saver = TextBytes("MZ engine");
  const Bytes container = MakeContainer(
      {TextBytes("[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n"), TextBytes("not a project")});
  saver.insert(saver.end(), container.begin(), container.end());
  WriteBytes(In("none.scr"), saver);
  ToolRun r = Tool("extract none.scr --out x");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("the project \"ZQTemp.zqp\""), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(In("x")));
}

// An output folder on a small file system of its own.
class ExtractFullDiskTest : public ExtractTest {
public:
  // A skip in SetUp keeps the test body from running, but TearDown is still called.
  void SetUp() override {
    FDisk = std::make_unique<testsupport::TFullDisk>(In("full"), 300);
    if (!FDisk->SkipReason().empty()) GTEST_SKIP() << FDisk->SkipReason();
  }
  // Gives up the disk while the temporary folder it lies in still exists.
  void TearDown() override { FDisk.reset(); }

private:
  std::unique_ptr<testsupport::TFullDisk> FDisk;
};

TEST_F(ExtractFullDiskTest, AFullDiskEndsWithTheReasonAndLeavesNoFileBehind) {
  MakeRichSaver("Rich.scr");
  ASSERT_FALSE(ExtractDemoSaver::Path().empty());
  struct TCase {
    const char* Name;
    std::string Saver;
    // Brings the emptied disk into the state in which extract is to fail.
    std::function<void(ExtractTest&)> Prepare;
  };
  const std::vector<TCase> cases = {
      {"the demo on an empty disk", ExtractDemoSaver::Path(), [](ExtractTest&) {}},
      {"a small saver on a nearly full disk, replacing a file",
       In("Rich.scr"),
       [](ExtractTest& t) {
         fs::create_directories(t.In("full/x"));
         WriteText(t.In("full/x/bell.wav"), "mine");
         // dd has no count and stops when the disk is full, so it ends with an error as intended;
         // that is why ExtractShell, which expects status 0, is not used here.
         testsupport::Run("dd if=/dev/zero of='" + t.In("full/filler") + "' bs=4k 2>/dev/null");
         // Gives back 16 KiB, so extract has a little room to start with before it runs out.
         ExtractShell("truncate -s -16K '" + t.In("full/filler") + "'");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& e : fs::directory_iterator(In("full"))) fs::remove_all(e.path());
    c.Prepare(*this);
    const std::vector<std::string> before = FilesBelow(In("full"));
    // Temporary files go to a folder outside the small disk, so the error has to come from writing
    // the output, as the path checked below confirms.
    fs::create_directories(In("tmp"));
    ToolRun r = testsupport::RunTool(dir.Path().string(), "extract '" + c.Saver + "' --out full/x --force",
                                     "TMPDIR='" + In("tmp") + "'");
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_EQ(r.Err.rfind("velmora-tool extract: cannot write", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("\"full/x/"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out.find("wrote"), std::string::npos) << r.Out;
    // Directories are not listed, so an empty folder x may remain, but files already written must
    // be gone again and the earlier ones still there.
    EXPECT_EQ(FilesBelow(In("full")), before);
    EXPECT_TRUE(fs::is_empty(In("tmp")));
  }
  // The disk is cleared at the start of a case, not at its end, so this reads what the last case
  // left. The case that replaces a file must therefore stay last in the table.
  EXPECT_EQ(ReadText(In("full/x/bell.wav")), "mine");
}

}  // namespace
