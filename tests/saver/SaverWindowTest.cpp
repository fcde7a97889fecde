// The saver window under a real X server (Xvfb), with and without a window
// manager: its pixels against velmora-tool render, the input rules, the
// windowed copy, and the clean-up of every way it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CursorLook.h"
#include "SaverFiles.h"
#include "SaverSession.h"
#include "TestSupport.h"

using namespace saversession;
using namespace saverfiles;
namespace fs = std::filesystem;

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;
const std::string Title = "Velmora Test Lake";

class SaverWindowTest : public ::testing::Test {
public:
  std::string MakeSaver(const std::string& name, int width, int height) {
    TSaverSpec spec;
    spec.Title = Title;
    spec.Background = Picture(dir.Path().string(), width, height);
    return WriteSaver(dir / name, spec);
  }

  void WriteSettings(const std::string& saverName, bool stretch, bool proportional) {
    const std::string ini = dir / (saverName.substr(0, saverName.find_last_of('.')) + ".ini");
    testsupport::WriteText(ini, std::string("[Config]\r\nStretch=") + (stretch ? "1" : "0") +
                                    "\r\nProportional=" + (proportional ? "1" : "0") + "\r\n");
  }

  // Where a saver that shows no window is (when gdb is there), to tell why.
  static std::string Stacks(TProcess& p) {
    if (!p.Running()) return {};
    return testsupport::Run("gdb -batch -p " + std::to_string(p.Pid()) +
                            " -ex 'thread apply all bt' 2>/dev/null | grep -E '^#|^Thread' | head -80")
        .Output;
  }

  std::string Log() const { return testsupport::Run("cat '" + (dir / "saver.log") + "'").Output; }

  // What the X server holds, to tell why a window was not found.
  static std::string Windows(const TXSession& x) {
    return testsupport::Run("DISPLAY=" + x.Display() + " xwininfo -root -tree 2>&1 | head -20").Output;
  }

  bool PrivateFolderExists(const std::string& saverName) const { return fs::exists(dir.Path() / "tmp" / saverName); }

  TPlayerFolder dir;
};

struct TFullScreenCase {
  const char* Name;
  int Width, Height;
  bool Stretch, Proportional;
  const char* RenderOptions;
};

const TFullScreenCase FullScreenCases[] = {
    {"smaller picture, not stretched: centred on black", 200, 150, false, false, "--size 320x240"},
    {"stretched to the screen", 200, 150, true, false, "--size 320x240 --stretch"},
    {"stretched keeping the aspect: centred", 200, 120, true, true, "--size 320x240 --stretch --proportional"},
    {"picture larger than the screen: its middle", 480, 300, false, false, "--size 320x240"},
};

void FullScreenShowsTheRenderedFrame(SaverWindowTest& t, bool windowManager) {
  TXSession x(ScreenWidth, ScreenHeight, windowManager, t.dir.Path().string());
  for (const TFullScreenCase& c : FullScreenCases) {
    SCOPED_TRACE(c.Name);
    const std::string saver = t.MakeSaver("Lake.scr", c.Width, c.Height);
    t.WriteSettings("Lake.scr", c.Stretch, c.Proportional);
    const TRgb expected = t.dir.RenderedFrame(saver, c.RenderOptions);
    ASSERT_EQ(expected.Width, ScreenWidth);

    TProcess p({saver, "/S"}, t.dir.Env(&x), t.dir / "saver.log");
    const std::string window = x.WaitWindow(Title);
    ASSERT_FALSE(window.empty()) << (p.Running() ? "no window; " : "ended; ") << t.Log() << t.Windows(x)
                                 << t.Stacks(p);
    EXPECT_EQ(t.dir.ShotDifferences(x, "root", expected, "fullscreen.png"), 0);
    x.Run("xdotool key a");
    EXPECT_EQ(p.WaitExit(5s), 0);
    EXPECT_FALSE(t.PrivateFolderExists("Lake.scr"));
  }
}

TEST_F(SaverWindowTest, FullScreenShowsTheRenderedFrameWithoutWindowManager) {
  FullScreenShowsTheRenderedFrame(*this, false);
}

TEST_F(SaverWindowTest, FullScreenShowsTheRenderedFrameUnderOpenbox) { FullScreenShowsTheRenderedFrame(*this, true); }

// Where the frame covers the screen unscaled, the engine composes it straight
// in the window surface (the saver's timing report names the way it showed
// the frames); the screen is the rendered frame either way.
TEST_F(SaverWindowTest, AFrameThatCoversTheScreenIsComposedInTheWindowSurface) {
  struct TCase {
    const char* Name;
    int Width, Height;
    bool Stretch;
    const char* RenderOptions;
    bool InSurface;
  };
  const TCase cases[] = {
      {"stretched to the screen", 200, 150, true, "--size 320x240 --stretch", true},
      {"a picture of the screen's size", ScreenWidth, ScreenHeight, false, "--size 320x240", true},
      {"smaller picture, not stretched: copied, centred on black", 200, 150, false, "--size 320x240", false},
  };
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string saver = MakeSaver("Lake.scr", c.Width, c.Height);
    WriteSettings("Lake.scr", c.Stretch, false);
    const TRgb expected = dir.RenderedFrame(saver, c.RenderOptions);
    std::map<std::string, std::string> env = dir.Env(&x);
    env["VELMORA_TIMING"] = "1";
    TProcess p({saver, "/S"}, env, dir / "saver.log");
    ASSERT_FALSE(x.WaitWindow(Title).empty()) << Log();
    EXPECT_EQ(dir.ShotDifferences(x, "root", expected, "surface.png"), 0);
    x.Run("xdotool key a");
    EXPECT_EQ(p.WaitExit(5s), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("renderer surface"), std::string::npos) << log;
    EXPECT_EQ(log.find("frames composed in it") != std::string::npos, c.InSurface) << log;
  }
}

// Each action is given to a fresh saver; "ends" says whether it must close it.
TEST_F(SaverWindowTest, InputRules) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  const std::string saver = MakeSaver("Lake.scr", 160, 120);
  struct TCase {
    const char* Name;
    std::vector<std::string> Commands;
    bool Ends;
  } cases[] = {
      {"a key", {"xdotool key space"}, true},
      {"a mouse click", {"xdotool click 1"}, true},
      // Four far moves are among the five ignored ones (the pointer entering
      // the window may be the fifth); then steps of 2 pixels drift slowly.
      {"the first moves and 2-pixel steps",
       {"xdotool mousemove 10 10", "xdotool mousemove 200 150", "xdotool mousemove 20 200",
        "xdotool mousemove 300 30", "xdotool mousemove 100 100", "xdotool mousemove 102 100",
        "xdotool mousemove 104 102", "xdotool mousemove 104 104", "xdotool mousemove 102 106"},
       false},
      {"a 3-pixel jump after them",
       {"xdotool mousemove 10 10", "xdotool mousemove 200 150", "xdotool mousemove 20 200",
        "xdotool mousemove 300 30", "xdotool mousemove 100 100", "xdotool mousemove 102 100",
        "xdotool mousemove 102 103"},
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProcess p({saver, "/S"}, dir.Env(&x), dir / "saver.log");
    if (x.WaitWindow(Title).empty())
      FAIL() << (p.Running() ? "no window; " : "ended; ") << Log() << Windows(x) << Stacks(p);
    std::this_thread::sleep_for(200ms);
    for (const std::string& command : c.Commands) {
      x.Run(command);
      std::this_thread::sleep_for(60ms);
    }
    if (c.Ends) {
      EXPECT_EQ(p.WaitExit(5s), 0);
    } else {
      std::this_thread::sleep_for(500ms);
      EXPECT_TRUE(p.Running());
      p.Signal(SIGTERM);
      EXPECT_EQ(p.WaitExit(5s), 0);
    }
    EXPECT_FALSE(PrivateFolderExists("Lake.scr"));
  }
}

TEST_F(SaverWindowTest, FullScreenKeyEndsItUnderOpenboxAndTheCursorIsHidden) {
  TXSession x(ScreenWidth, ScreenHeight, true, dir.Path().string());
  const std::string saver = MakeSaver("Lake.scr", 160, 120);
  TProcess p({saver, "/S"}, dir.Env(&x), dir / "saver.log");
  const std::string window = x.WaitWindow(Title);
  ASSERT_FALSE(window.empty());
  // The window covers the screen at (0, 0), whatever the window manager does.
  const std::string geometry = x.Run("xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Position: 0,0"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 320x240"), std::string::npos) << geometry;
  EXPECT_TRUE(CursorInvisibleWithin(x, 5s)) << "the cursor is hidden over the saver";
  x.Run("xdotool key Escape");
  EXPECT_EQ(p.WaitExit(5s), 0);
  EXPECT_FALSE(CursorInvisible(x)) << "the desktop's cursor is back";
  EXPECT_FALSE(PrivateFolderExists("Lake.scr"));
}

TEST_F(SaverWindowTest, WindowedCopyIgnoresInputAndStretchesToItsNewSize) {
  TXSession x(ScreenWidth, ScreenHeight, true, dir.Path().string());
  const std::string saver = MakeSaver("Lake.exe", 200, 150);
  TProcess p({saver}, dir.Env(&x), dir / "saver.log");
  const std::string window = x.WaitWindow(Title);
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(x.Run("xdotool getwindowname " + window), Title + "\n");
  const std::string geometry = x.Run("xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Geometry: 200x150"), std::string::npos) << geometry;
  // Placed centred, (320 - 200) / 2 and (240 - 150) / 2, where the window
  // manager puts its frame's corner; the client area lies inside that frame.
  int left = -1, right = -1, top = -1, bottom = -1, clientX = -1, clientY = -1;
  const std::string extents = x.Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
  std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top, &bottom);
  const std::string info = x.Run("xwininfo -id " + window);
  std::sscanf(info.substr(info.find("Absolute upper-left X:")).c_str(), "Absolute upper-left X: %d", &clientX);
  std::sscanf(info.substr(info.find("Absolute upper-left Y:")).c_str(), "Absolute upper-left Y: %d", &clientY);
  EXPECT_EQ(clientX - left, 60) << extents << info;
  EXPECT_EQ(clientY - top, 45) << extents << info;

  // The first frame: the picture at its own size.
  EXPECT_EQ(dir.ShotDifferences(x, window, dir.RenderedFrame(saver, "--window 200x150 --stretch"), "windowed.png"), 0);

  for (const char* command : {"xdotool key a", "xdotool click 1", "xdotool mousemove 5 5",
                              "xdotool mousemove 150 100", "xdotool mousemove 10 200"}) {
    x.Run(command);
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(p.Running());

  x.Run("xdotool windowsize " + window + " 300 170");
  EXPECT_EQ(dir.ShotDifferences(x, window, dir.RenderedFrame(saver, "--window 300x170 --stretch"), "resized.png"), 0);

  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(5s), 0);
  EXPECT_FALSE(PrivateFolderExists("Lake.exe"));
}

// A window's client area on the screen and the window manager's frame around it.
struct TPlacement {
  int X = 0, Y = 0, Width = 0, Height = 0;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;  // 0 without a window manager

  static TPlacement Of(const TXSession& x, const std::string& window) {
    TPlacement p;
    const std::string info = x.Run("xwininfo -id " + window);
    auto read = [&info](const char* label, int& into) {
      const size_t at = info.find(label);
      if (at != std::string::npos) into = std::atoi(info.c_str() + at + std::strlen(label));
    };
    read("Absolute upper-left X:", p.X);
    read("Absolute upper-left Y:", p.Y);
    read("Width:", p.Width);
    read("Height:", p.Height);
    std::sscanf(x.Run("xprop -id " + window + " _NET_FRAME_EXTENTS").c_str(),
                "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &p.Left, &p.Right, &p.Top, &p.Bottom);
    return p;
  }
  bool FrameInside(int screenWidth, int screenHeight) const {
    return X - Left >= 0 && Y - Top >= 0 && X + Width + Right <= screenWidth && Y + Height + Bottom <= screenHeight;
  }
  std::string Text() const {
    return std::to_string(Width) + "x" + std::to_string(Height) + " at " + std::to_string(X) + "," +
           std::to_string(Y) + ", frame " + std::to_string(Left) + "," + std::to_string(Right) + "," +
           std::to_string(Top) + "," + std::to_string(Bottom);
  }
};

// A windowed copy of a picture larger than the screen: the window and its
// frame lie on the screen, in the picture's proportions, and show the frame
// stretched into the window.
TEST_F(SaverWindowTest, WindowedCopyOfALargerPictureFitsTheScreen) {
  for (bool windowManager : {false, true}) {
    SCOPED_TRACE(windowManager ? "under openbox" : "without a window manager");
    TXSession x(ScreenWidth, ScreenHeight, windowManager, dir.Path().string());
    const std::string saver = MakeSaver("Lake.exe", 480, 300);
    TProcess p({saver}, dir.Env(&x), dir / "saver.log");
    const std::string window = x.WaitWindow(Title);
    ASSERT_FALSE(window.empty()) << Log() << Windows(x);
    // The window manager may add its frame a moment after the window shows.
    TPlacement placed = TPlacement::Of(x, window);
    const auto end = Clock::now() + 10s;
    while (!(placed.FrameInside(ScreenWidth, ScreenHeight) && (!windowManager || placed.Top > 0)) &&
           Clock::now() < end) {
      std::this_thread::sleep_for(50ms);
      placed = TPlacement::Of(x, window);
    }
    EXPECT_TRUE(placed.FrameInside(ScreenWidth, ScreenHeight)) << placed.Text();
    // 480 x 300: the width fills the screen but for the frame's borders.
    EXPECT_EQ(placed.Width, ScreenWidth - placed.Left - placed.Right) << placed.Text();
    EXPECT_EQ(placed.Height, placed.Width * 300 / 480) << placed.Text();
    const std::string size = std::to_string(placed.Width) + "x" + std::to_string(placed.Height);
    EXPECT_EQ(dir.ShotDifferences(x, window, dir.RenderedFrame(saver, "--window " + size + " --stretch"),
                                  "fitted.png"),
              0);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5s), 0);
    EXPECT_FALSE(PrivateFolderExists("Lake.exe"));
  }
}

// Whether SDL's error box is on the display. Its name is a UTF-8 property,
// which xdotool does not read; xwininfo does.
bool ErrorBoxShown(const TXSession& x) {
  return x.Run("xwininfo -root -tree").find("\"Velmora Screensaver\":") != std::string::npos;
}

bool WaitErrorBox(const TXSession& x, bool shown) {
  const auto end = Clock::now() + 20s;
  while (ErrorBoxShown(x) != shown) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The processes whose parent is pid (the box's own process among them).
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> children;
  const std::string out = testsupport::Run("pgrep -P " + std::to_string(pid)).Output;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    children.push_back(std::stoi(out.substr(at, end - at)));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return children;
}

// Gone, or dead and waiting for its new parent to collect it.
bool ProcessGone(pid_t pid) {
  const std::string stat = testsupport::Run("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null").Output;
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

bool ProcessGoneWithin(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!ProcessGone(pid)) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A set-up error is shown in a box only after everything is cleaned up and
// the instance guard given up: another saver starts meanwhile, and a close
// signal ends the process and its box at once.
TEST_F(SaverWindowTest, ASetUpErrorBoxEndsOnSignalsAndBlocksNoOtherSaver) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  const std::string saver = MakeSaver("Lake.scr", 160, 120);
  testsupport::WriteText(dir / "notes.txt", "a shopping list\n");
  std::vector<uint8_t> cut = testsupport::ReadBytes(saver);
  cut.resize(cut.size() / 2);
  testsupport::WriteBytes(dir / "Cut.scr", cut);
  fs::permissions(dir / "Cut.scr", fs::perms::owner_all);
  const std::string play = (fs::path(testsupport::ToolPath()).parent_path() / "velmora-play").string();
  const struct {
    const char* Name;
    std::vector<std::string> Command;
  } cases[] = {
      {"the engine given a missing file", {VELMORA_PLAYER, dir / "Nope.scr"}},
      {"velmora-play given a file that is no saver", {play, dir / "notes.txt"}},
      {"a truncated saver", {dir / "Cut.scr", "/S"}},
  };
  for (const auto& c : cases) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(c.Name) + ", signal " + std::to_string(signal));
      TProcess p(c.Command, dir.Env(&x), dir / "saver.log");
      ASSERT_TRUE(WaitErrorBox(x, true)) << Log() << Windows(x);
      const std::vector<pid_t> box = Children(p.Pid());
      EXPECT_FALSE(box.empty());
      EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
      EXPECT_TRUE(fs::is_empty(dir.Path() / "run")) << "the guard is given up before the box";
      if (signal == SIGTERM) {
        TProcess other({saver, "/S"}, dir.Env(&x), dir / "other.log");
        EXPECT_FALSE(x.WaitWindow(Title).empty()) << "another saver plays while the box shows";
        other.Signal(SIGTERM);
        EXPECT_EQ(other.WaitExit(5s), 0);
      }
      p.Signal(signal);
      const std::optional<int> code = p.WaitExit(5s);
      ASSERT_TRUE(code.has_value()) << "still running" << Stacks(p);
      EXPECT_GT(*code, 0) << "a set-up error";
      for (pid_t child : box) EXPECT_TRUE(ProcessGoneWithin(child, 5s)) << "the box's process " << child;
      EXPECT_TRUE(WaitErrorBox(x, false)) << Windows(x);
      EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
    }
  }
}

// Killed while its box shows, the player takes the box with it.
TEST_F(SaverWindowTest, ASetUpErrorBoxGoesWithAKilledPlayer) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  TProcess p({VELMORA_PLAYER, dir / "Nope.scr"}, dir.Env(&x), dir / "saver.log");
  ASSERT_TRUE(WaitErrorBox(x, true)) << Log() << Windows(x);
  const std::vector<pid_t> box = Children(p.Pid());
  ASSERT_FALSE(box.empty());
  p.Signal(SIGKILL);
  EXPECT_EQ(p.WaitExit(5s), -SIGKILL);
  for (pid_t child : box) EXPECT_TRUE(ProcessGoneWithin(child, 5s)) << "the box's process " << child;
  EXPECT_TRUE(WaitErrorBox(x, false)) << Windows(x);
}

}  // namespace

// A saver made as a person makes one: a scene description, make-project and
// pack with the real engine. The windowed copy shows the background with the
// object's picture on it, as velmora-tool renders the same saver.
TEST_F(SaverWindowTest, SaverMadeByMakeProjectAndPackPlaysInAWindow) {
  const std::string d = dir.Path().string();
  ASSERT_EQ(testsupport::Run("/usr/bin/convert -size 200x150 -seed 8 plasma:fractal '" + d + "/photo.png' && "
                             "/usr/bin/convert -size 40x40 xc:none -fill '#F0E020' -draw 'circle 20,20 20,3' "
                             "PNG32:'" + d + "/sun.png' 2>&1").ExitCode, 0);
  testsupport::WriteText(dir / "scene.ini",
                         "[Scene]\nTitle=" + Title + "\nBackground=photo.png\n"
                         "[Obj0]\nObjType=IMG\nFilename=sun.png\nPosLeft=60\nPosTop=50\nMotion=0\n");
  const std::string tool = testsupport::ToolPath();
  testsupport::CommandResult made = testsupport::Run(
      "cd '" + d + "' && '" + tool + "' make-project scene.ini --out Lake.zqp && '" + tool +
      "' pack Lake.zqp --out Lake.scr --exe --engine '" + VELMORA_PLAYER + "' 2>&1");
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  fs::remove(dir / "sun.png");  // only the packed copy can be shown
  const std::string saver = dir / "Lake.exe";

  TXSession x(ScreenWidth, ScreenHeight, true, d);
  TProcess p({saver}, dir.Env(&x), dir / "saver.log");
  const std::string window = x.WaitWindow(Title);
  ASSERT_FALSE(window.empty()) << Log();
  const TRgb expected = dir.RenderedFrame(saver, "--window 200x150 --stretch");
  ASSERT_EQ(expected.Width, 200);
  EXPECT_EQ(expected.Pixel(60, 50), 0xF0E020u);  // the sun's centre
  EXPECT_EQ(dir.ShotDifferences(x, window, expected, "packed.png"), 0);
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(5s), 0);
}
