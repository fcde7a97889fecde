// velmora-tool on savers it cannot use in full: a saver cut short and a
// temporary folder on a full file system. Each command ends with exit status
// 1 and one line naming the file and the problem, and leaves nothing in the
// temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "FullDisk.h"
#include "JsonReader.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class DamagedSaverToolTest : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directory(tmp); }

  ToolRun Tool(const std::string& args) {
    return RunTool(dir.Path().string(), args, "TMPDIR='" + tmp.string() + "'");
  }

  // A saver: executable bytes, then a header, the project and a 400 kB sound
  // made by sox, of which the last cut bytes are missing.
  std::string WriteSaver(size_t cut = 0) {
    ProjectFileBytes project;
    project.Title = "Cut Lake";
    project.Background = MakeJpeg(dir.Path().string(), 64, 48);
    project.MaskCode = {0, 0};
    project.Sounds[0].SoundFile = "C:\\Sounds\\long.wav";
    const std::string tone = dir / "long.wav";
    EXPECT_EQ(testsupport::Run("sox -n -r 44100 -b 16 -c 2 '" + tone + "' synth 2.3 sine 440 vol 0.5").ExitCode, 0);
    const std::string header =
        "[Header]\r\nResCount=3\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\nRes2=sound0.wav\r\n"
        "Music=0\r\nMusicFile=\r\nMusicVolume=100\r\nSoundVolume=100\r\nSound=1\r\n";
    Bytes bytes(3000, 'E');
    const Bytes container = MakeContainer({TextBytes(header), project.Bytes(), ReadBytes(tone)});
    bytes.insert(bytes.end(), container.begin(), container.end() - long(cut));
    WriteBytes(dir / "Lake.scr", bytes);
    return dir / "Lake.scr";
  }

  static long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

  TempDir dir;
  fs::path tmp = dir.Path() / "tmp";
};

}  // namespace

// A saver that lost the last 1000 bytes of its sound: render, bench and info
// refuse it, naming the resource cut short, where they used to play on
// without it and exit 0. info still reports what it could read.
TEST_F(DamagedSaverToolTest, ASaverCutShortIsRefusedByEveryCommand) {
  const std::string saver = WriteSaver(1000);
  for (const std::string command : {"render Lake.scr --frames 1 --out frames", "bench Lake.scr --frames 1",
                                    "info Lake.scr", "info --json Lake.scr"}) {
    const ToolRun r = Tool(command);
    EXPECT_EQ(r.ExitCode, 1) << command << "\n" << r.Err;
    EXPECT_EQ(Lines(r.Err), 1) << command << "\n" << r.Err;
    EXPECT_NE(r.Err.find("Lake.scr: the saver is cut short: resource 3 holds"), std::string::npos)
        << command << "\n" << r.Err;
    EXPECT_TRUE(fs::is_empty(tmp)) << command;
  }
  EXPECT_FALSE(fs::exists(dir / "frames"));

  const JsonNode j = JsonReader::Parse(Tool("info --json Lake.scr").Out);
  EXPECT_EQ(j["Title"].S, "Cut Lake");
  EXPECT_EQ(j["Error"].S.rfind("the saver is cut short: resource 3 holds ", 0), 0u) << j["Error"].S;

  // The whole saver is taken as before.
  WriteSaver();
  const ToolRun whole = Tool("render Lake.scr --frames 1 --out frames");
  EXPECT_EQ(whole.ExitCode, 0) << whole.Err;
  EXPECT_TRUE(fs::exists(dir / "frames/frame-0001.png"));
  EXPECT_EQ(Tool("info Lake.scr").ExitCode, 0);
}

// The temporary folder on a 300 kB file system, too small for the 400 kB
// sound (as root): render and info end with the file and the system's
// reason, and render writes no frame.
TEST_F(DamagedSaverToolTest, AFullTemporaryFolderIsAnError) {
  WriteSaver();
  TFullDisk disk(tmp.string(), 300);
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  const ToolRun render = Tool("render Lake.scr --frames 1 --out frames");
  EXPECT_EQ(render.ExitCode, 1) << render.Err;
  EXPECT_EQ(Lines(render.Err), 1) << render.Err;
  EXPECT_NE(render.Err.find("Lake.scr: cannot write \"" + tmp.string() + "/velmora-tool-"), std::string::npos)
      << render.Err;
  EXPECT_NE(render.Err.find("/sound0.wav\": No space left on device"), std::string::npos) << render.Err;
  EXPECT_FALSE(fs::exists(dir / "frames"));
  EXPECT_TRUE(fs::is_empty(tmp));

  // info unpacks only the header and the project: a disk full from the start.
  disk.Fill("filler");
  const ToolRun info = Tool("info --json Lake.scr");
  EXPECT_EQ(info.ExitCode, 1) << info.Err;
  EXPECT_EQ(Lines(info.Err), 1) << info.Err;
  EXPECT_NE(info.Err.find("No space left on device"), std::string::npos) << info.Err;
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(tmp), {}), std::vector<fs::path>{tmp / "filler"});
}
