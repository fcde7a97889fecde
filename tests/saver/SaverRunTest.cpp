// The player run without a display server (SDL's dummy video driver): its
// sounds through SDL's disk audio driver, which writes the mixed samples to a
// file in real time; the orderly end on signals; the instance guard; set-up
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FullDisk.h"
#include "SaverFiles.h"
#include "SaverSession.h"
#include "TestSupport.h"

using namespace saversession;
using namespace saverfiles;
namespace fs = std::filesystem;

namespace {

constexpr int Rate = 44100;

// The mixed output: 16-bit stereo at 44.1 kHz, sample 0 at the moment the
// audio device opened.
struct TRecording {
  std::vector<int16_t> Left;
  // At least the time the device was open, by the clock: the file falls
  // behind it, never ahead (but for a buffer), so no pause in the file is
  // shorter than the real one by more than WallSeconds - Seconds().
  double WallSeconds = 0;
  double Lag() const { return std::max(0.0, WallSeconds - Seconds()); }

  static TRecording Read(const std::string& path) {
    TRecording r;
    const std::vector<uint8_t> bytes = testsupport::ReadBytes(path);
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
      r.Left.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return r;
  }
  double Seconds() const { return double(Left.size()) / Rate; }

  // Amplitude of the frequency in the 50 ms from the given time (Goertzel).
  double Level(double hertz, double at) const {
    const size_t from = size_t(at * Rate), count = Rate / 20;
    if (from + count > Left.size()) return 0;
    const double w = 2 * M_PI * hertz / Rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count; ++i) {
      const double s0 = Left[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(count);
  }
  // The first time (in 10 ms steps) at which the frequency is heard; -1 never.
  double FirstHeard(double hertz, double from = 0) const {
    for (double t = from; t + 0.05 < Seconds(); t += 0.01)
      if (Level(hertz, t) > 300) return t;
    return -1;
  }
  int Peak(double from, double to) const {
    int peak = 0;
    for (size_t i = size_t(from * Rate); i < size_t(to * Rate) && i < Left.size(); ++i)
      peak = std::max(peak, std::abs(int(Left[i])));
    return peak;
  }
};

class SaverRunTest : public ::testing::Test {
protected:
  std::map<std::string, std::string> Env(bool diskAudio = false) const {
    return dir.Env(nullptr, diskAudio ? TPlayerFolder::TAudio::Disk : TPlayerFolder::TAudio::Dummy);
  }

  TSaverSpec Still() {
    TSaverSpec spec;
    if (background.empty()) background = Picture(dir.Path().string(), 64, 48);
    spec.Background = background;
    return spec;
  }

  // Plays the saver until the recording holds the given length of sound
  // after its first frame (its set-up, sounds and music started by then),
  // ends it with SIGTERM and returns the recorded sound. The disk driver
  // writes late on a loaded machine and never catches up, so the length is
  // counted in the file, not on the clock.
  TRecording Record(const TSaverSpec& spec, std::chrono::milliseconds length) {
    const std::string saver = WriteSaver(dir / "Lake.scr", spec);
    const std::string out = dir / "out.raw";
    fs::remove(out);
    auto env = Env(true);
    env["VELMORA_TIMING"] = "1";
    const auto started = Clock::now();
    TProcess p({saver, "/S"}, env, dir / "saver.log");
    auto end = Clock::now() + 60s;
    while (Log().find("first frame shown") == std::string::npos && Clock::now() < end)
      std::this_thread::sleep_for(20ms);
    EXPECT_NE(Log().find("first frame shown"), std::string::npos) << Log();
    std::error_code error;
    const uintmax_t wanted = fs::file_size(out, error) + uintmax_t(length.count()) * Rate / 1000 * 4;
    end = Clock::now() + 60s;
    while (fs::file_size(out, error) < wanted && !error && p.Running() && Clock::now() < end)
      std::this_thread::sleep_for(20ms);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(20s), 0) << Log();
    EXPECT_FALSE(PrivateFolderExists());
    TRecording r = TRecording::Read(out);
    r.WallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return r;
  }

  bool PrivateFolderExists() const { return fs::exists(dir.Path() / "tmp" / "Lake.scr"); }
  std::string Log() const { return testsupport::Run("cat '" + (dir / "saver.log") + "'").Output; }

  // Waits until the saver has unpacked its files (it is running then).
  bool WaitRunning(const std::string& saverName = "Lake.scr") const {
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
      if (fs::exists(dir.Path() / "tmp" / saverName / "ZQTemp.zqp")) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  TPlayerFolder dir;
  std::vector<uint8_t> background;
};

TEST_F(SaverRunTest, SlotsStartOnTheirSchedules) {
  TSaverSpec spec = Still();
  spec.Sounds = {{Tone(dir.Path().string(), "loop.wav", 0.5, 440, 0.3)},
                 {Tone(dir.Path().string(), "fixed.wav", 0.3, 1320, 0.3), ".wav", 2, 2, 0},
                 {Tone(dir.Path().string(), "random.wav", 0.3, 2200, 0.3), ".wav", 1, 1, 3}};
  const TRecording r = Record(spec, 3000ms);
  // The looping slot sounds at the end of the set-up (its time depends on the
  // machine's load); the pauses of the others count from that moment.
  const double loop = r.FirstHeard(440);
  ASSERT_GE(loop, 0) << "the looping slot was never heard";
  const double fixed = r.FirstHeard(1320);
  // The disk driver writes late when the machine is busy and never catches
  // up: a pause can only look shorter in the file than it was, and by no
  // more than the whole lag of the file behind the clock.
  EXPECT_GT(fixed - loop + r.Lag(), 1.6) << "lag " << r.Lag();
  EXPECT_LT(fixed - loop, 2.2);
  const double random = r.FirstHeard(2200);
  ASSERT_GE(random, 0);
  // RandomRange(1, 3): a pause of 1 or 2 seconds, never 3.
  EXPECT_GT(random - loop + r.Lag(), 0.85) << "lag " << r.Lag();
  EXPECT_LT(random - loop, 2.25);
  // The loop goes on for the whole run.
  EXPECT_GT(r.Level(440, r.Seconds() - 0.3), 300);
}

TEST_F(SaverRunTest, VolumeIsALinearGainOfTheSamples) {
  const std::string tone = Tone(dir.Path().string(), "tone.wav", 0.5, 440, 0.5);
  int full = 0;
  for (auto [volume, ratio] : {std::pair{100, 1.0}, std::pair{50, 0.1}, std::pair{0, 0.01}}) {
    TSaverSpec spec = Still();
    spec.Sounds = {{tone}};
    spec.SoundVolume = volume;
    const TRecording r = Record(spec, 1000ms);
    const int peak = r.Peak(0, r.Seconds());
    if (volume == 100) {
      full = peak;
      EXPECT_NEAR(peak, 16384, 200);
    } else {
      EXPECT_NEAR(double(peak) / full, ratio, 0.002) << "volume " << volume;
    }
  }
}

TEST_F(SaverRunTest, EightSlotsPlayTogetherAndAMissingFileSilencesOnlyItsSlot) {
  TSaverSpec spec = Still();
  // Multiples of 20 Hz: whole periods in each 50 ms window, so no tone leaks into another's level.
  const int hertz[8] = {300, 460, 600, 760, 900, 1060, 1200, 1360};
  for (int i = 0; i < 8; ++i)
    spec.Sounds.push_back({Tone(dir.Path().string(), "t" + std::to_string(i) + ".wav", 0.5, hertz[i], 0.1)});
  spec.Sounds[5].File.clear();  // listed in the project, not in the container
  spec.Sounds[6].File = dir / "t6.ogg";
  testsupport::WriteText(spec.Sounds[6].File, "not a sound at all");
  spec.Sounds[6].Extension = ".ogg";
  const TRecording r = Record(spec, 1000ms);
  const double at = r.Seconds() - 0.4;
  for (int i = 0; i < 8; ++i) {
    if (i == 5 || i == 6)
      EXPECT_LT(r.Level(hertz[i], at), 100) << "slot " << i;
    else
      EXPECT_GT(r.Level(hertz[i], at), 1500) << "slot " << i;
  }
}

TEST_F(SaverRunTest, MusicStartsAgainWhenItEnds) {
  TSaverSpec spec = Still();
  spec.MusicFile = OggTone(dir.Path().string(), "music.ogg", 1.0, 880);
  spec.Music = true;
  const TRecording r = Record(spec, 3000ms);
  const double first = r.FirstHeard(880);
  ASSERT_GE(first, 0) << Log();
  // Heard again in the third second: it was started again from its beginning.
  EXPECT_GT(r.Level(880, first + 2.4), 1000);
  // The settings switch it off.
  testsupport::WriteText(dir / "Lake.ini", "[Config]\r\nMusic=0\r\n");
  EXPECT_LT(Record(spec, 1000ms).FirstHeard(880), 0);
}

// A one-track MIDI file: an organ holding A4 for two seconds.
std::string WriteMidi(const std::string& path) {
  const std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 0.5 s a quarter
                                      0x00, 0xC0, 0x13,                          // church organ
                                      0x00, 0x90, 0x45, 0x64,                    // A4 on
                                      0x83, 0x00, 0x80, 0x45, 0x40,              // 384 ticks later: off
                                      0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                               uint8_t(track.size())};
  file.insert(file.end(), track.begin(), track.end());
  testsupport::WriteBytes(path, file);
  return path;
}

TEST_F(SaverRunTest, MusicPlaysWavMp3OggAndMidi) {
  const std::string folder = dir.Path().string();
  const std::string mp3 = folder + "/music.mp3";
  Shell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=880:sample_rate=44100:duration=2' -ac 2 "
        "-c:a libmp3lame " + Quote(mp3));
  const std::pair<const char*, std::string> files[] = {
      {"WAV", Tone(folder, "music.wav", 2.0, 880, 0.5)},
      {"MP3", mp3},
      {"OGG", OggTone(folder, "music.ogg", 2.0, 880)},
      {"MIDI", WriteMidi(folder + "/music.mid")},
  };
  for (const auto& [kind, file] : files) {
    SCOPED_TRACE(kind);
    TSaverSpec spec = Still();
    spec.MusicFile = file;
    spec.Music = true;
    const TRecording r = Record(spec, 1500ms);
    EXPECT_GT(r.Peak(0, r.Seconds()), 2000) << Log();
    if (std::string(kind) == "MIDI")
      EXPECT_GT(r.Level(440, r.Seconds() - 0.5), 100) << "the organ's A4";
    else
      EXPECT_GE(r.FirstHeard(880), 0);
  }
}

TEST_F(SaverRunTest, SignalsEndItTheOrderlyWay) {
  const std::string saver = WriteSaver(dir / "Lake.scr", Still());
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    TProcess p({saver, "/S"}, Env(), dir / "saver.log");
    ASSERT_TRUE(WaitRunning()) << Log();
    p.Signal(signal);
    EXPECT_EQ(p.WaitExit(5s), 0) << "signal " << signal << ": " << Log();
    EXPECT_FALSE(PrivateFolderExists()) << "signal " << signal;
  }
}

TEST_F(SaverRunTest, SecondStartEndsAtOnceAndAKilledSaverBlocksNothing) {
  const std::string saver = WriteSaver(dir / "Lake.scr", Still());
  const std::string other = WriteSaver(dir / "Other.scr", Still());
  TProcess first({saver, "/S"}, Env(), dir / "first.log");
  ASSERT_TRUE(WaitRunning());

  // Another saver of this engine: ends at once, silently, and unpacks nothing.
  TProcess second({other, "/S"}, Env(), dir / "second.log");
  EXPECT_EQ(second.WaitExit(3s), 0);
  EXPECT_FALSE(fs::exists(dir.Path() / "tmp" / "Other.scr"));
  EXPECT_EQ(testsupport::ReadBytes(dir / "second.log").size(), 0u);

  first.Signal(SIGKILL);
  EXPECT_EQ(first.WaitExit(3s), -SIGKILL);
  TProcess third({other, "/S"}, Env(), dir / "third.log");
  ASSERT_TRUE(WaitRunning("Other.scr"));
  EXPECT_TRUE(third.Running());
  third.Signal(SIGTERM);
  EXPECT_EQ(third.WaitExit(5s), 0);
}

// The stored picture names are the author's own paths, which never exist
// here: only a picture the container does not supply is told, once, when
// its object starts.
TEST_F(SaverRunTest, AMissingObjectPictureIsToldOnceWhenItsObjectStarts) {
  TSaverSpec spec = Still();
  const std::string fish = dir / "fish.png";
  Shell("/usr/bin/convert -size 16x12 xc:'#20A040' " + Quote("PNG32:" + fish));
  spec.ObjectPictures = {fish};  // obj0.png only
  for (const char* object : {"[Obj0]\r\nObjType=IMG\r\nFilename=C:\\Pictures\\fish.png\r\n",
                             "[Obj1]\r\nObjType=IMG\r\nFilename=C:\\Pictures\\bird.png\r\n"})
    spec.ObjectsText += std::string(object) + "Motion=1\r\nMotionSpeed=5\r\n\r\n";
  const std::string saver = WriteSaver(dir / "Lake.scr", spec);
  TProcess p({saver, "/S"}, Env(), dir / "saver.log");
  ASSERT_TRUE(WaitRunning()) << Log();
  // Told when the object starts (later on a loaded machine); then a moment
  // more for a second telling to show.
  const auto end = Clock::now() + 30s;
  while (Log().find("obj1.png") == std::string::npos && Clock::now() < end) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(1000ms);
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(5s), 0);
  const std::string log = Log();
  EXPECT_EQ(log.find("Pictures"), std::string::npos) << log;
  EXPECT_EQ(log.find("obj0"), std::string::npos) << log;
  size_t told = 0;
  for (size_t at = log.find("obj1.png"); at != std::string::npos; at = log.find("obj1.png", at + 1)) ++told;
  EXPECT_EQ(told, 1u) << log;
  EXPECT_NE(log.find("missing"), std::string::npos) << log;
}

// A sound server (PulseAudio, one of the test's own) lists the saver's
// stream under the application's name, as its mixers show it.
TEST_F(SaverRunTest, TheSoundServerNamesTheStreamAfterTheApplication) {
  ASSERT_TRUE(fs::exists("/usr/bin/pulseaudio")) << "pulseaudio is missing (scripts/install-deps.sh installs it)";
  const fs::path runtime = dir.Path() / "pulse", home = dir.Path() / "pulse-home";
  fs::create_directories(runtime);
  fs::create_directories(home);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::string socket = (runtime / "native").string();
  TProcess server({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-L", "module-native-protocol-unix socket=" + socket, "-L", "module-null-sink"},
                  {{"HOME", home.string()}, {"XDG_RUNTIME_DIR", runtime.string()},
                   {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"DISPLAY", ""}},
                  dir / "pulse.log");
  const std::string pactl = "HOME='" + home.string() + "' PULSE_SERVER='unix:" + socket + "' pactl ";
  auto end = Clock::now() + 20s;
  while (testsupport::Run(pactl + "info >/dev/null 2>&1").ExitCode != 0 && Clock::now() < end)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(testsupport::Run(pactl + "info >/dev/null 2>&1").ExitCode, 0)
      << testsupport::Run("cat '" + (dir / "pulse.log") + "'").Output;

  TSaverSpec spec = Still();
  spec.Sounds = {{Tone(dir.Path().string(), "loop.wav", 0.5, 440, 0.3)}};
  const std::string saver = WriteSaver(dir / "Lake.scr", spec);
  auto env = Env();
  env["SDL_AUDIODRIVER"] = "pulseaudio";
  env["PULSE_SERVER"] = "unix:" + socket;
  env["HOME"] = home.string();
  TProcess p({saver, "/S"}, env, dir / "saver.log");
  std::string streams;
  end = Clock::now() + 20s;
  while ((streams = testsupport::Run(pactl + "list sink-inputs 2>&1").Output).find("application.name") ==
             std::string::npos &&
         p.Running() && Clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(streams.find("application.name = \"Velmora Screensaver\""), std::string::npos) << streams << Log();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(10s), 0) << Log();
  server.Signal(SIGTERM);
  server.WaitExit(5s);
}

// A saver copy's usage names the copy; --version of the engine, a copy and
// velmora-play names the program and the version.
TEST_F(SaverRunTest, HelpAndVersionNameTheProgram) {
  const std::string saver = WriteSaver(dir / "My.scr", Still());
  const testsupport::CommandResult help = testsupport::Run("'" + saver + "' --help");
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Output.rfind("Usage: My.scr /S ", 0), 0u) << help.Output;
  EXPECT_EQ(help.Output.find("Lake"), std::string::npos) << help.Output;
  const std::string play = (fs::path(testsupport::ToolPath()).parent_path() / "velmora-play").string();
  for (const auto& [program, name] : {std::pair{saver, "My.scr"}, std::pair{std::string(VELMORA_PLAYER), "StandAloneScr.exe"},
                                      std::pair{play, "velmora-play"}}) {
    const testsupport::CommandResult version = testsupport::Run("'" + program + "' --version");
    EXPECT_EQ(version.ExitCode, 0) << name;
    EXPECT_EQ(version.Output, std::string(name) + " " + VELMORA_VERSION + "\n");
  }
}

TEST_F(SaverRunTest, SetUpErrorsAreToldAndLeaveNothingBehind) {
  const std::string saver = WriteSaver(dir / "Lake.scr", Still());
  // Someone else's file where the private folder goes.
  testsupport::WriteText(dir / "tmp/Lake.scr", "in the way");
  TProcess p({saver, "/S"}, Env(), dir / "saver.log");
  EXPECT_EQ(p.WaitExit(5s), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("Lake.scr"), std::string::npos) << log;
  EXPECT_NE(log.find("not a directory"), std::string::npos) << log;
  EXPECT_EQ(testsupport::ReadBytes(dir / "tmp/Lake.scr").size(), 10u);
  fs::remove(dir / "tmp/Lake.scr");

  // The engine given a file that is not there, or that holds no saver.
  for (const std::string& file : {dir / "Missing.scr", dir / "saver.log"}) {
    TProcess engine({VELMORA_PLAYER, file}, Env(), dir / "engine.log");
    EXPECT_EQ(engine.WaitExit(5s), 1);
    const std::string told = testsupport::Run("cat '" + (dir / "engine.log") + "'").Output;
    EXPECT_NE(told.find(file), std::string::npos) << told;
  }
  EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));

  // No display to show it on: told, not played on unseen by an off-screen driver.
  std::map<std::string, std::string> noDisplay = Env();
  noDisplay.erase("SDL_VIDEODRIVER");
  noDisplay["DISPLAY"] = ":1999";  // no server there
  noDisplay["WAYLAND_DISPLAY"] = "velmora-no-compositor";
  TProcess unseen({saver, "/S"}, noDisplay, dir / "saver.log");
  EXPECT_EQ(unseen.WaitExit(10s), 1);
  EXPECT_NE(Log().find("cannot open the display"), std::string::npos) << Log();
  EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
  EXPECT_TRUE(fs::is_empty(dir.Path() / "run")) << "the instance guard's lock file goes with an orderly end";
}

// The temporary folder on a file system too small for the saver's 530 kB
// sound: the saver ends at once with one line naming the file and the
// system's reason, exit status 1, and nothing left in the folder.
TEST_F(SaverRunTest, AFullDiskIsToldAndLeavesNothingBehind) {
  TSaverSpec spec = Still();
  spec.Sounds.push_back({Tone(dir.Path().string(), "long.wav", 3.0, 440, 0.5)});
  const std::string saver = WriteSaver(dir / "Lake.scr", spec);
  testsupport::TFullDisk disk(dir / "tmp", 300);
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();

  TProcess p({saver, "/S"}, Env(), dir / "saver.log");
  EXPECT_EQ(p.WaitExit(20s), 1) << Log();
  const std::string log = Log();
  const std::string told = "Lake.scr: " + saver + ": cannot write \"" + (dir / "tmp/Lake.scr/sound0.wav") +
                           "\": No space left on device\n";
  EXPECT_EQ(log, told);
  EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
  EXPECT_TRUE(fs::is_empty(dir.Path() / "run")) << "the instance guard's lock file goes too";
}

// A saver that lost its end (a download cut short) is refused with one line
// naming the resource, rather than played without its last sound.
TEST_F(SaverRunTest, ASaverCutShortIsToldAndNotPlayed) {
  TSaverSpec spec = Still();
  spec.Sounds.push_back({Tone(dir.Path().string(), "long.wav", 1.0, 440, 0.5)});
  const std::string whole = WriteSaver(dir / "Whole.scr", spec);
  const std::string saver = dir / "Lake.scr";
  fs::copy_file(whole, saver);
  fs::resize_file(saver, fs::file_size(saver) - 1000);
  fs::permissions(saver, fs::perms::owner_exec, fs::perm_options::add);

  TProcess p({saver, "/S"}, Env(), dir / "saver.log");
  EXPECT_EQ(p.WaitExit(20s), 1) << Log();
  const std::string log = Log();
  EXPECT_EQ(log.rfind("Lake.scr: " + saver + ": the saver is cut short: resource ", 0), 0u) << log;
  EXPECT_NE(log.find(" of its "), std::string::npos) << log;
  EXPECT_TRUE(fs::is_empty(dir.Path() / "tmp"));
}

}  // namespace
