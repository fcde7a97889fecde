// The Debian package as a person gets it: CPack makes it from this build,
// lintian finds no error in it, `dpkg -i` installs it into this machine, and
// then the installed programs play a saver as a hack (the screen equals
// `velmora-tool render`), install it into XScreenSaver, the desktop knows the
// saver type (xdg-mime), `gio open` plays a saver in a window, and the
// thumbnailer file gives a picture. `dpkg --purge` takes everything away again,
// whatever happens in between. Needs root (dpkg); skipped otherwise.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "SaverFiles.h"
#include "SaverSession.h"
#include "TestSupport.h"
#include "platform/PictureLoader.h"

using namespace saversession;
using namespace saverfiles;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;
const std::string Title = "Velmora Package Lake";
const std::string Package = "velmora";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

bool Installed() {
  return testsupport::Run("dpkg-query -W -f='${Status}' " + Package + " 2>/dev/null").Output ==
         "install ok installed";
}

// Installs the package for the test's lifetime: purged again in every case.
class TInstalledPackage {
public:
  explicit TInstalledPackage(const std::string& deb) {
    FResult = testsupport::Run("dpkg -i '" + deb + "' 2>&1");
  }
  ~TInstalledPackage() { testsupport::Run("dpkg --purge " + Package + " >/dev/null 2>&1"); }
  TInstalledPackage(const TInstalledPackage&) = delete;
  TInstalledPackage& operator=(const TInstalledPackage&) = delete;
  const testsupport::CommandResult& Result() const { return FResult; }

private:
  testsupport::CommandResult FResult;
};

// Running: not gone and not a zombie waiting for a parent that is not ours.
bool Alive(pid_t pid) {
  std::string stat;
  try {
    stat = testsupport::ReadText("/proc/" + std::to_string(pid) + "/stat");
  } catch (...) {
    return false;
  }
  const size_t end = stat.rfind(") ");
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// Ends the processes that play `file` (gio open leaves them to the system, so
// they are no children of ours): SIGTERM, then waited for. False when one
// does not end or none was there.
bool EndProcessesOf(const std::string& file) {
  std::vector<pid_t> pids;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string words;
    try {
      words = testsupport::ReadText((e.path() / "cmdline").string());
    } catch (...) {
      continue;
    }
    if (words.find(std::string(1, '\0') + file + std::string(1, '\0')) != std::string::npos)
      pids.push_back(std::atoi(name.c_str()));
  }
  for (pid_t pid : pids) ::kill(pid, SIGTERM);
  bool ended = !pids.empty();
  for (pid_t pid : pids) {
    int wait = 100;
    while (Alive(pid) && wait-- > 0) std::this_thread::sleep_for(100ms);
    if (wait < 0) {
      ::kill(pid, SIGKILL);
      ended = false;
    }
  }
  return ended;
}

class DebianPackageTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSaverSpec spec;
    spec.Title = Title;
    spec.Background = Picture(dir.Path().string(), 200, 150);
    saver = WriteSaver(dir / "Lake.scr", spec);
  }

  std::string Log() const { return testsupport::Run("cat '" + (dir / "play.log") + "'").Output; }

  // The desktop's view with a home of the test's own: GNOME's (gio), and
  // that of a desktop xdg-utils does not know (mimetype, the caches).
  std::string Desktop(const std::string& desktop, const std::string& command) const {
    return "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME='" + (dir / "home") + "' XDG_CURRENT_DESKTOP=" + desktop +
           " " + command;
  }

  // xdg-mime names the saver type for a .scr, ours (ELF) and one made on
  // Windows (MZ), and velmora-play as its player.
  void ExpectTypeAndPlayer() const {
    std::vector<uint8_t> windows = {'M', 'Z', 0x90, 0};
    windows.resize(5000);
    testsupport::WriteBytes(dir / "Windows.scr", windows);
    for (const char* desktop : {"GNOME", "''"}) {
      SCOPED_TRACE(desktop);
      for (const std::string& file : {saver, dir / "Windows.scr"})
        EXPECT_EQ(testsupport::Run(Desktop(desktop, "xdg-mime query filetype '" + file + "'")).Output,
                  "application/x-velmora-saver\n")
            << file;
      EXPECT_EQ(testsupport::Run(Desktop(desktop, "xdg-mime query default application/x-velmora-saver")).Output,
                "velmora-play.desktop\n");
    }
  }

  // A double-click as GNOME does it: gio open plays the saver in a window of
  // its picture's size.
  void ExpectOpenPlaysInAWindow(const TXSession& x, std::map<std::string, std::string> env) {
    env["HOME"] = dir / "home";
    env["XDG_DATA_HOME"] = dir / "home/.local/share";
    env["XDG_CONFIG_HOME"] = dir / "home/.config";
    env["XDG_CURRENT_DESKTOP"] = "GNOME";
    TProcess open({"gio", "open", saver}, env, dir / "open.log");
    EXPECT_EQ(open.WaitExit(20s), 0) << testsupport::ReadText(dir / "open.log");
    const std::string window = x.WaitWindow(Title);
    EXPECT_FALSE(window.empty()) << testsupport::ReadText(dir / "open.log");
    EXPECT_NE(x.Run("xdotool getwindowgeometry " + window).find("Geometry: 200x150"), std::string::npos);
    EXPECT_TRUE(EndProcessesOf(saver));
  }

  TPlayerFolder dir;
  std::string saver;
};

TEST_F(DebianPackageTest, InstallsPlaysOpensAndRemovesWithoutATrace) {
  if (::geteuid() != 0) GTEST_SKIP() << "installing a package with dpkg needs root";
  if (Installed()) GTEST_SKIP() << "velmora is installed on this machine already; the test would replace it";
  // The package, made as `make package` makes it, into a folder of the test.
  const fs::path out = dir.Path() / "package";
  const testsupport::CommandResult made = testsupport::Run(
      "cd '" VELMORA_BUILD_DIR "' && cpack -G DEB -B '" + out.string() + "' 2>&1");
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  const std::string deb = (out / ("velmora_" VELMORA_VERSION "_amd64.deb")).string();
  ASSERT_TRUE(fs::is_regular_file(deb)) << made.Output;

  // Its fields: the project's version, Depends from the libraries, no -dev.
  const std::string version = testsupport::Run("dpkg-deb -f '" + deb + "' Version").Output;
  EXPECT_EQ(version, VELMORA_VERSION "\n");
  const std::string depends = testsupport::Run("dpkg-deb -f '" + deb + "' Depends").Output;
  for (const char* library : {"libc6", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libgtkmm-3.0-1v5", "libsndfile1"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
  EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;

  // lintian: no error (its warnings are listed in the README).
  const testsupport::CommandResult lintian = testsupport::Run("lintian --no-tag-display-limit '" + deb + "' 2>&1");
  for (const std::string& line : Lines(lintian.Output)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;

  const std::vector<std::string> files = Lines(testsupport::Run("dpkg-deb -c '" + deb + "' | awk '{print $6}'").Output);
  {
    TInstalledPackage installed(deb);
    ASSERT_EQ(installed.Result().ExitCode, 0) << installed.Result().Output;
    for (const char* file : {"/usr/bin/velmora-play", "/usr/bin/velmora-tool", "/usr/lib/velmora/StandAloneScr.exe",
                             "/usr/share/man/man1/velmora-play.1.gz", "/usr/share/man/man1/velmora-tool.1.gz",
                             "/usr/share/doc/velmora/README.md", "/usr/share/doc/velmora/docs/scene-ini.md",
                             "/usr/share/doc/velmora/copyright", "/usr/share/applications/velmora-play.desktop",
                             "/usr/share/mime/packages/velmora.xml", "/usr/share/thumbnailers/velmora.thumbnailer"})
      EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(testsupport::Run("/usr/bin/velmora-tool --version").Output, "velmora-tool " VELMORA_VERSION "\n");
    EXPECT_EQ(testsupport::Run("desktop-file-validate /usr/share/applications/velmora-play.desktop 2>&1").Output, "");

    TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
    // The installed velmora-play as a hack into the root window: the frame
    // the installed velmora-tool renders for the screen.
    {
      TProcess p({"/usr/bin/velmora-play", "--root", saver}, dir.Env(&x), dir / "play.log");
      const TRgb expected = dir.RenderedFrame(saver, "--size 320x240 --stretch", "/usr/bin/velmora-tool");
      EXPECT_EQ(dir.ShotDifferences(x, "root", expected, "package-root.png"), 0) << Log();
      p.Signal(SIGTERM);
      EXPECT_EQ(p.WaitExit(5s), 0) << Log();
    }

    // velmora-tool install from the package: the hack line runs the installed player.
    fs::create_directories(dir.Path() / "home");
    const testsupport::CommandResult hack = testsupport::Run(
        "env -u XDG_DATA_HOME HOME='" + (dir / "home") + "' /usr/bin/velmora-tool install '" + saver + "' 2>&1");
    EXPECT_EQ(hack.ExitCode, 0) << hack.Output;
    const std::string prefs = testsupport::ReadText(dir / "home/.xscreensaver");
    EXPECT_NE(prefs.find("\"Velmora: " + Title + "\"  /usr/bin/velmora-play --root " +
                         (dir / "home/.local/share/velmora/savers/Lake.scr")),
              std::string::npos)
        << prefs;
    const testsupport::CommandResult unhack = testsupport::Run(
        "env -u XDG_DATA_HOME HOME='" + (dir / "home") + "' /usr/bin/velmora-tool uninstall Lake.scr 2>&1");
    EXPECT_EQ(unhack.ExitCode, 0) << unhack.Output;

    // The desktop: a .scr is a saver, velmora-play opens it, the thumbnailer
    // file's command gives its picture.
    ExpectTypeAndPlayer();
    std::string exec;
    for (const std::string& line : Lines(testsupport::ReadText("/usr/share/thumbnailers/velmora.thumbnailer")))
      if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    ASSERT_NE(exec, "");
    for (const auto& [code, value] : {std::pair<std::string, std::string>{"%i", "'" + saver + "'"},
                                      {"%o", "'" + (dir / "thumb.png") + "'"},
                                      {"%s", "128"}})
      exec.replace(exec.find(code), code.size(), value);
    const testsupport::CommandResult thumb = testsupport::Run("env TMPDIR='" + (dir / "tmp") + "' " + exec + " 2>&1");
    EXPECT_EQ(thumb.ExitCode, 0) << exec << "\n" << thumb.Output;
    const velmora::TBitmap32 picture = velmora::LoadPictureFile(dir / "thumb.png");
    EXPECT_EQ(picture.Width(), 128);
    EXPECT_EQ(picture.Height(), 96);

    // A double-click plays the saver; a ".scr" that holds no saver gives the
    // engine's one message box.
    ExpectOpenPlaysInAWindow(x, dir.Env(&x));
    std::map<std::string, std::string> env = dir.Env(&x);
    env["HOME"] = dir / "home";
    env["XDG_CURRENT_DESKTOP"] = "GNOME";
    {
      const std::string plain = dir / "Plain.scr";
      testsupport::WriteBytes(plain, std::vector<uint8_t>(4000, 'E'));
      TProcess open({"gio", "open", plain}, env, dir / "open.log");
      EXPECT_EQ(open.WaitExit(20s), 0) << testsupport::ReadText(dir / "open.log");
      // The box's name is one xdotool does not read; xwininfo does.
      std::string tree;
      for (int i = 0; i < 200 && tree.find("\"Velmora Screensaver\":") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        tree = x.Run("xwininfo -root -tree");
      }
      EXPECT_NE(tree.find("\"Velmora Screensaver\":"), std::string::npos) << tree;
      EXPECT_NE(tree.find(" 1 child:"), std::string::npos) << tree;
      EXPECT_TRUE(EndProcessesOf(plain));
    }
    EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
  }

  // Purged: not one of its files is left, the MIME database and the desktop
  // entries' cache forgot the type.
  EXPECT_FALSE(Installed());
  for (const std::string& file : files) {
    const fs::path path = fs::path("/") / fs::path(file).lexically_normal();
    if (file.back() != '/') {
      EXPECT_FALSE(fs::exists(path)) << path;
    }
  }
  for (const char* folder : {"/usr/lib/velmora", "/usr/share/doc/velmora"}) {
    EXPECT_FALSE(fs::exists(folder)) << folder;
  }
  EXPECT_FALSE(fs::exists("/usr/share/mime/application/x-velmora-saver.xml"));
  EXPECT_EQ(testsupport::Run("cat /usr/share/applications/mimeinfo.cache 2>/dev/null | grep -c velmora").Output, "0\n");
}

// `make install` into a user's prefix (~/.local) and the two databases
// updated there by hand, as the README says: the same type, player and
// double-click, without root.
TEST_F(DebianPackageTest, AUserPrefixGetsTheTypeAndThePlayer) {
  const fs::path local = dir.Path() / "home/.local";
  const testsupport::CommandResult installed =
      testsupport::Run("cmake --install '" VELMORA_BUILD_DIR "' --prefix '" + local.string() + "' 2>&1");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  for (const std::string& update : {"update-mime-database '" + (local / "share/mime").string() + "'",
                                    "update-desktop-database '" + (local / "share/applications").string() + "'"}) {
    const testsupport::CommandResult r = testsupport::Run(Desktop("''", update + " 2>&1"));
    EXPECT_EQ(r.ExitCode, 0) << update << "\n" << r.Output;
  }
  ExpectTypeAndPlayer();

  TXSession x(ScreenWidth, ScreenHeight, false, dir.Path().string());
  std::map<std::string, std::string> env = dir.Env(&x);
  env["PATH"] = (local / "bin").string() + ":" + std::getenv("PATH");
  ExpectOpenPlaysInAWindow(x, env);
  EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
}

}  // namespace
