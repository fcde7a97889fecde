// A saver installed with velmora-tool and run by the real XScreenSaver under
// Xvfb: the daemon reads the programs list back and starts our entry, the
// hack draws the frame velmora-tool renders for the screen with the settings
// installed beside the copy (and changed there, as the dialog's OK does), and
// after -deactivate it is gone within a second with nothing left in its
// temporary folder. The daemon refuses to start hacks as root: a test run as
// root runs it (and velmora-tool) as the ordinary user velmora-test, made
// when missing, from copies of the programs in a folder that user can reach
// (the build may lie inside a folder only its owner can enter).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <ctime>

#include <pwd.h>
#include <unistd.h>

#include "SaverFiles.h"
#include "SaverSession.h"
#include "TProgramsList.h"
#include "TestSupport.h"
#include "startup/TSettings.h"

using namespace saversession;
using namespace saverfiles;
using testsupport::ReadText;
using velmora::tools::TProgramsList;
namespace fs = std::filesystem;

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;
constexpr char TestUser[] = "velmora-test";
const std::string Title = "Velmora Test Lake";

// The user the daemon runs as: velmora-test when we are root, else ourselves.
struct TUser {
  bool Switch = false;
  uid_t Uid = 0;
  gid_t Gid = 0;

  static std::optional<TUser> ForTheDaemon(std::string& problem) {
    TUser user;
    if (::geteuid() != 0) {
      user.Uid = ::getuid();
      user.Gid = ::getgid();
      return user;
    }
    if (!::getpwnam(TestUser))
      testsupport::Run(std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + TestUser +
                       " 2>&1");
    const passwd* pw = ::getpwnam(TestUser);
    if (!pw) {
      problem = std::string("cannot make the user ") + TestUser;
      return std::nullopt;
    }
    user.Switch = true;
    user.Uid = pw->pw_uid;
    user.Gid = pw->pw_gid;
    return user;
  }

  // The words that run a program as this user.
  std::vector<std::string> Prefix() const {
    if (!Switch) return {};
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(Uid), "--regid=" + std::to_string(Gid),
            "--clear-groups"};
  }
  void Own(const fs::path& path) const {
    if (Switch && ::chown(path.c_str(), Uid, Gid) != 0) throw std::runtime_error("cannot chown " + path.string());
  }
};

// The kinds of ~/.xscreensaver people have; "" for none.
struct TPrefsCase {
  const char* Name;
  std::string Text;
};

std::vector<TPrefsCase> PrefsCases(const std::string& play, const std::string& copy) {
  return {
      {"no file yet", ""},
      {"the settings program's own file", ReadText(testsupport::Fixture("xscreensaver/written-by-settings"))},
      {"our entry already there, under an old title",
       "lock:\tFalse\nfade:\tFalse\nprograms:\t\\\n  maze --root\t\\n\\\n  \"Velmora: Old title\"  " + play +
           " --root " + copy + "\t\\n\\\n  qix --root\t\\n\n"},
      {"odd spacing and comments",
       "# mine\r\n! programs: not the list\nlock:  False\n  programs  :   \\\n     maze -root   \\n\\\n"
       "  GL:   \"Cool one\"   foo --root \\n   bar  -root \\n\\\n\\n\\\n-   \"Off\"  baz --root  \\n\n\n# end\n"},
  };
}

class XScreenSaverTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string problem;
    const std::optional<TUser> user = TUser::ForTheDaemon(problem);
    if (!user) GTEST_SKIP() << problem;
    FUser = *user;
    // The user reaches its home folder through ours.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::replace);
    fs::create_directories(Home() / "tmp");
    FUser.Own(Home());
    FUser.Own(Home() / "tmp");
    FSaver = WriteSaver((Home() / "Lake.scr").string(), Spec());
    FUser.Own(FSaver);
    // The programs the user runs, as an installed tree holds them side by side.
    const fs::path build = fs::path(testsupport::ToolPath()).parent_path();
    fs::create_directories(Bin());
    for (const char* program : {"velmora-tool", "velmora-play", "StandAloneScr.exe"})
      fs::copy_file(build / program, Bin() / program);
    fs::permissions(Bin(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
  }

  TSaverSpec Spec() {
    TSaverSpec spec;
    spec.Title = Title;
    spec.Background = Picture(dir.Path().string(), 200, 150);
    return spec;
  }

  fs::path Home() const { return dir.Path() / "home"; }
  fs::path Bin() const { return dir.Path() / "bin"; }
  fs::path Prefs() const { return Home() / ".xscreensaver"; }
  fs::path Temp() const { return Home() / "tmp"; }
  std::string Play() const { return (Bin() / "velmora-play").string(); }
  std::string Copy() const { return (Home() / ".local/share/velmora/savers/Lake.scr").string(); }
  std::string CopySettings() const { return (Home() / ".local/share/velmora/savers/Lake.ini").string(); }

  std::map<std::string, std::string> Env(const TXSession& x) const {
    auto env = x.Env();
    env["HOME"] = Home().string();
    env["TMPDIR"] = Temp().string();
    env["SDL_AUDIODRIVER"] = "dummy";
    env["XDG_RUNTIME_DIR"] = Temp().string();
    return env;
  }

  // velmora-tool as the daemon's user; its exit code and output.
  testsupport::CommandResult Tool(const std::string& arguments) const {
    std::string prefix;
    for (const std::string& w : FUser.Prefix()) prefix += w + " ";
    return testsupport::Run(prefix + "env -u XDG_DATA_HOME HOME='" + Home().string() + "' " +
                            (Bin() / "velmora-tool").string() + " " + arguments + " 2>&1");
  }

  // The daemon as the user, once it answers.
  std::unique_ptr<TProcess> StartDaemon(const TXSession& x) {
    std::vector<std::string> argv = FUser.Prefix();
    argv.insert(argv.end(), {"/usr/bin/xscreensaver", "-no-splash", "-verbose"});
    auto daemon = std::make_unique<TProcess>(argv, Env(x), dir / "xscreensaver.log");
    // It answers once it is ready (in well under a second on an idle machine).
    const auto ready = Clock::now() + 30s;
    bool answered = false;
    while (!(answered = !x.Run("xscreensaver-command -time").empty()) && daemon->Running() &&
           Clock::now() < ready)
      std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(daemon->Running()) << "xscreensaver ended (" << daemon->WaitExit(0ms).value_or(0) << "); " << Log();
    EXPECT_TRUE(answered) << "xscreensaver did not answer; " << Log();
    return daemon->Running() && answered ? std::move(daemon) : nullptr;
  }

  // The 1-based place of our entry in the list, 0 when it is not there.
  size_t OurPlace() const {
    const std::vector<std::string> entries = TProgramsList(ReadText(Prefs())).Entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (TProgramsList::CommandWords(entries[i]).back() == Copy()) return i + 1;
    return 0;
  }

  // -deactivate: the hack is gone within a second, its files with it.
  void Deactivate(const TXSession& x, pid_t hack) {
    x.Run("xscreensaver-command -deactivate");
    const auto gone = Clock::now() + 1s;
    while (Alive(hack) && Clock::now() < gone) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(Alive(hack)) << "the hack still runs a second after -deactivate; " << Log();
    EXPECT_TRUE(fs::is_empty(Temp())) << testsupport::Run("find '" + Temp().string() + "'").Output;
  }

  // The private folder of a running hack: "StandAloneScr.exe-PID".
  std::optional<pid_t> WaitHack(std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      for (const auto& e : fs::directory_iterator(Temp())) {
        const std::string name = e.path().filename().string();
        const size_t dash = name.rfind('-');
        if (name.rfind("StandAloneScr.exe-", 0) == 0 && dash != std::string::npos)
          return static_cast<pid_t>(std::stol(name.substr(dash + 1)));
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // Running: a process that ended may stay a zombie until its parent (which
  // the daemon's helper stops being as it exits) or init reaps it.
  static bool Alive(pid_t pid) {
    const std::string stat = testsupport::Run("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null").Output;
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  }

  // Screenshots of the screen until one equals the expected frame or the
  // time is up; the differing pixels of the last one.
  long ScreenDifferences(const TXSession& x, const TRgb& expected) {
    const std::string shot = dir / "xscreensaver-hack.png";
    long differences = -1;
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
      x.Screenshot("root", shot);
      differences = Differences(ReadRgb(shot, dir.Path().string()), expected);
      if (differences == 0) break;
      std::this_thread::sleep_for(100ms);
    }
    // VELMORA_KEEP_SHOTS=folder keeps the screenshot, to look at.
    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
      fs::copy_file(shot, fs::path(keep) / "xscreensaver-hack.png", fs::copy_options::overwrite_existing);
    return differences;
  }

  TRgb Expected(const std::string& options = "--stretch") {
    const std::string out = dir / "expected";
    fs::remove_all(out);
    const testsupport::CommandResult r =
        testsupport::Run(testsupport::ToolPath() + " render '" + FSaver + "' --frames 1 --out '" + out +
                         "' --size " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + " " +
                         options + " 2>&1");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadRgb(out + "/frame-0001.png", dir.Path().string());
  }

  // Screenshots until one equals the frame rendered with the clock showing
  // the local time of a second around the shot; the clock reads the real
  // time, so each shot is compared with the renders of the seconds it spans.
  bool ShowsTheClock(const TXSession& x, const std::string& options) {
    const std::string shot = dir / "xscreensaver-clock.png";
    const auto end = Clock::now() + 15s;
    while (Clock::now() < end) {
      const std::time_t before = std::time(nullptr);
      x.Screenshot("root", shot);
      const std::time_t after = std::time(nullptr);
      const TRgb screen = ReadRgb(shot, dir.Path().string());
      for (std::time_t t = before - 1; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char time[16];
        std::strftime(time, sizeof(time), "%H:%M:%S", &local);
        if (Differences(screen, Expected(options + " --time " + time)) == 0) return true;
      }
    }
    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
      fs::copy_file(shot, fs::path(keep) / "xscreensaver-clock.png", fs::copy_options::overwrite_existing);
    return false;
  }

  std::string Log() const { return testsupport::Run("cat '" + (dir / "xscreensaver.log") + "'").Output; }

  testsupport::TempDir dir;
  TUser FUser;
  std::string FSaver;
};

TEST_F(XScreenSaverTest, RunsTheInstalledSaverAndEndsItOnDeactivate) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  const std::vector<std::string> daemonDefaults =
      TProgramsList(ReadText("/etc/X11/app-defaults/XScreenSaver")).Entries();
  const std::string ours = "\"Velmora: " + Title + "\"  " + Play() + " --root " + Copy();
  const TRgb expected = Expected();
  for (const TPrefsCase& c : PrefsCases(Play(), Copy())) {
    SCOPED_TRACE(c.Name);
    fs::remove(Prefs());
    fs::remove(Home() / ".xscreensaver.velmora-backup");
    std::vector<std::string> earlier = daemonDefaults;
    if (!c.Text.empty()) {
      testsupport::WriteText(Prefs().string(), c.Text);
      FUser.Own(Prefs());
      earlier = TProgramsList(c.Text).Entries();
      earlier.erase(std::remove_if(earlier.begin(), earlier.end(),
                                   [](const std::string& e) { return e.find("Velmora: ") != std::string::npos; }),
                    earlier.end());
    }

    const testsupport::CommandResult installed = Tool("install '" + FSaver + "'");
    ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
    const std::vector<std::string> entries = TProgramsList(ReadText(Prefs())).Entries();
    std::vector<std::string> others = entries;
    const auto at = std::find(others.begin(), others.end(), ours);
    ASSERT_NE(at, others.end()) << "our entry is not in the list";
    const size_t index = size_t(at - others.begin());
    others.erase(at);
    EXPECT_EQ(others, earlier);

    // The daemon reads the file back and starts our entry when asked to.
    const std::unique_ptr<TProcess> daemon = StartDaemon(x);
    ASSERT_TRUE(daemon);
    x.Run("xscreensaver-command -select " + std::to_string(index + 1));
    const std::optional<pid_t> hack = WaitHack(15s);
    ASSERT_TRUE(hack) << "the hack did not start; " << Log();

    // The frame on the screen is the rendered one, pixel for pixel.
    EXPECT_EQ(ScreenDifferences(x, expected), 0) << Log();

    Deactivate(x, *hack);
    daemon->Signal(SIGTERM);
    daemon->WaitExit(5s);

    const testsupport::CommandResult removed = Tool("uninstall Lake.scr");
    ASSERT_EQ(removed.ExitCode, 0) << removed.Output;
    EXPECT_EQ(TProgramsList(ReadText(Prefs())).Entries(), earlier);
    EXPECT_FALSE(fs::exists(Copy()));
  }
}

// The settings chosen for the saver (Lake.ini beside Lake.scr) go with it
// into the installed copy's folder, and the hack follows them; a change
// written there by the dialog's settings writer (the dialog's OK: "Show
// Clock" ticked, bottom left) shows in the next run.
TEST_F(XScreenSaverTest, TheSaversSettingsReachTheHackAndAChangeShowsInTheNextRun) {
  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  // Without fading, the next run can be asked for at once after -deactivate
  // (a select while the daemon still unfades starts a random hack).
  testsupport::WriteText(Prefs().string(), "lock:\tFalse\nfade:\tFalse\nunfade:\tFalse\n");
  FUser.Own(Prefs());
  const std::string chosen = "[Config]\r\nStretch=0\r\n";
  testsupport::WriteText((Home() / "Lake.ini").string(), chosen);
  FUser.Own(Home() / "Lake.ini");
  const testsupport::CommandResult installed = Tool("install '" + FSaver + "'");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  EXPECT_EQ(ReadText(CopySettings()), chosen);
  const size_t place = OurPlace();
  ASSERT_NE(place, 0u) << ReadText(Prefs());

  const std::unique_ptr<TProcess> daemon = StartDaemon(x);
  ASSERT_TRUE(daemon);
  {
    SCOPED_TRACE("the installed settings: not stretched");
    x.Run("xscreensaver-command -select " + std::to_string(place));
    const std::optional<pid_t> hack = WaitHack(15s);
    ASSERT_TRUE(hack) << "the hack did not start; " << Log();
    EXPECT_EQ(ScreenDifferences(x, Expected("")), 0) << Log();
    Deactivate(x, *hack);
  }

  velmora::TSettings settings;
  settings.ReadFromFile(CopySettings(), true);
  settings.ShowClock = true;
  settings.WriteToFile(CopySettings(), 2);
  FUser.Own(CopySettings());
  {
    SCOPED_TRACE("Show Clock ticked, bottom left");
    x.Run("xscreensaver-command -select " + std::to_string(place));
    const std::optional<pid_t> hack = WaitHack(15s);
    ASSERT_TRUE(hack) << "the hack did not start; " << Log();
    EXPECT_TRUE(ShowsTheClock(x, "--clock-pos 2")) << Log();
    Deactivate(x, *hack);
  }
  daemon->Signal(SIGTERM);
  daemon->WaitExit(5s);
}

}  // namespace
