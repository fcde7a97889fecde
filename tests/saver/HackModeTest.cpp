// The player as a screen-saver hack under a real X server (Xvfb): it draws
// into the window it is given (the host's, a preview pane's child window, the
// root window) the frame velmora-tool renders for that size, follows the
// window's size, is silent in a preview pane, runs beside another hack of the
// same saver, and ends the orderly way on SIGTERM and when its window goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "SaverFiles.h"
#include "SaverSession.h"
#include "TestSupport.h"

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

using namespace saversession;
using namespace saverfiles;
namespace fs = std::filesystem;

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;

std::string Hex(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lX", window);
  return text;
}

// Windows of the test's own, as a host makes them: top-level ones without a
// window manager's frame (override-redirect) and children inside them.
class THostWindows {
public:
  // A server busy on a loaded machine may refuse a connection for a moment
  // (EAGAIN, ECONNRESET) right after it answered another: try again a while.
  explicit THostWindows(const std::string& display) {
    const auto end = Clock::now() + 5s;
    while (!(FDisplay = XOpenDisplay(display.c_str())) && Clock::now() < end) std::this_thread::sleep_for(50ms);
    if (!FDisplay) throw std::runtime_error("cannot open " + display);
  }
  ~THostWindows() { XCloseDisplay(FDisplay); }
  THostWindows(const THostWindows&) = delete;
  THostWindows& operator=(const THostWindows&) = delete;

  // A mapped window; parent 0 makes a top-level one. Grey, so that a frame
  // drawn into it shows.
  unsigned long Make(unsigned long parent, int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x808080;
    const Window window = XCreateWindow(
        FDisplay, parent ? parent : DefaultRootWindow(FDisplay), x, y, unsigned(width), unsigned(height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(FDisplay, window);
    XSync(FDisplay, False);
    return window;
  }
  void Resize(unsigned long window, int width, int height) {
    XResizeWindow(FDisplay, window, unsigned(width), unsigned(height));
    XSync(FDisplay, False);
  }
  void Unmap(unsigned long window) {
    XUnmapWindow(FDisplay, window);
    XSync(FDisplay, False);
  }
  void Destroy(unsigned long window) {
    XDestroyWindow(FDisplay, window);
    XSync(FDisplay, False);
  }

private:
  Display* FDisplay;
};

class HackModeTest : public ::testing::Test {
protected:
  std::string MakeSaver(const std::string& name, int width, int height, bool withSound = false) {
    TSaverSpec spec;
    spec.Background = Picture(dir.Path().string(), width, height);
    if (withSound) {
      spec.Sounds = {{Tone(dir.Path().string(), "loop.wav", 0.5, 440, 0.3)}};
      spec.MusicFile = OggTone(dir.Path().string(), "music.ogg", 1.0, 880);
      spec.Music = true;
    }
    return WriteSaver(dir / name, spec);
  }

  // The frame velmora-tool computes for a screen of the given size, with
  // the settings' defaults (stretched, not keeping the aspect).
  TRgb Expected(const std::string& saver, int width, int height) const {
    return dir.RenderedFrame(saver, "--size " + std::to_string(width) + "x" + std::to_string(height) + " --stretch");
  }

  // SIGTERM, then the exit code (in a few moments; the bound only keeps a
  // hanging hack from hanging the test on a loaded machine); the temporary
  // folder must then be empty again.
  void EndWithSigterm(TProcess& p) {
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(5s), 0) << Log();
    EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp")) << Listing();
  }

  std::string Log(const std::string& name = "hack.log") const {
    return testsupport::Run("cat '" + (dir / name) + "'").Output;
  }
  std::string Listing() const { return testsupport::Run("find '" + (dir / "tmp") + "'").Output; }
  // The private folders of running hacks.
  size_t PrivateFolders() const {
    return size_t(std::distance(fs::directory_iterator(dir.Path() / "tmp"), fs::directory_iterator()));
  }

  TPlayerFolder dir;
};

struct TTargetCase {
  const char* Name;
  bool Engine;             // the engine as shipped with the file, else the saver copy itself
  const char* Options;     // "root", "root+env" or "window-id"
};

// Each way of naming the window draws the rendered frame at that window's size.
TEST_F(HackModeTest, DrawsTheRenderedFrameIntoTheWindowItIsGiven) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 200, 150);
  const TTargetCase cases[] = {
      {"the host's window from XSCREENSAVER_WINDOW", false, "root+env"},
      {"the engine with the file, -root before it", true, "root+env"},
      {"the root window", false, "root"},
      {"a preview pane's child window", true, "window-id"},
  };
  for (const TTargetCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string option = c.Options;
    std::map<std::string, std::string> env = dir.Env(&x);
    std::vector<std::string> argv = c.Engine ? std::vector<std::string>{VELMORA_PLAYER} : std::vector<std::string>{saver};
    std::string target = "root";
    int width = ScreenWidth, height = ScreenHeight;
    unsigned long top = 0;
    if (option == "root+env") {
      top = host.Make(0, 0, 0, ScreenWidth, ScreenHeight);
      env["XSCREENSAVER_WINDOW"] = Hex(top);
      target = Hex(top);
      argv.push_back("-root");
    } else if (option == "window-id") {
      top = host.Make(0, 0, 0, ScreenWidth, ScreenHeight);
      width = 150;
      height = 100;
      const unsigned long pane = host.Make(top, 40, 30, width, height);
      target = Hex(pane);
      argv.push_back("--window-id");
      argv.push_back(target);
    } else {
      argv.push_back("--root");
    }
    if (c.Engine) argv.push_back(saver);

    TProcess p(argv, env, dir / "hack.log");
    EXPECT_EQ(dir.ShotDifferences(x, target, Expected(saver, width, height), "hack-" + option + ".png"), 0) << Log();
    EndWithSigterm(p);
    if (top) host.Destroy(top);
  }
}

// The host owns the input: keys, clicks and mouse jumps over the window end
// nothing. A new size of the window shows at once.
TEST_F(HackModeTest, IgnoresInputAndFollowsTheWindowsSize) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 200, 150);
  const unsigned long window = host.Make(0, 10, 10, 160, 120);
  TProcess p({saver, "--window-id", std::to_string(window)}, dir.Env(&x), dir / "hack.log");
  ASSERT_EQ(dir.ShotDifferences(x, Hex(window), Expected(saver, 160, 120), "hack-before-resize.png"), 0) << Log();
  for (const char* command : {"xdotool mousemove 50 50", "xdotool key a", "xdotool click 1", "xdotool mousemove 150 100",
                              "xdotool mousemove 20 110", "xdotool key Escape"}) {
    x.Run(command);
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(p.Running()) << Log();
  host.Resize(window, 240, 90);
  EXPECT_EQ(dir.ShotDifferences(x, Hex(window), Expected(saver, 240, 90), "hack-resized.png"), 0) << Log();
  EndWithSigterm(p);
}

// Sound and music as the settings say on the screen; none at all in a
// preview pane (the audio device is never opened).
TEST_F(HackModeTest, APreviewPaneIsSilent) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 200, 150, true);
  const unsigned long window = host.Make(0, 0, 0, ScreenWidth, ScreenHeight);
  for (bool pane : {false, true}) {
    SCOPED_TRACE(pane ? "preview pane" : "screen");
    fs::remove(dir / "out.raw");
    std::map<std::string, std::string> env = dir.Env(&x, TPlayerFolder::TAudio::Disk);
    env["XSCREENSAVER_WINDOW"] = Hex(window);
    TProcess p(pane ? std::vector<std::string>{saver, "--window-id", Hex(window)}
                    : std::vector<std::string>{saver, "--root"},
               env, dir / "hack.log");
    ASSERT_EQ(dir.ShotDifferences(x, Hex(window), Expected(saver, ScreenWidth, ScreenHeight), "hack-sound.png"), 0)
        << Log();
    std::this_thread::sleep_for(1500ms);
    EndWithSigterm(p);
    if (pane) {
      EXPECT_FALSE(fs::exists(dir / "out.raw"));
      continue;
    }
    const std::vector<uint8_t> samples = testsupport::ReadBytes(dir / "out.raw");
    int peak = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
      peak = std::max(peak, std::abs(int(int16_t(samples[i] | samples[i + 1] << 8))));
    EXPECT_GT(peak, 5000) << "the sounds were not heard";
  }
}

// However the saver file is played, its own settings apply: the file named
// after it, beside it (here: not stretched, which differs from the defaults),
// never one beside the engine that every saver would share.
TEST_F(HackModeTest, TheSettingsAreThoseOfTheSaverFilePlayed) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 200, 150);
  testsupport::WriteText(dir / "Lake.ini", "[Config]\r\nStretch=0\r\n");
  const std::string play = (fs::path(testsupport::ToolPath()).parent_path() / "velmora-play").string();
  const struct {
    const char* Name;
    std::vector<std::string> Argv;
  } cases[] = {
      {"the saver itself", {saver, "--root"}},
      {"the engine with the file", {VELMORA_PLAYER, saver, "--root"}},
      {"velmora-play", {play, "--root", saver}},
  };
  const TRgb expected = dir.RenderedFrame(saver, "--size " + std::to_string(ScreenWidth) + "x" +
                                                     std::to_string(ScreenHeight));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh host window each time, so that no earlier frame shows.
    const unsigned long window = host.Make(0, 0, 0, ScreenWidth, ScreenHeight);
    std::map<std::string, std::string> env = dir.Env(&x);
    env["XSCREENSAVER_WINDOW"] = Hex(window);
    TProcess p(c.Argv, env, dir / "hack.log");
    EXPECT_EQ(dir.ShotDifferences(x, Hex(window), expected, "hack-settings.png"), 0) << Log();
    EndWithSigterm(p);
    host.Destroy(window);
  }
}

TEST_F(HackModeTest, TwoHacksOfOneSaverKeepTheirOwnFiles) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 200, 150);
  const unsigned long left = host.Make(0, 0, 0, 160, 240), right = host.Make(0, 160, 0, 160, 240);
  TProcess a({saver, "--window-id", Hex(left)}, dir.Env(&x), dir / "a.log");
  TProcess b({saver, "--window-id", Hex(right)}, dir.Env(&x), dir / "b.log");
  const TRgb expected = Expected(saver, 160, 240);
  ASSERT_EQ(dir.ShotDifferences(x, Hex(left), expected, "hack-left.png"), 0) << Log("a.log");
  ASSERT_EQ(dir.ShotDifferences(x, Hex(right), expected, "hack-right.png"), 0) << Log("b.log");
  EXPECT_EQ(PrivateFolders(), 2u) << Listing();

  a.Signal(SIGTERM);
  EXPECT_EQ(a.WaitExit(5s), 0) << Log("a.log");
  EXPECT_EQ(PrivateFolders(), 1u) << Listing();
  // The other one still has its files, and still draws: a new size shows.
  host.Resize(right, 150, 200);
  EXPECT_EQ(dir.ShotDifferences(x, Hex(right), Expected(saver, 150, 200), "hack-right-resized.png"), 0)
      << Log("b.log");
  EndWithSigterm(b);
}

TEST_F(HackModeTest, AWindowThatGoesAwayEndsItTheOrderlyWay) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 200, 150);
  for (bool child : {false, true}) {
    SCOPED_TRACE(child ? "a preview pane's child window" : "the host's window");
    const unsigned long top = host.Make(0, 0, 0, ScreenWidth, ScreenHeight);
    const unsigned long window = child ? host.Make(top, 20, 20, 100, 80) : top;
    std::map<std::string, std::string> env = dir.Env(&x);
    env["XSCREENSAVER_WINDOW"] = Hex(window);
    TProcess p({saver, "-root"}, env, dir / "hack.log");
    ASSERT_EQ(dir.ShotDifferences(x, Hex(window), Expected(saver, child ? 100 : ScreenWidth, child ? 80 : ScreenHeight),
                              "hack-before-destroy.png"),
              0)
        << Log();
    // The host goes: its window with it (and a child with its parent).
    host.Destroy(top);
    EXPECT_EQ(p.WaitExit(5s), 0) << Log();
    EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp")) << Listing();
  }
}

// A host that stops its hack while the window is not shown yet: each close
// signal ends the wait for the window, and the hack, the orderly way.
TEST_F(HackModeTest, ACloseSignalEndsTheWaitForAHiddenWindow) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  THostWindows host(x.Display());
  const std::string saver = MakeSaver("Lake.scr", 64, 48);
  const unsigned long window = host.Make(0, 0, 0, 160, 120);
  host.Unmap(window);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    TProcess p({saver, "--window-id", Hex(window)}, dir.Env(&x), dir / "hack.log");
    // Unpacked: it waits for the window now.
    const auto end = Clock::now() + 20s;
    while (fs::is_empty(dir.Path() / "tmp") && Clock::now() < end) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(p.Running()) << Log();
    p.Signal(signal);
    EXPECT_EQ(p.WaitExit(5s), 0) << Log();
    EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp")) << Listing();
  }
}

TEST_F(HackModeTest, RefusesAWindowThatDoesNotExistOrABadId) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  const std::string saver = MakeSaver("Lake.scr", 64, 48);
  struct {
    std::vector<std::string> Argv;
    int Code;
    const char* Message;
  } cases[] = {
      {{saver, "--window-id", "0x7654321"}, 1, "the window 0x7654321 does not exist"},
      {{saver, "--window-id", "pane"}, 2, "--window-id needs a window id"},
      {{VELMORA_PLAYER, "--root"}, 1, "no saver file given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TProcess p(c.Argv, dir.Env(&x), dir / "hack.log");
    EXPECT_EQ(p.WaitExit(5s), c.Code);
    EXPECT_NE(Log().find(c.Message), std::string::npos) << Log();
    EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp")) << Listing();
  }
}

}  // namespace
