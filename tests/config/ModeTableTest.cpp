// The command line of the real player, as one table: a screen-saver copy
// (.scr) and a program copy (.exe) of the built executable with a container
// appended, started with each kind of argument under the test's X server.
// Which window opens (by its title), or none, and the exit code.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "FullDisk.h"
#include "ProjectBuilder.h"
#include "TProcess.h"
#include "TestSupport.h"
#include "config/TestX.h"

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr char SaverTitle[] = "Mode Lake";
constexpr char DialogTitle[] = "Configuration";

// What a case expects to see. opSaver and opDialog are awaited by window title and then closed
// with a signal; opNone and opPreview get no signal and must end by themselves.
enum class TOpens { opNone, opSaver, opDialog, opPreview };

struct TModeCase {
  const char* Copy;  // "Lake.scr" or "Lake.exe"
  std::vector<std::string> Arguments;
  TOpens Opens;
  int ExitCode;
  int CloseSignal = SIGTERM;  // how an opened window is closed
  // The default matches whatever was written, since an empty text is found in every string.
  const char* Output = "";    // text expected on stdout or stderr
};

// A copy of the player with a container: a red background titled SaverTitle.
void WriteCopy(const std::string& folder, const std::string& name) {
  const std::string jpeg = folder + "/red.jpg";
  // The second copy written into the same folder reuses the picture of the first.
  if (!fs::exists(jpeg)) {
    CommandResult r = testsupport::Run("/usr/bin/convert -size 80x60 xc:'#E01010' -quality 95 '" + jpeg + "' 2>&1");
    if (r.ExitCode != 0) throw std::runtime_error(r.Output);
  }
  ProjectFileBytes project;
  project.Title = SaverTitle;
  project.Background = ReadBytes(jpeg);
  project.MaskCode = {80, 60, 80 * 60 * 10};
  std::vector<uint8_t> file = ReadBytes(VELMORA_PLAYER);
  // Two resources, as ResCount says: the header text, then the project. The container goes behind
  // the last byte of the player.
  std::vector<uint8_t> container = MakeContainer(
      {TextBytes("[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\nMusic=0\r\nSound=0\r\n"),
       project.Bytes()});
  file.insert(file.end(), container.begin(), container.end());
  WriteBytes(folder + "/" + name, file);
  // The file was written without the right to execute; this sets 0700 so that Start() can run it.
  fs::permissions(folder + "/" + name, fs::perms::owner_all);
}

// Gives each test a new folder with both copies, an X connection of its own and a white host
// window that stands for the preview pane. The pixel in its middle tells whether a player drew
// into it.
class ModeTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(runtime);
    // XDG_RUNTIME_DIR has to belong to its owner alone, whatever the umask left.
    fs::permissions(runtime, fs::perms::owner_all);
    WriteCopy(dir.Path().string(), "Lake.scr");
    WriteCopy(dir.Path().string(), "Lake.exe");
    display = XOpenDisplay(nullptr);
    // A failure here leaves SetUp() early, but TearDown() still runs, hence its null check.
    ASSERT_NE(display, nullptr);
    XSetWindowAttributes a{};
    // Keeps the window manager from decorating or moving the host.
    a.override_redirect = True;
    a.background_pixel = WhitePixel(display, DefaultScreen(display));
    host = XCreateWindow(display, DefaultRootWindow(display), 900, 500, 120, 90, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapWindow(display, host);
    // The server must have created the window before another client is given its id.
    XSync(display, False);
  }
  void TearDown() override {
    // The host window goes with the connection that made it.
    if (display) XCloseDisplay(display);
  }

  std::map<std::string, std::string> Environment() const {
    // Runtime and temporary folder are the same one, so listing it once shows what a player left
    // behind. The dummy driver spares the tests a sound device.
    return {{"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", runtime}, {"SDL_AUDIODRIVER", "dummy"},
            {"SDL_FRAMEBUFFER_ACCELERATION", "0"}, {"NO_AT_BRIDGE", "1"}, {"GSETTINGS_BACKEND", "memory"}};
  }
  std::unique_ptr<testsupport::TProcess> Start(const std::string& copy, const std::vector<std::string>& args,
                                                const std::string& log) {
    // A full path, so PATH plays no part. The log is emptied at each start and takes both output
    // streams.
    std::vector<std::string> argv = {dir / copy};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<testsupport::TProcess>(argv, Environment(), dir / log);
  }
  // The id of a visible window with exactly this title, waiting for it.
  static std::string WaitWindow(const std::string& title, std::chrono::milliseconds timeout) {
    return TestX().WaitWindow(title, timeout);
  }
  unsigned long HostPixel() {
    // (60, 45) is the middle of the 120x90 host; the mask keeps the 24 bits of colour.
    XImage* image = XGetImage(display, host, 60, 45, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }
  void PaintHostWhite() {
    // Fills the host with its white background, wiping what an earlier player drew.
    XClearWindow(display, host);
    XSync(display, False);
  }
  std::string HostId() const { return std::to_string(host); }
  // The same id as HostId() in hexadecimal, the other notation /p is expected to take.
  std::string HostHex() const {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lX", host);
    return text;
  }

  TempDir dir;
  std::string runtime = dir / "run";
  Display* display = nullptr;
  Window host = 0;
};

TEST_F(ModeTableTest, EachArgumentOpensItsWindowOrNone) {
  // In these rows the letter counts in either case and with "/", "-" or nothing before it, while
  // "sx" is no mode. Without arguments the .scr opens the dialog and the .exe the saver, which it
  // also does for /c and /x. A window argument that cannot be an id ends with 2: 4194303999 fits
  // 32 bits but lies above 536870911, the highest X id. 12345 is well formed but names no window,
  // which ends with 1.
  const std::vector<TModeCase> cases = {
      {"Lake.scr", {"/s"}, TOpens::opSaver, 0},
      {"Lake.scr", {"S"}, TOpens::opSaver, 0, SIGINT},
      {"Lake.scr", {"s"}, TOpens::opSaver, 0},
      {"Lake.scr", {"-S"}, TOpens::opSaver, 0, SIGHUP},
      {"Lake.scr", {}, TOpens::opDialog, 0},
      {"Lake.scr", {"/c:1234"}, TOpens::opDialog, 0, SIGINT},
      {"Lake.scr", {"-C"}, TOpens::opDialog, 0, SIGHUP},
      {"Lake.scr", {"c"}, TOpens::opDialog, 0},
      {"Lake.scr", {"sx"}, TOpens::opNone, 0},
      {"Lake.scr", {"/x"}, TOpens::opNone, 0},
      {"Lake.scr", {"/a", "123"}, TOpens::opNone, 0},
      {"Lake.scr", {"A"}, TOpens::opNone, 0},
      {"Lake.scr", {"/p", HostId()}, TOpens::opPreview, 0},
      {"Lake.scr", {"p", HostHex()}, TOpens::opPreview, 0},
      {"Lake.scr", {"/p"}, TOpens::opNone, 2, SIGTERM, "needs a window"},
      {"Lake.scr", {"/p", "abc"}, TOpens::opNone, 2, SIGTERM, "needs a window"},
      {"Lake.scr", {"/p", "4194303999"}, TOpens::opNone, 2, SIGTERM, "needs a window"},
      {"Lake.scr", {"/p", "12345"}, TOpens::opNone, 1, SIGTERM, "does not exist"},
      {"Lake.scr", {"--help"}, TOpens::opNone, 0, SIGTERM, "/P WINDOW"},
      {"Lake.exe", {}, TOpens::opSaver, 0},
      {"Lake.exe", {"/s"}, TOpens::opSaver, 0},
      {"Lake.exe", {"/c"}, TOpens::opSaver, 0},
      {"Lake.exe", {"/x"}, TOpens::opSaver, 0},
      {"Lake.exe", {"-p", HostId()}, TOpens::opPreview, 0},
      {"Lake.exe", {"/a"}, TOpens::opNone, 0},
  };
  for (const TModeCase& c : cases) {
    std::string line = c.Copy;
    for (const std::string& a : c.Arguments) line += " " + a;
    SCOPED_TRACE(line);
    PaintHostWhite();
    auto player = Start(c.Copy, c.Arguments, "player.log");
    switch (c.Opens) {
      case TOpens::opSaver:
      case TOpens::opDialog: {
        const char* title = c.Opens == TOpens::opSaver ? SaverTitle : DialogTitle;
        EXPECT_NE(WaitWindow(title, 10s), "") << "no window " << title;
        // No time to wait: a single look, made while the expected window is up, that the other one
        // is not.
        EXPECT_EQ(WaitWindow(c.Opens == TOpens::opSaver ? DialogTitle : SaverTitle, 0ms), "");
        // The exit code 0 expected after this means that the player catches the signal and ends in
        // order; killed by SIGTERM it would give -15.
        player->Signal(c.CloseSignal);
        break;
      }
      case TOpens::opNone:
      case TOpens::opPreview:
        break;
    }
    // A player that hangs yields nullopt, which equals no exit code, so the case fails and the
    // destructor kills it.
    const std::optional<int> code = player->WaitExit(10s);
    EXPECT_EQ(code, c.ExitCode);
    if (c.Opens == TOpens::opPreview) {
      // JPEG shifts colours slightly, so the upper four bits of each channel are compared:
      // 0xE21214 would pass as 0xE01010.
      EXPECT_EQ(HostPixel() & 0xF0F0F0, 0xE01010u & 0xF0F0F0) << std::hex << HostPixel();
    } else {
      EXPECT_EQ(HostPixel(), 0xFFFFFFu) << "nothing drawn into the host";
    }
    const std::string output = [&] {
      std::vector<uint8_t> bytes = ReadBytes(dir / "player.log");
      return std::string(bytes.begin(), bytes.end());
    }();
    EXPECT_NE(output.find(c.Output), std::string::npos) << output;
    // A refused start explains itself in exactly one line.
    if (c.ExitCode != 0) {
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    EXPECT_FALSE(fs::exists(dir / "Lake.ini")) << "closing by a signal writes nothing";
    // Nothing but, at most, the lock file of a guard (kept when a process is killed) stays in the runtime folder.
    for (const auto& entry : fs::directory_iterator(runtime))
      EXPECT_EQ(entry.path().filename(), "ZQStndAlneScreenSaverSemaphore") << entry.path();
  }
}

TEST_F(ModeTableTest, TheDialogOfACopyWritesTheSettingsBesideIt) {
  // Driven through the accessibility bus, so without NO_AT_BRIDGE.
  std::map<std::string, std::string> env = Environment();
  env.erase("NO_AT_BRIDGE");
  auto player = std::make_unique<testsupport::TProcess>(std::vector<std::string>{dir / "Lake.scr"}, env,
                                                         dir / "player.log");
  // Sound is ticked by default, so pressing it once gives the Sound=0 below; the other keys show
  // their defaults.
  CommandResult pressed = testsupport::Run(std::string("/usr/bin/python3 ") + VELMORA_CONFIG_TESTS +
                                           "/atspi-press.py 'check box' Sound 'push button' OK 2>&1");
  EXPECT_EQ(pressed.ExitCode, 0) << pressed.Output;
  // The settings are read after the exit, when they are surely written.
  EXPECT_EQ(player->WaitExit(10s), 0);
  std::vector<uint8_t> ini = ReadBytes(dir / "Lake.ini");
  EXPECT_EQ(std::string(ini.begin(), ini.end()),
            "[Config]\nSpeed=100\nStretch=1\nProportional=0\nSound=0\nMusic=1\nClockPos=1\nShowClock=0\n");
  for (const auto& entry : fs::directory_iterator(runtime))
    EXPECT_EQ(entry.path().filename(), "ZQStndAlneScreenSaverSemaphore") << entry.path();
}

// The dialog of an installed saver, opened by `velmora-tool configure` (which
// runs velmora-play --configure on the copy, and that the engine): OK writes
// the settings beside the installed copy, where its hack reads them.
TEST_F(ModeTableTest, ConfigureOpensTheDialogOfTheInstalledCopy) {
  // Both lie in the test's folder, so the install does not touch the home of whoever runs the
  // tests.
  const std::string home = dir / "home", data = dir / "data";
  fs::create_directories(home);
  const CommandResult installed = testsupport::Run("HOME='" + home + "' XDG_DATA_HOME='" + data + "' '" +
                                                   ToolPath() + "' install '" + (dir / "Lake.scr") + "' 2>&1");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  std::map<std::string, std::string> env = Environment();
  env.erase("NO_AT_BRIDGE");
  // The same two folders as for the install, or the tool would not find the copy by its bare name.
  env["HOME"] = home;
  env["XDG_DATA_HOME"] = data;
  testsupport::TProcess tool({ToolPath(), "configure", "Lake.scr"}, env, dir / "configure.log");
  const CommandResult pressed = testsupport::Run(std::string("/usr/bin/python3 ") + VELMORA_CONFIG_TESTS +
                                                 "/atspi-press.py 'check box' 'Show Clock' 'push button' OK 2>&1");
  EXPECT_EQ(pressed.ExitCode, 0) << pressed.Output;
  EXPECT_EQ(tool.WaitExit(10s), 0) << testsupport::ReadText(dir / "configure.log");
  EXPECT_EQ(testsupport::ReadText(data + "/velmora/savers/Lake.ini"),
            "[Config]\nSpeed=100\nStretch=1\nProportional=0\nSound=1\nMusic=1\nClockPos=1\nShowClock=1\n");
  // The file the copy was installed from gets no settings.
  EXPECT_FALSE(fs::exists(dir / "Lake.ini"));
}

// A desktop that gives up on its preview pane stops the preview with SIGTERM,
// also while it still waits for the window to be mapped.
TEST_F(ModeTableTest, APreviewWaitingForItsWindowEndsOnSigterm) {
  // Created but not mapped, so the id is valid while there is nothing to draw on yet. XSync makes
  // sure that the server knows it before the player asks.
  const Window unmapped = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 40, 0, 0, 0);
  XSync(display, False);
  auto preview = Start("Lake.scr", {"/p", std::to_string(unmapped)}, "player.log");
  // Time for the player to get as far as waiting; one that gave up by itself would fail the check
  // below.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(preview->Running()) << "it waits for the window";
  preview->Signal(SIGTERM);
  // Here the signal itself ends the process (-15), unlike the opened windows of the table, which
  // end with 0.
  EXPECT_EQ(preview->WaitExit(10s), -SIGTERM);
  for (const auto& entry : fs::directory_iterator(runtime))
    EXPECT_EQ(entry.path().filename(), "ZQStndAlneScreenSaverSemaphore") << entry.path();
  XDestroyWindow(display, unmapped);
}

// The temporary folder on a file system that is full (as root): the dialog
// shows the reason in its box and on stderr and ends with status 1 when
// closed; the preview ends at once with status 1 and draws nothing. Each
// names the file it could not write and the system's reason, and leaves
// nothing in the temporary folder.
TEST_F(ModeTableTest, AFullTemporaryFolderIsToldAndEndsWithStatusOne) {
  const std::string tmp = dir / "tmp";
  TFullDisk disk(tmp, 300);
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  disk.Fill("filler");
  std::map<std::string, std::string> env = Environment();
  env["TMPDIR"] = tmp;
  // The part after the program's path, which is put in front where it is compared.
  const std::string told = ": cannot write \"" + tmp + "/Lake.scr/ZQHeader.dat\": No space left on device\n";
  // Reads the log anew at each call, as the dialog and the preview write it one after the other.
  const auto log = [&] {
    std::vector<uint8_t> bytes = ReadBytes(dir / "player.log");
    return std::string(bytes.begin(), bytes.end());
  };

  auto dialog = std::make_unique<testsupport::TProcess>(std::vector<std::string>{dir / "Lake.scr", "/c"}, env,
                                                         dir / "player.log");
  EXPECT_NE(WaitWindow("Error", 10s), "") << "no error box";
  // Read once the box is up, so the message has to be out by then, not just at the end.
  EXPECT_NE(log().find((dir / "Lake.scr") + told), std::string::npos) << log();
  dialog->Signal(SIGTERM);
  // Closing by SIGTERM gives 0 for a dialog that opened normally; here the failure has to survive
  // it.
  EXPECT_EQ(dialog->WaitExit(10s), 1) << log();
  // Nothing but the filler is left, so the unpacking folder is gone too.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(tmp), {}), std::vector<fs::path>{tmp + "/filler"});

  PaintHostWhite();
  auto preview = std::make_unique<testsupport::TProcess>(
      std::vector<std::string>{dir / "Lake.scr", "/p", HostId()}, env, dir / "player.log");
  EXPECT_EQ(preview->WaitExit(10s), 1) << log();
  // The whole log is compared: one line, and a different file than the dialog names.
  EXPECT_EQ(log(), (dir / "Lake.scr") + ": cannot write \"" + tmp + "/Lake.scr/~ZQTemp.ZQP\": No space left on device\n");
  EXPECT_EQ(HostPixel(), 0xFFFFFFu) << "nothing drawn into the host";
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(tmp), {}), std::vector<fs::path>{tmp + "/filler"});
}

TEST_F(ModeTableTest, ARunningPlayerKeepsEveryModeButPasswordChangeFromStarting) {
  auto running = Start("Lake.scr", {}, "first.log");
  // The others may start only when the first player is surely up, or one of them could get ahead
  // of it.
  ASSERT_NE(WaitWindow(DialogTitle, 10s), "");
  // Alone, "/p abc" and "/p" end with 2 and a message. Here they must end with 0 and in silence,
  // so the running player takes precedence over a bad window argument. "/a" ends with 0 in either
  // situation.
  const std::vector<std::vector<std::string>> others = {
      {"/s"}, {"/c"}, {}, {"/p", HostId()}, {"/p", "abc"}, {"/p"}, {"/a", "1"}};
  for (const auto& args : others) {
    SCOPED_TRACE(args.empty() ? std::string("no argument") : args[0] + (args.size() > 1 ? " " + args[1] : ""));
    PaintHostWhite();
    auto second = Start("Lake.scr", args, "second.log");
    EXPECT_EQ(second->WaitExit(10s), 0);
    EXPECT_EQ(HostPixel(), 0xFFFFFFu);
    std::vector<uint8_t> log = ReadBytes(dir / "second.log");
    EXPECT_TRUE(log.empty()) << std::string(log.begin(), log.end());
  }
  // The refused starts must not have disturbed the first player.
  EXPECT_TRUE(running->Running());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->WaitExit(10s), 0);
}

}  // namespace
