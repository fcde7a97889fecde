// The demo saver, generated from the demo's committed files alone into a
// scratch folder and played as `make demo` plays it without a display: 60
// frames whose water moves from one frame to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The lake of the demo picture (1280 x 720): the rows below the far shore.
constexpr int LakeTop = 440, FrameWidth = 1280, FrameHeight = 720;

std::vector<uint8_t> LakePixels(const std::string& png, const std::string& scratch) {
  const std::string raw = scratch + "/lake.rgb";
  CommandResult r = testsupport::Run("/usr/bin/convert '" + png + "' -crop " + std::to_string(FrameWidth) + "x" +
                        std::to_string(FrameHeight - LakeTop) + "+0+" + std::to_string(LakeTop) +
                        " +repage -depth 8 'rgb:" + raw + "' 2>&1");
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  std::vector<uint8_t> bytes = ReadBytes(raw);
  fs::remove(raw);
  return bytes;
}

long DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]);
  return n;
}

TEST(DemoTest, GeneratedFromItsCommittedFilesItsWaterMovesFromFrameToFrame) {
  TempDir dir;
  const fs::path source = VELMORA_SOURCE_DIR;
  const std::string build = fs::path(ToolPath()).parent_path().string();

  // The demo folder as a clean clone holds it: only the files git tracks
  // (the whole folder when the sources are not a git checkout).
  fs::create_directories(dir.Path() / "clone/demo");
  CommandResult tracked = testsupport::Run("git -C '" + source.string() + "' ls-files demo 2>/dev/null");
  std::istringstream names(tracked.Output);
  int copied = 0;
  for (std::string name; std::getline(names, name);) {
    fs::copy_file(source / name, dir.Path() / "clone" / name);
    ++copied;
  }
  if (copied == 0) fs::copy(source / "demo", dir.Path() / "clone/demo", fs::copy_options::recursive);

  const std::string clone = (dir.Path() / "clone/demo").string();
  const std::string out = (dir.Path() / "out").string();
  CommandResult made = testsupport::Run("bash '" + clone + "/make-demo.sh' '" + build + "' '" + out + "' 2>&1");
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  for (const char* name : {"Lake.scr", "Lake.exe", "scene/Lake.zqp", "scene/gull.gif", "scene/boat.png",
                           "scene/gull.wav", "scene/lake-music.ogg"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(out) / name)) << name;

  CommandResult played =
      testsupport::Run("env -u DISPLAY -u WAYLAND_DISPLAY bash '" + clone + "/play-demo.sh' '" + build + "' '" + out + "' 2>&1");
  ASSERT_EQ(played.ExitCode, 0) << played.Output;
  EXPECT_EQ(played.Output.find("demo: no display"), 0u) << played.Output;
  EXPECT_NE(played.Output.find(out + "/frames"), std::string::npos) << played.Output;

  const std::string frames = out + "/frames";
  int count = 0;
  for (const auto& e : fs::directory_iterator(frames)) count += e.path().extension() == ".png";
  ASSERT_EQ(count, 60);
  // Snowflakes alone change a few hundred lake pixels; moving water far more.
  const long lakePixels = long(FrameWidth) * (FrameHeight - LakeTop);
  std::vector<uint8_t> previous = LakePixels(frames + "/frame-0001.png", dir.Path().string());
  ASSERT_EQ(long(previous.size()), lakePixels * 3);
  for (int frame : {2, 3, 30, 60}) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
    const std::vector<uint8_t> current = LakePixels(frames + name, dir.Path().string());
    EXPECT_GT(DifferentPixels(previous, current), lakePixels / 20) << name;
    previous = current;
  }
}

}  // namespace
