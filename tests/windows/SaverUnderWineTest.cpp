// The Windows player, StandAloneScr.exe of the Windows build, as a person
// would use it: a saver packed on Linux with it, run under Wine on an X
// server of the test's own, looked at by screenshots and driven by xdotool.
// Each test boots a Wine prefix of its own in a temporary folder and stops
// its wineserver and X server however it ends. Skipped without the Windows
// build (make windows) or Wine.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FullDisk.h"
#include "TProcess.h"
#include "TWineSession.h"
#include "TXSession.h"
#include "TestSupport.h"
#include "saver/CursorLook.h"
#include "saver/SaverSession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using saversession::CursorInvisible;
using saversession::CursorInvisibleWithin;
using saversession::Differences;
using saversession::ReadRgb;
using saversession::TRgb;
using testsupport::TProcess;
using testsupport::TXSession;

constexpr int ScreenWidth = 800, ScreenHeight = 600;
constexpr const char* Title = "Still Lake";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class SaverUnderWineTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine = fs::path(VELMORA_WINDOWS_BUILD) / "StandAloneScr.exe";
    VELMORA_REQUIRE_WINE({engine});
    x = std::make_unique<TXSession>(ScreenWidth, ScreenHeight, false, dir.Path().string());
    env = x->Env();
    env["WINEPREFIX"] = dir / "prefix";
    env["WINEDEBUG"] = "-all";
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    booted = true;
    ASSERT_EQ(Wine("wineboot -i"), 0) << "the Wine prefix did not start";
    // Without a window manager a window that closes would stall for 2 s.
    ASSERT_EQ(Wine("wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f"), 0);
    const passwd* user = ::getpwuid(::getuid());
    temp = dir.Path() / "prefix" / "drive_c" / "users" / (user ? user->pw_name : "root") / "Temp";
    MakeSaver();
  }

  void TearDown() override {
    saver.reset();
    if (booted) {
      Wine("wineserver -k");
      Wine("wineserver -w");
    }
    x.reset();
  }

  // A command with the prefix's environment; its exit code.
  int Wine(const std::string& command) const {
    std::string line;
    for (const auto& [name, value] : env) line += name + "=" + Quoted(value) + " ";
    return testsupport::Run(line + command + " >/dev/null 2>&1").ExitCode;
  }

  // A still scene (a flat background and a soft-edged PNG: frames that do not
  // change, and no JPEG content that another decoder would round otherwise),
  // its background Width x Height, packed with the Windows engine as
  // NAME.scr and NAME.exe.
  void MakeSaver(const std::string& name = "Still", int width = 320, int height = 200) {
    const std::string scene = dir / ("scene-" + name);
    fs::create_directories(scene);
    ASSERT_EQ(testsupport::Run("cd " + Quoted(scene) + " && /usr/bin/convert -size " + std::to_string(width) + "x" +
                               std::to_string(height) +
                               " xc:'#3060A0' background.png"
                               " && /usr/bin/convert -size 60x40 radial-gradient:'#FFE040'-'#FFE04000' sun.png")
                  .ExitCode,
              0);
    testsupport::WriteText(scene + "/Still.ini",
                           "[Scene]\nTitle=Still Lake\nBackground=background.png\n\n"
                           "[Obj0]\nObjType=IMG\nFilename=sun.png\nPosLeft=40\nPosTop=60\n");
    const std::string tool = testsupport::ToolPath();
    ASSERT_EQ(testsupport::Run(Quoted(tool) + " make-project " + Quoted(scene + "/Still.ini") + " --out " +
                               Quoted(scene + "/Still.zqp") + " >/dev/null 2>&1")
                  .ExitCode,
              0);
    ASSERT_EQ(testsupport::Run(Quoted(tool) + " pack " + Quoted(scene + "/Still.zqp") + " --engine " +
                               Quoted(engine.string()) + " --out " + Quoted(dir / (name + ".scr")) +
                               " --exe >/dev/null 2>&1")
                  .ExitCode,
              0);
  }

  // velmora-tool's frame of a saver with these options.
  TRgb Rendered(const std::string& options, const std::string& saverFile = "Still.scr") const {
    const std::string out = dir / "render";
    fs::remove_all(out);
    const testsupport::CommandResult r = testsupport::Run(Quoted(testsupport::ToolPath()) + " render " +
                                                          Quoted(dir / saverFile) + " --frames 1 --out " +
                                                          Quoted(out) + " " + options + " 2>&1");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadRgb(out + "/frame-0001.png", dir.Path().string());
  }

  // The screen (or the part crop, WxH+X+Y) until it equals expected, or the
  // last difference when it never does within the bound (a loaded machine
  // starts Wine slowly; the scene is still, so any moment once shown will do).
  long ScreenUntilEqual(const TRgb& expected, const std::string& crop = "") {
    const auto end = std::chrono::steady_clock::now() + 90s;
    long differences = -1;
    do {
      const std::string shot = dir / "screen.png";
      x->Screenshot("root", shot, crop);
      differences = Differences(ReadRgb(shot, dir.Path().string()), expected);
      if (differences == 0) return 0;
      if (saver && !saver->Running()) return differences;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < end);
    return differences;
  }

  void Start(const std::string& file, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"wine", dir / file};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    saver = std::make_unique<TProcess>(argv, env, dir / "saver.log");
  }

  std::string Log() const { return "\nthe saver's output:\n" + testsupport::ReadText(dir / "saver.log"); }

  // What is in Wine's temporary folder.
  std::vector<std::string> TempEntries() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(temp, ignored)) names.push_back(entry.path().filename().string());
    return names;
  }

  void Move(int X, int Y) const {
    x->Run("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y));
    std::this_thread::sleep_for(60ms);
  }

  // Reads the geometry of the first visible window named Title.
  bool WindowGeometry(int& X, int& Y, int& Width, int& Height) const {
    const std::string id = x->WaitWindow(Title);
    if (id.empty()) return false;
    const std::string out = x->Run("xdotool getwindowgeometry --shell " + id);
    std::map<std::string, int> values;
    size_t at = 0;
    while (at < out.size()) {
      const size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      const size_t equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
      at = end == std::string::npos ? out.size() : end + 1;
    }
    X = values["X"], Y = values["Y"], Width = values["WIDTH"], Height = values["HEIGHT"];
    return Width > 0 && Height > 0;
  }

  testsupport::TempDir dir;
  std::unique_ptr<TXSession> x;
  std::map<std::string, std::string> env;
  bool booted = false;
  fs::path engine;
  fs::path temp;
  std::unique_ptr<TProcess> saver;
};

// Full screen shows velmora-tool's frame of the same scene pixel for pixel,
// as the settings beside the saver ask; the unpacked files are in the private
// folder while it plays and gone after a key ends it.
TEST_F(SaverUnderWineTest, FullScreenShowsTheRenderedFrameAsTheSettingsAsk) {
  struct TCase {
    const char* Name;
    const char* Settings;  // Still.ini beside the saver; none when empty
    const char* RenderOptions;
  } cases[] = {
      {"no settings file: stretched", "", "--stretch"},
      {"Stretch off: centred, black around", "[Config]\nStretch=0\n", ""},
      {"Stretch and Proportional: centred bars", "[Config]\nStretch=1\nProportional=1\n", "--stretch --proportional"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(dir / "Still.ini");
    if (*c.Settings) testsupport::WriteText(dir / "Still.ini", c.Settings);
    const TRgb expected = Rendered(std::string("--size 800x600 ") + c.RenderOptions);
    ASSERT_EQ(expected.Width, ScreenWidth);
    Start("Still.scr", {"/S"});
    EXPECT_EQ(ScreenUntilEqual(expected), 0) << Log();
    EXPECT_TRUE(fs::exists(temp / "Still.scr" / "ZQTemp.zqp"));
    EXPECT_TRUE(CursorInvisibleWithin(*x, 10s)) << "the cursor is hidden over the saver";
    x->Run("xdotool key space");
    EXPECT_EQ(saver->WaitExit(60s), 0) << Log();
    EXPECT_FALSE(CursorInvisible(*x)) << "the cursor is back";
    EXPECT_TRUE(TempEntries().empty()) << testing::PrintToString(TempEntries());
  }
}

// One player at a time: a second start ends at once while one plays; the
// first five moves are ignored and a slow drift of 2-pixel steps does not end
// the saver; a click, or a jump of 3 pixels, does, and so does the end of the
// session; each leaves nothing behind.
TEST_F(SaverUnderWineTest, SecondStartEndsAtOnceAndTheInputRulesHold) {
  const TRgb expected = Rendered("--size 800x600 --stretch");
  struct TCase {
    const char* Name;
    std::vector<std::vector<int>> Moves;  // after four far moves
    const char* Command;                  // then
    bool InThePrefix;                     // a Wine command, else one on the display
  } cases[] = {
      {"a drift, then a click", {{100, 100}, {102, 100}, {104, 102}, {104, 104}, {102, 106}}, "xdotool click 1", false},
      {"a 3-pixel jump", {{100, 100}, {102, 100}, {102, 103}}, "", false},
      // The end of the session (WM_QUERYENDSESSION, WM_ENDSESSION), after
      // which the system ends every program: the files go before that.
      {"the session ends", {}, "wineboot --end-session", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Start("Still.scr", {"/S"});
    ASSERT_EQ(ScreenUntilEqual(expected), 0) << Log();
    {
      TProcess second({"wine", dir / "Still.scr", "/S"}, env, dir / "second.log");
      EXPECT_EQ(second.WaitExit(60s), 0);
    }
    // Four far moves are among the five ignored ones (the pointer entering
    // the window may be the fifth, else the first of the moves that follow).
    for (const auto& at : std::vector<std::vector<int>>{{10, 10}, {500, 300}, {20, 400}, {700, 30}})
      Move(at[0], at[1]);
    for (const auto& at : c.Moves) Move(at[0], at[1]);
    if (*c.Command) {
      std::this_thread::sleep_for(500ms);
      EXPECT_TRUE(saver->Running()) << "a slow drift ended the saver" << Log();
      if (c.InThePrefix) Wine(c.Command);
      else x->Run(c.Command);
    }
    EXPECT_EQ(saver->WaitExit(60s), 0) << Log();
    EXPECT_TRUE(TempEntries().empty()) << testing::PrintToString(TempEntries());
  }
}

// The ".exe" copy: a captioned window centred on the screen whose client area
// is the picture's size and shows the picture; keys and clicks do not end it;
// dragging its corner stretches the frame as render --window does; its close
// button ends it, leaving nothing behind. A picture larger than the screen
// gets a window fitted to it.
TEST_F(SaverUnderWineTest, ProgramCopyPlaysInACentredWindowThatStretches) {
  Start("Still.exe", {});
  const int left = (ScreenWidth - 320) / 2, top = (ScreenHeight - 200) / 2;
  const std::string at = "+" + std::to_string(left) + "+" + std::to_string(top);
  EXPECT_EQ(ScreenUntilEqual(Rendered("--window 320x200 --stretch"), "320x200" + at), 0) << Log();
  int X = 0, Y = 0, width = 0, height = 0;
  ASSERT_TRUE(WindowGeometry(X, Y, width, height)) << "no window named " << Title << Log();
  // The frame around the client area: a title bar above it.
  EXPECT_LT(X, left);
  EXPECT_LT(Y + 10, top);
  EXPECT_GT(X + width, left + 320);
  EXPECT_GT(Y + height, top + 200);

  x->Run("xdotool mousemove 400 300 click 1 key space");
  EXPECT_FALSE(CursorInvisible(*x)) << "a window keeps its cursor";
  Move(100, 100);
  Move(300, 350);
  // Dragging the bottom-right corner 100 pixels right and 80 down.
  const int cornerX = X + width - 2, cornerY = Y + height - 2;
  x->Run("xdotool mousemove " + std::to_string(cornerX) + " " + std::to_string(cornerY) +
         " sleep 0.3 mousedown 1 sleep 0.3 mousemove " + std::to_string(cornerX + 50) + " " +
         std::to_string(cornerY + 40) + " sleep 0.3 mousemove " + std::to_string(cornerX + 100) + " " +
         std::to_string(cornerY + 80) + " sleep 0.3 mouseup 1");
  EXPECT_EQ(ScreenUntilEqual(Rendered("--window 420x280 --stretch"), "420x280" + at), 0) << Log();
  EXPECT_TRUE(saver->Running()) << "input ended the windowed copy" << Log();

  // The close button, at the right end of the title bar.
  x->Run("xdotool mousemove " + std::to_string(X + width + 100 - 15) + " " + std::to_string(Y + 12) + " click 1");
  EXPECT_EQ(saver->WaitExit(60s), 0) << Log();
  EXPECT_TRUE(TempEntries().empty()) << testing::PrintToString(TempEntries());

  // A picture wider than the screen: the largest client area of its
  // proportions whose window, frame and all, fits the screen (Wine without a
  // window manager has no taskbar: the work area is the screen), centred.
  const int frameLeft = left - X, frameTop = top - Y;
  const int frameRight = X + width - (left + 320), frameBottom = Y + height - (top + 200);
  const int roomWidth = ScreenWidth - frameLeft - frameRight, roomHeight = ScreenHeight - frameTop - frameBottom;
  const int fittedWidth = roomWidth, fittedHeight = 500 * roomWidth / 1000;
  ASSERT_LE(fittedHeight, roomHeight);
  MakeSaver("Big", 1000, 500);
  Start("Big.exe", {});
  const std::string size = std::to_string(fittedWidth) + "x" + std::to_string(fittedHeight);
  EXPECT_EQ(ScreenUntilEqual(Rendered("--window " + size + " --stretch", "Big.scr"),
                             size + "+" + std::to_string(frameLeft) + "+" +
                                 std::to_string(frameTop + (roomHeight - fittedHeight) / 2)),
            0)
      << Log();
  ASSERT_TRUE(WindowGeometry(X, Y, width, height)) << "no window named " << Title << Log();
  EXPECT_EQ(X, 0);
  EXPECT_EQ(width, ScreenWidth);
  EXPECT_GE(Y, 0);
  EXPECT_LE(Y + height, ScreenHeight);
  x->Run("xdotool mousemove " + std::to_string(X + width - 15) + " " + std::to_string(Y + 12) + " click 1");
  EXPECT_EQ(saver->WaitExit(60s), 0) << Log();
  EXPECT_TRUE(TempEntries().empty()) << testing::PrintToString(TempEntries());
}

// Set-up errors: one message box titled with the application's title, the
// problem in it and on stderr naming the file, nothing left in the temporary
// folder, and the instance guard given up while the box is up, so that
// another saver plays meanwhile (closed from outside: taskkill sends
// WM_CLOSE, an orderly end that leaves nothing either). The box's OK ends
// the failed start with a non-zero exit code.
TEST_F(SaverUnderWineTest, ASetUpErrorIsOneBoxThatLeavesNothingAndBlocksNoOtherSaver) {
  fs::copy_file(engine, dir / "StandAloneScr.exe");
  // The saver without the last 3000 bytes of its container.
  std::vector<uint8_t> bytes = testsupport::ReadBytes(dir / "Still.scr");
  bytes.resize(bytes.size() - 3000);
  testsupport::WriteBytes(dir / "Short.scr", bytes);
  struct TCase {
    const char* Name;
    std::vector<std::string> Argv;
    const char* Told;
    bool FullDisk;
  } cases[] = {
      {"the engine given a file that is not there", {dir / "StandAloneScr.exe", dir / "Missing.scr"}, "Missing.scr",
       false},
      {"a saver cut short", {dir / "Short.scr", "/S"}, "cut short", false},
      {"a full temporary folder", {dir / "Still.scr", "/S"}, "No space left", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<testsupport::TFullDisk> full;
    if (c.FullDisk) {
      full = std::make_unique<testsupport::TFullDisk>(temp.string(), 64);
      if (!full->SkipReason().empty()) {
        std::printf("skipped \"%s\": %s\n", c.Name, full->SkipReason().c_str());
        continue;
      }
      full->Fill("filler");
    }
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), c.Argv.begin(), c.Argv.end());
    TProcess failing(argv, env, dir / "failing.log");
    const std::string box = x->WaitWindow("Velmora Screensaver", 90s);
    ASSERT_FALSE(box.empty()) << "no message box; " << testsupport::ReadText(dir / "failing.log");
    const std::string told = testsupport::ReadText(dir / "failing.log");
    EXPECT_NE(told.find(c.Told), std::string::npos) << told;
    EXPECT_EQ(TempEntries(), std::vector<std::string>(c.FullDisk ? 1 : 0, "filler"));

    if (!c.FullDisk) {
      Start("Still.scr", {"/S"});
      EXPECT_EQ(ScreenUntilEqual(Rendered("--size 800x600 --stretch")), 0) << Log();
      EXPECT_EQ(Wine("wine taskkill /im Still.scr"), 0);
      EXPECT_EQ(saver->WaitExit(60s), 0) << Log();
      EXPECT_TRUE(TempEntries().empty()) << testing::PrintToString(TempEntries());
    }

    EXPECT_TRUE(failing.Running());
    // No window manager: the box is given the keyboard focus directly.
    x->Run("xdotool windowfocus " + box + " key Return");
    EXPECT_EQ(failing.WaitExit(60s), 1) << testsupport::ReadText(dir / "failing.log");
  }
}

}  // namespace
