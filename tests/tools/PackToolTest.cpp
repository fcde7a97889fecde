// velmora-tool pack and extract end to end: savers packed from projects made
// by make-project (or written byte by byte, as Windows made them), unpacked
// again, and the inputs they must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ContainerBuilder.h"
#include "JsonReader.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs the command-line tool as a separate process and judges it by exit codes, printed text and
// the files it leaves. Every test starts with a new temporary folder that SetUp fills with small
// generated pictures, sounds and an engine; the tool works from inside that folder, so its
// arguments are relative to it, while the test reads results through In(). MakeProject turns the
// scene into scene/Lake.zqp and has to run before a test packs that file. A typical test then
// packs the project into a saver, extracts or renders it again and compares the outcome with the
// source files.
class PackTest : public ::testing::Test {
public:
  // Needs ImageMagick, sox and ffmpeg on the machine. A failed ASSERT inside Shell returns from
  // Shell alone, so the remaining commands still run, but gtest then skips the test body because
  // SetUp had a fatal failure.
  void SetUp() override {
    // out starts empty so that a test can check exactly what pack wrote there, and tmp is the
    // tool's TMPDIR so that leftovers can be seen.
    for (const char* sub : {"scene", "scene/art", "out", "tmp"}) fs::create_directories(dir.Path() / sub);
    // The fixed seed makes the random plasma repeatable.
    Shell("/usr/bin/convert -size 48x32 -seed 2 plasma:fractal -quality 90 '" + In("scene/photo.jpg") + "'");
    // PNG32 forces a real alpha channel, so this picture has no need of a tRNS chunk; the last
    // part of the tRNS test depends on that.
    Shell("/usr/bin/convert -size 12x12 xc:none -fill '#FFD040' -draw 'circle 6,6 6,1' PNG32:'" +
          In("scene/art/sun.png") + "'");
    Shell("/usr/bin/convert -delay 10 -size 8x8 xc:red xc:blue -loop 0 '" + In("scene/bird.gif") + "'");
    Shell("sox -n -r 22050 -b 16 -c 1 '" + In("scene/bell.wav") + "' synth 0.1 sine 880");
    Shell("sox -n -r 22050 -b 16 -c 1 '" + In("scene/drip.aiff") + "' synth 0.1 sine 440");
    Shell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=330:duration=0.5' -c:a libvorbis '" +
          In("scene/tune.ogg") + "'");
    WriteText(In("engine"), "#!/bin/sh\n# a stand-in engine: any bytes do\n");
  }

  // Gives the full path, for file access from the test process, whose working folder is not the
  // temporary one.
  std::string In(const std::string& name) const { return (dir.Path() / name).string(); }

  // Error output is merged into the normal output, so a failing command shows its own message in
  // the assertion.
  static void Shell(const std::string& command) {
    CommandResult r = testsupport::Run(command + " 2>&1");
    ASSERT_EQ(r.ExitCode, 0) << command << "\n" << r.Output;
  }

  // Keeps Out and Err apart, because the tests check progress lines in one and refusals in the
  // other. Temporary files of the tool go to the test's own tmp folder.
  ToolRun Tool(const std::string& args) {
    return testsupport::RunTool(dir.Path().string(), args, "TMPDIR='" + In("tmp") + "'");
  }

  // The scene with two sounds and two objects, made into scene/Lake.zqp.
  void MakeProject(const std::string& extra = "") {
    // Sound sections count from 1 and object sections from 0, so drip.aiff is reported as "sound
    // slot 2" and sun.png as "object 1 (Obj1)". Text passed in extra continues the [Obj1] section
    // unless it opens one of its own.
    WriteText(In("scene/scene.ini"),
              "[Scene]\nTitle=Lake\nBackground=photo.jpg\n"
              "[Sound1]\nFile=bell.wav\nPlayMode=1\nInterval1=2\nInterval2=5\n"
              "[Sound2]\nFile=drip.aiff\n"
              "[Obj0]\nObjType=GIF\nFilename=bird.gif\n"
              "[Obj1]\nObjType=IMG\nFilename=art/sun.png\n" + extra);
    // The project is written into scene, beside the files it names, since pack looks for relative
    // names from there.
    ToolRun r = Tool("make-project scene/scene.ini --out scene/Lake.zqp");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
  }

  // Lists bare names of the direct entries, subfolders included, without descending. The set
  // removes any dependence on directory order. A missing folder throws, so callers must know that
  // it exists.
  std::set<std::string> Files(const std::string& sub) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path() / sub)) names.insert(e.path().filename().string());
    return names;
  }

  TempDir dir;
};

// Uses every pack option checked here at once, because the music file and both volumes have to
// come back in the header as well as in the unpacked files.
TEST_F(PackTest, PackThenExtractGivesBackEveryInputByteForByte) {
  MakeProject();
  ToolRun pack = Tool("pack scene/Lake.zqp --out out/Lake.scr --engine engine --music scene/tune.ogg "
                      "--music-volume 40 --sound-volume 70 --exe");
  ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
  EXPECT_NE(pack.Out.find("wrote out/Lake.scr"), std::string::npos) << pack.Out;
  EXPECT_NE(pack.Out.find("wrote out/Lake.exe"), std::string::npos) << pack.Out;

  // Both copies: the engine first, executable for everyone, the same bytes.
  const Bytes scr = ReadBytes(In("out/Lake.scr"));
  const Bytes engine = ReadBytes(In("engine"));
  EXPECT_EQ(ReadBytes(In("out/Lake.exe")), scr);
  // Checked first because std::equal takes just the start of scr and would read past its end if
  // the saver were shorter than the engine.
  ASSERT_GT(scr.size(), engine.size());
  EXPECT_TRUE(std::equal(engine.begin(), engine.end(), scr.begin()));
  for (const char* name : {"out/Lake.scr", "out/Lake.exe"})
    EXPECT_EQ(fs::status(In(name)).permissions() & fs::perms::all, fs::perms(0755)) << name;
  // The exact set also shows that no partly written or temporary file stays beside the savers.
  EXPECT_EQ(Files("out"), (std::set<std::string>{"Lake.scr", "Lake.exe"}));

  ToolRun extract = Tool("extract out/Lake.scr --out unpacked");
  ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
  // Under the names the project gives them (its own copy names "art/sun.png" as "sun.png").
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"bell.wav", "scene/bell.wav"}, {"drip.aiff", "scene/drip.aiff"}, {"bird.gif", "scene/bird.gif"},
      {"sun.png", "scene/art/sun.png"}, {"tune.ogg", "scene/tune.ogg"}};
  // Comparing with the source files rather than with the container proves the whole way there and
  // back. The printed path is checked too, so the user is told of each of these files.
  for (const auto& [unpacked, original] : pairs) {
    EXPECT_EQ(ReadBytes(In("unpacked/" + unpacked)), ReadBytes(In(original))) << unpacked;
    EXPECT_NE(extract.Out.find("unpacked/" + unpacked), std::string::npos) << extract.Out;
  }
  // Ten files: the seven resources of the header, then SCENE.ini, background.jpg and
  // thumbnail.jpg, which the header does not list.
  EXPECT_EQ(Files("unpacked"), (std::set<std::string>{"ZQHeader.dat", "ZQTemp.zqp", "bell.wav", "drip.aiff",
                                                      "bird.gif", "sun.png", "tune.ogg", "SCENE.ini",
                                                      "background.jpg", "thumbnail.jpg"}));
  const Bytes header = ReadBytes(In("unpacked/ZQHeader.dat"));
  // ResCount includes the header itself, so Res0 to Res6 make 7. Resources are stored under names
  // made from their slot, counted from 0, plus the extension: Sound2 with drip.aiff becomes
  // sound1.aiff. Extract therefore has to take the names it writes from the project, and the
  // music's name from MusicFile.
  EXPECT_EQ(std::string(header.begin(), header.end()),
            "[Header]\r\nResCount=7\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\nRes2=sound0.wav\r\n"
            "Res3=sound1.aiff\r\nRes4=obj0.gif\r\nRes5=obj1.png\r\nRes6=music.ogg\r\nMusic=1\r\n"
            "MusicFile=tune.ogg\r\nMusicVolume=40\r\nSoundVolume=70\r\nSound=1\r\n");

  // The player's own reading of the saver: the project loads from the container.
  ToolRun info = Tool("info --json out/Lake.scr");
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  const JsonNode j = JsonReader::Parse(info.Out);
  EXPECT_TRUE(j["Loaded"].B) << j["Error"].S;
  EXPECT_EQ(j["Title"].S, "Lake");
  EXPECT_EQ(j["Header"]["MusicVolume"].N, 40);
  // Covers all tool runs so far, make-project, pack, extract and info: none may leave anything in
  // TMPDIR.
  EXPECT_TRUE(fs::is_empty(In("tmp")));
}

// A saver carries the player without its debug information: the build's
// stripped copy beside the tool, smaller than the player (by how much depends
// on the build: a sanitized one keeps most of its size in code).
TEST_F(PackTest, TheDefaultEngineIsTheStrippedPlayerBesideTheTool) {
  MakeProject();
  // No --engine is given, so the tool has to find the player by itself, and without --exe a single
  // file is expected.
  ToolRun pack = Tool("pack scene/Lake.zqp --out out/Lake.scr");
  ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
  const fs::path build = fs::path(ToolPath()).parent_path();
  const Bytes player = ReadBytes((build / "StandAloneScr.stripped").string());
  const Bytes scr = ReadBytes(In("out/Lake.scr"));
  // Guards the std::equal below against a saver shorter than the player.
  ASSERT_GT(scr.size(), player.size());
  EXPECT_TRUE(std::equal(player.begin(), player.end(), scr.begin()));
  EXPECT_EQ(Files("out"), std::set<std::string>{"Lake.scr"});
  // The container follows the player's bytes, and readelf still finds the section table through
  // the ELF header at the front. Finding .text first matters: if readelf printed nothing, the
  // search for .debug_ would pass without having looked at any sections.
  const std::string sections = testsupport::Run("readelf -S --wide '" + In("out/Lake.scr") + "'").Output;
  EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
  EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
  EXPECT_LT(player.size(), fs::file_size(build / "StandAloneScr.exe"));
}

TEST_F(PackTest, WindowsPathsAreLookedForByTheirBareNameBesideTheProject) {
  // A project as the Windows authoring tool wrote it: absolute Windows paths.
  ProjectFileBytes p;
  p.Title = "Windows";
  p.Background = ReadBytes(In("scene/photo.jpg"));
  // The same 48 by 32 as the photo used for the background.
  p.MaskCode = {48, 32};
  // A backslash is an ordinary character in a Linux file name, so the tool has to cut the path
  // itself: C:\Sounds\bell.wav becomes bell.wav, looked for in scene, where win.zqp lies.
  p.Sounds[0].SoundFile = "C:\\Sounds\\bell.wav";
  p.ObjectsText = "[Obj0]\r\nObjType=IMG\r\nFilename=D:\\My Pictures\\sun.png\r\n\r\n";
  WriteBytes(In("scene/win.zqp"), p.Bytes());
  // SetUp puts sun.png into scene/art alone, and the bare name is looked for beside the project;
  // bell.wav is already there.
  fs::copy_file(In("scene/art/sun.png"), In("scene/sun.png"));
  ToolRun pack = Tool("pack scene/win.zqp --out out/Win.scr --engine engine");
  ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
  ASSERT_EQ(Tool("extract out/Win.scr --out unpacked").ExitCode, 0);
  // The project goes into the saver unchanged, Windows paths included; the bare names are used for
  // finding and unpacking the files.
  EXPECT_EQ(ReadBytes(In("unpacked/ZQTemp.zqp")), p.Bytes());
  EXPECT_EQ(ReadBytes(In("unpacked/bell.wav")), ReadBytes(In("scene/bell.wav")));
  EXPECT_EQ(ReadBytes(In("unpacked/sun.png")), ReadBytes(In("scene/sun.png")));
}

// One pack command that must fail. Prepare spoils the fresh scene or adds a file, Args is the
// command line after the tool's name, and every string in Message has to occur somewhere in the
// error output, in any order.
struct TPackRefusal {
  const char* Name;
  // Takes the fixture by reference, which is why the fixture's members are public: a test class
  // derived from PackTest could not reach protected ones through a PackTest&.
  std::function<void(PackTest&)> Prepare;
  std::string Args;
  std::vector<std::string> Message;
};

// The project is made while all its files are still good, so the fault of each case is first met
// by pack and not by make-project.
TEST_F(PackTest, RefusesMissingOrUndecodableFilesWithAClearMessageAndNoOutput) {
  const std::vector<TPackRefusal> refusals = {
      {"missing sound", [](PackTest& t) { fs::remove(t.In("scene/drip.aiff")); },
       "pack scene/Lake.zqp --out out/Lake.scr --engine engine --exe", {"sound slot 2", "drip.aiff", "not found"}},
      {"missing object picture", [](PackTest& t) { fs::remove(t.In("scene/art/sun.png")); },
       "pack scene/Lake.zqp --out out/Lake.scr --engine engine --exe", {"object 1 (Obj1)", "art/sun.png"}},
      {"missing music", [](PackTest&) {}, "pack scene/Lake.zqp --out out/Lake.scr --engine engine --music gone.ogg",
       {"music", "gone.ogg", "not found"}},
      {"missing engine", [](PackTest&) {}, "pack scene/Lake.zqp --out out/Lake.scr --engine no-engine",
       {"engine", "no-engine", "not found"}},
      {"an engine that is already a saver",
       [](PackTest& t) {
         // Old.scr is written outside out, which has to stay empty, and outside scene, which is
         // replaced for every case.
         ASSERT_EQ(t.Tool("pack scene/Lake.zqp --out Old.scr --engine engine").ExitCode, 0);
       },
       "pack scene/Lake.zqp --out out/Lake.scr --engine Old.scr", {"Old.scr", "already holds a container"}},
      {"missing project", [](PackTest&) {}, "pack scene/None.zqp --out out/Lake.scr --engine engine",
       {"scene/None.zqp"}},
      {"unwritable output folder", [](PackTest&) {}, "pack scene/Lake.zqp --out no-folder/Lake.scr --engine engine",
       {"no-folder/Lake.scr", "No such file or directory"}},
      {"volume out of range", [](PackTest&) {}, "pack scene/Lake.zqp --out out/Lake.scr --music-volume 101",
       {"--music-volume", "0 to 100"}},
      {"a photo as music", [](PackTest&) {}, "pack scene/Lake.zqp --out out/Lake.scr --engine engine --music "
       "scene/photo.jpg", {"music: the sound", "photo.jpg", "not a sound file"}},
      {"a sound that is no audio",
       [](PackTest& t) { fs::copy_file(t.In("scene/photo.jpg"), t.In("scene/drip.aiff"), fs::copy_options::overwrite_existing); },
       "pack scene/Lake.zqp --out out/Lake.scr --engine engine", {"sound slot 2", "drip.aiff", "not a sound file"}},
      {"an object picture that does not decode",
       [](PackTest& t) { WriteText(t.In("scene/art/sun.png"), "not a picture"); },
       "pack scene/Lake.zqp --out out/Lake.scr --engine engine", {"object 1 (Obj1)", "sun.png", "cannot read picture"}},
      {"an animation that is no GIF",
       [](PackTest& t) { fs::copy_file(t.In("scene/art/sun.png"), t.In("scene/bird.gif"), fs::copy_options::overwrite_existing); },
       "pack scene/Lake.zqp --out out/Lake.scr --engine engine", {"object 0 (Obj0)", "bird.gif", "GIF"}},
      {"a folder for the project", [](PackTest&) {}, "pack scene --out out/Lake.scr --engine engine",
       {"\"scene\"", "it is a folder, not a file"}},
  };
  MakeProject();
  // Prepare deletes or overwrites files in scene, so an untouched copy is kept to start every case
  // from.
  fs::copy(dir.Path() / "scene", dir.Path() / "clean", fs::copy_options::recursive);
  for (const TPackRefusal& c : refusals) {
    SCOPED_TRACE(c.Name);
    // The old scene has to go first: without an overwrite option fs::copy fails on files that
    // already exist.
    fs::remove_all(dir.Path() / "scene");
    fs::copy(dir.Path() / "clean", dir.Path() / "scene", fs::copy_options::recursive);
    c.Prepare(*this);
    ToolRun r = Tool(c.Args);
    EXPECT_NE(r.ExitCode, 0);
    // rfind with position 0 can match at the very start alone, so this tests for a prefix.
    EXPECT_EQ(r.Err.rfind("velmora-tool pack: ", 0), 0u) << r.Err;
    for (const std::string& part : c.Message) EXPECT_NE(r.Err.find(part), std::string::npos) << part << " in " << r.Err;
    // All cases share out, so a file left behind by one case would make the later ones fail too;
    // the first failing trace names the culprit.
    EXPECT_TRUE(Files("out").empty());
  }
}

// PNGs made see-through by a tRNS chunk (ImageMagick writes a palette for a
// drawing of few colours, a colour key for PNG24) are stored as RGBA with that
// transparency as alpha, and the saver draws the background around the disc.
TEST_F(PackTest, StoresAPngTransparentThroughATrnsChunkAsRgba) {
  // The first string names the case in failure messages, the second is the ImageMagick format
  // prefix that decides how transparency is written.
  const std::vector<std::pair<std::string, std::string>> cases = {{"palette", "PNG8"}, {"colour key", "PNG24"}};
  // The same scene without the object gives the background to compare with.
  WriteText(In("scene/bare.ini"), "[Scene]\nBackground=photo.jpg\n");
  ASSERT_EQ(Tool("make-project scene/bare.ini --out scene/Bare.zqp").ExitCode, 0);
  ASSERT_EQ(Tool("pack scene/Bare.zqp --out Bare.scr --engine engine").ExitCode, 0);
  // Rendered once, before the loop, since both cases compare with the same frame. The tool does
  // the drawing itself, so it does not matter that the engine in this saver is a shell script.
  ASSERT_EQ(Tool("render Bare.scr --frames 1 --out bare").ExitCode, 0);
  // Returns ImageMagick's text for the pixel at "x,y". The form follows the file: "srgba(...)"
  // with an alpha channel, "srgb(...)" without, so the expected strings below check that as well.
  auto pixel = [&](const std::string& file, const std::string& at) {
    return testsupport::Run("/usr/bin/convert '" + In(file) + "' -format '%[pixel:p{" + at + "}]' info:").Output;
  };
  for (const auto& [name, format] : cases) {
    SCOPED_TRACE(name);
    // Without antialiasing a pixel is either full red or fully clear, which a single transparent
    // colour can express. The disc has its centre at 6,6 and radius 5, so the corner 0,0, about
    // 8.5 away, stays clear.
    Shell("/usr/bin/convert -size 12x12 xc:none +antialias -fill '#FF0000' -draw 'circle 6,6 6,1' " + format + ":'" +
          In("scene/disc.png") + "'");
    // The colour type (palette 3, RGB 2: no alpha channel) and the tRNS chunk.
    const Bytes png = ReadBytes(In("scene/disc.png"));
    // The colour type is byte 25 of a PNG: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, 4 of width, 4 of height and 1 of bit depth come before it.
    ASSERT_GT(png.size(), 26u);
    ASSERT_EQ(png[25], format == "PNG8" ? 3 : 2) << "not the kind of PNG this case is about";
    const std::string trns = "tRNS";
    ASSERT_NE(std::search(png.begin(), png.end(), trns.begin(), trns.end()), png.end());
    WriteText(In("scene/disc.ini"),
              "[Scene]\nBackground=photo.jpg\n[Obj0]\nObjType=IMG\nFilename=disc.png\nPosLeft=24\nPosTop=16\n");
    ASSERT_EQ(Tool("make-project scene/disc.ini --out scene/Disc.zqp").ExitCode, 0);
    // Both folders are left from the previous round: extract would refuse to replace disc.png, and
    // an old frame could be mistaken for a new one.
    fs::remove_all(dir.Path() / "unpacked");
    fs::remove_all(dir.Path() / "frames");
    ToolRun pack = Tool("pack scene/Disc.zqp --out Disc.scr --engine engine");
    ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
    EXPECT_NE(pack.Out.find("object 0 (Obj0): \"" + In("scene/disc.png") +
                            "\" is transparent through a tRNS chunk; stored as RGBA with that transparency as alpha\n"),
              std::string::npos) << pack.Out;
    ASSERT_EQ(Tool("extract Disc.scr --out unpacked").ExitCode, 0);
    const Bytes stored = ReadBytes(In("unpacked/disc.png"));
    ASSERT_GT(stored.size(), 26u);
    EXPECT_EQ(stored[25], 6) << "the stored picture is not RGBA";
    EXPECT_EQ(pixel("unpacked/disc.png", "0,0"), "srgba(0,0,0,0)");
    EXPECT_EQ(pixel("unpacked/disc.png", "6,6"), "srgba(255,0,0,1)");
    // The saver as the player draws it: the corner of the object's square
    // shows the background, the disc is red.
    ASSERT_EQ(Tool("render Disc.scr --frames 1 --out frames").ExitCode, 0);
    // PosLeft and PosTop give the object's centre: its 12 by 12 square at 24,16 starts at 18,10.
    // Frame pixel 19,11 is therefore picture pixel 1,1, about 7 from the disc's centre and so
    // clear, while 24,16 is picture pixel 6,6, in the middle of the disc.
    EXPECT_EQ(pixel("frames/frame-0001.png", "19,11"), pixel("bare/frame-0001.png", "19,11"));
    EXPECT_EQ(pixel("frames/frame-0001.png", "24,16"), "srgb(255,0,0)");
  }
  // A PNG with an alpha channel goes in as it is, without a word.
  MakeProject();
  ToolRun pack = Tool("pack scene/Lake.zqp --out Lake.scr --engine engine");
  ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
  EXPECT_EQ(pack.Out.find("tRNS"), std::string::npos) << pack.Out;
}

TEST_F(PackTest, ExtractKeepsExistingFilesUnlessForced) {
  MakeProject();
  ASSERT_EQ(Tool("pack scene/Lake.zqp --out out/Lake.scr --engine engine").ExitCode, 0);
  fs::create_directories(dir.Path() / "unpacked");
  // One clash among the nine files of the saver, with contents that show whether it was
  // overwritten.
  WriteText(In("unpacked/sun.png"), "mine");

  ToolRun refused = Tool("extract out/Lake.scr --out unpacked");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find("unpacked/sun.png\" exists (--force replaces it)"), std::string::npos) << refused.Err;
  // A single clash refuses the whole extraction: none of the other eight files may appear.
  EXPECT_EQ(Files("unpacked"), std::set<std::string>{"sun.png"});
  EXPECT_EQ(ReadBytes(In("unpacked/sun.png")), Bytes({'m', 'i', 'n', 'e'}));

  ToolRun forced = Tool("extract out/Lake.scr --out unpacked --force");
  ASSERT_EQ(forced.ExitCode, 0) << forced.Err;
  EXPECT_EQ(ReadBytes(In("unpacked/sun.png")), ReadBytes(In("scene/art/sun.png")));
  // Nine, one fewer than in the full round trip, because this saver was packed without music.
  EXPECT_EQ(Files("unpacked").size(), 9u);
}

// Savers are put together by hand here, with resource names in the header that pack does not
// produce. Names are judged before anything is written.
TEST_F(PackTest, ExtractRefusesNamesThePlayerWouldRefuse) {
  // The first two leave the folder or go below it, the third has no slash but a drive letter, and
  // the last is a bare name that Res0 already uses.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../escape.txt", "not a bare file name"}, {"sub/dir.txt", "not a bare file name"},
      {"C:evil.txt", "not a bare file name"},    {"ZQHeader.dat", "given to two resources"}};
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    // ResCount has to agree with the three resources put into the container below, so that the
    // name is the one thing wrong.
    const std::string header = "[Header]\r\nResCount=3\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\nRes2=" + name + "\r\n";
    // A few bytes stand in front of the container, as the engine does in a real saver, so it has
    // to be found away from the start of the file.
    Bytes saver = TextBytes("MZ engine");
    const Bytes container = MakeContainer({TextBytes(header), TextBytes("project"), TextBytes("payload")});
    saver.insert(saver.end(), container.begin(), container.end());
    WriteBytes(In("bad.scr"), saver);
    // Removed so that the check for a missing folder below speaks of this run.
    fs::remove_all(dir.Path() / "unpacked");
    ToolRun r = Tool("extract bad.scr --out unpacked");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
    // Not even the output folder is created. The next check looks where "../escape.txt" would land
    // from inside unpacked.
    EXPECT_FALSE(fs::exists(In("unpacked")));
    EXPECT_FALSE(fs::exists(dir.Path() / "escape.txt"));
  }
  fs::create_directories(dir.Path() / "folder.scr");
  ToolRun folder = Tool("extract folder.scr --out unpacked");
  EXPECT_EQ(folder.ExitCode, 1);
  EXPECT_NE(folder.Err.find("\"folder.scr\" is a folder; a saver file is expected"), std::string::npos) << folder.Err;
  WriteText(In("plain.txt"), "no container here");
  ToolRun none = Tool("extract plain.txt --out unpacked");
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_NE(none.Err.find("holds no resource container"), std::string::npos) << none.Err;
}

}  // namespace
