// velmora-tool thumbnail, as a file manager runs it (velmora.thumbnailer):
// the picture within N x N, from the stored thumbnail when that is large
// enough and from a frame of the scene above it; savers that are not one, the
// hostile files of the fuzz corpus and a full disk: one line naming the
// problem, exit status 1, no picture and nothing left in the temporary folder;
// a signal while it works leaves nothing either.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "FullDisk.h"
#include "ProjectBuilder.h"
#include "TProcess.h"
#include "TestSupport.h"
#include "platform/PictureLoader.h"

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr velmora::TColor32 Blue = 0xFF2050C0;
constexpr velmora::TColor32 Gold = 0xFFE0A020;
constexpr velmora::TColor32 Red = 0xFFD02020;

// Each colour byte within the JPEG's and the scaling's rounding.
bool Near(velmora::TColor32 a, velmora::TColor32 b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
  return true;
}

class ThumbnailToolTest : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directory(tmp); }

  // A saver whose picture is blue on the left half and gold on the right, and
  // whose stored 80 x 60 thumbnail is red: which one a thumbnail shows tells
  // where it came from.
  std::string WriteSaver(int width, int height) {
    const std::string picture = dir / "halves.jpg";
    const CommandResult made = testsupport::Run("/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                   " xc:'#2050C0' -fill '#E0A020' -draw 'rectangle " + std::to_string(width / 2) +
                                   ",0 " + std::to_string(width) + "," + std::to_string(height) +
                                   "' -quality 95 '" + picture + "' 2>&1");
    EXPECT_EQ(made.ExitCode, 0) << made.Output;
    ProjectFileBytes project;
    project.Title = "Halves";
    project.Background = ReadBytes(picture);
    project.Thumbnail = MakeJpeg(dir.Path().string(), 80, 60, "#D02020");
    const std::string header = "[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n";
    Bytes bytes(3000, 'E');
    const Bytes container = MakeContainer({TextBytes(header), project.Bytes()});
    bytes.insert(bytes.end(), container.begin(), container.end());
    const std::string saver = dir / "Halves.scr";
    WriteBytes(saver, bytes);
    return saver;
  }

  ToolRun Thumbnail(const std::string& args) {
    return RunTool(dir.Path().string(), "thumbnail " + args, "TMPDIR='" + tmp.string() + "'");
  }

  TempDir dir;
  fs::path tmp = dir.Path() / "tmp";
};

struct TSizeCase {
  int PictureWidth, PictureHeight;
  int Size;
  int Width, Height;          // of the thumbnail
  bool Stored;                // the stored thumbnail (red), else the frame's halves
};

const TSizeCase SizeCases[] = {
    {320, 200, 256, 256, 160, false},  // file managers' "large"
    {320, 200, 128, 128, 80, false},
    {320, 200, 1000, 320, 200, false},  // never larger than the picture
    {100, 300, 150, 50, 150, false},    // a tall picture fits by its height
    {320, 200, 100, 100, 63, false},    // larger than the stored one: the frame
    {320, 200, 80, 80, 60, true},       // the stored one is large enough
    {320, 200, 40, 40, 30, true},
    {4200, 4000, 256, 256, 192, true},  // above 16 Mpixels: the stored one, larger
};

TEST_F(ThumbnailToolTest, FitsWithinTheSizeFromTheFrameOrTheStoredThumbnail) {
  for (const TSizeCase& c : SizeCases) {
    const std::string what = std::to_string(c.PictureWidth) + "x" + std::to_string(c.PictureHeight) + " at " +
                             std::to_string(c.Size);
    const std::string saver = WriteSaver(c.PictureWidth, c.PictureHeight);
    const std::string out = dir / "thumb.png";
    const ToolRun r = Thumbnail("'" + saver + "' '" + out + "' --size " + std::to_string(c.Size));
    ASSERT_EQ(r.ExitCode, 0) << what << "\n" << r.Err;
    EXPECT_EQ(r.Err, "") << what;
    const velmora::TBitmap32 png = velmora::LoadPictureFile(out);
    EXPECT_EQ(png.Width(), c.Width) << what;
    EXPECT_EQ(png.Height(), c.Height) << what;
    const velmora::TColor32 left = png.Pixel(png.Width() / 4, png.Height() / 2);
    const velmora::TColor32 right = png.Pixel(png.Width() * 3 / 4, png.Height() / 2);
    EXPECT_TRUE(Near(left, c.Stored ? Red : Blue)) << what << std::hex << " left " << left;
    EXPECT_TRUE(Near(right, c.Stored ? Red : Gold)) << what << std::hex << " right " << right;
    EXPECT_TRUE(fs::is_empty(tmp)) << what;
  }
}

// The demo saver (pictures, waves, objects, sounds and music): a thumbnail
// is the frame rendered at the scene's moment, so it is deterministic.
TEST_F(ThumbnailToolTest, TheDemoSaverGivesTheSameThumbnailEveryTime) {
  const std::string saver = dir / "demo/Lake.scr";
  const CommandResult made = testsupport::Run("bash '" VELMORA_SOURCE_DIR "/demo/make-demo.sh' '" +
                                 fs::path(ToolPath()).parent_path().string() + "' '" + (dir / "demo") + "' 2>&1");
  if (!fs::exists(saver)) GTEST_SKIP() << "the demo saver could not be made here: " << made.Output;
  ASSERT_EQ(Thumbnail("'" + saver + "' one.png").ExitCode, 0);
  const ToolRun again = Thumbnail("'" + saver + "' two.png --size 256");
  ASSERT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(ReadBytes(dir / "one.png"), ReadBytes(dir / "two.png"));
  const velmora::TBitmap32 png = velmora::LoadPictureFile(dir / "one.png");
  EXPECT_EQ(std::max(png.Width(), png.Height()), 256);
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A sanitized tool reserves terabytes of address space for its shadow memory
// at start: only its CPU is limited.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* AddressSpaceLimit = "--as=unlimited";
#else
constexpr const char* AddressSpaceLimit = "--as=2000000000";
#endif

// Every file of the fuzz corpus and its regressions, under a memory and CPU
// limit as a thumbnailer sandbox would set: a thumbnail or one line naming the
// file, never a crash or a hang.
TEST_F(ThumbnailToolTest, HostileFilesEndWithAThumbnailOrOneLineAndNoHang) {
  std::vector<fs::path> files;
  for (const char* folder : {"corpus", "regressions"})
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "fuzz" / folder))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 20u);
  int refused = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string out = dir / "thumb.png";
    fs::remove(out);
    TProcess p({"prlimit", AddressSpaceLimit, "--cpu=60", ToolPath(), "thumbnail", file.string(), out},
               {{"TMPDIR", tmp.string()}});
    const std::optional<int> code = p.WaitExit(120s);
    ASSERT_TRUE(code.has_value()) << "still running after two minutes";
    ASSERT_TRUE(*code == 0 || *code == 1) << "exit " << *code << "\n" << p.Err();
    if (*code == 0) {
      EXPECT_FALSE(velmora::LoadPictureFile(out).Empty());
    } else {
      ++refused;
      EXPECT_FALSE(fs::exists(out));
      const std::string err = p.Err();
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(err.rfind("velmora-tool thumbnail: ", 0), 0u) << err;
      EXPECT_NE(err.find(file.filename().string()), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::is_empty(tmp));
  }
  EXPECT_GT(refused, 0);
}

// SIGTERM once the saver is being unpacked (its private folder is there):
// the work stops, the folder goes, no picture is written, and the signal
// then ends the process.
TEST_F(ThumbnailToolTest, ASignalWhileItWorksLeavesNoPictureAndNoFiles) {
  const std::string saver = WriteSaver(3000, 2000);
  const std::string out = dir / "thumb.png";
  TProcess p({ToolPath(), "thumbnail", saver, out}, {{"TMPDIR", tmp.string()}});
  bool unpacking = false;
  while (!unpacking && p.Running()) {
    unpacking = !fs::is_empty(tmp);
    if (!unpacking) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(unpacking) << "ended before its folder was seen: " << p.Err();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(60s), -SIGTERM) << p.Err();
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(ThumbnailToolTest, AFileThatHoldsNoSaverIsNamedAndNothingIsWritten) {
  WriteBytes(dir / "Plain.scr", Bytes(5000, 'E'));
  const ToolRun r = Thumbnail("Plain.scr out.png");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err.rfind("velmora-tool thumbnail: ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find("Plain.scr"), std::string::npos) << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(ThumbnailToolTest, AFullDiskIsAnErrorAndLeavesNoPicture) {
  const std::string saver = WriteSaver(1600, 1000);
  TFullDisk disk(dir / "full", 64);
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  disk.Fill("filler");
  const std::string out = disk.Folder() + "/thumb.png";
  const ToolRun r = Thumbnail("'" + saver + "' '" + out + "' --size 512");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("thumb.png"), std::string::npos) << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
