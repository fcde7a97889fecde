// The Windows engine's sound effects (DirectSound) and music (MCI) under
// Wine: winaudio-play.exe plays through them on the scene runner's schedule
// while a PulseAudio server of the test's own records, through its pipe sink,
// what Wine plays: in real time, at exact levels, 48 kHz 16-bit stereo. The
// sounds are made by sox and ffmpeg. The checks are levels and the order of
// what is heard, never exact start times. Run by run-audio-tests.sh, which
// gives the Wine prefix and the player (skipped without them).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "TProcess.h"
#include "TXSession.h"
#include "TestSupport.h"

using testsupport::TProcess;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int Rate = 48000;
using Clock = std::chrono::steady_clock;

void Shell(const std::string& command) {
  const testsupport::CommandResult r = testsupport::Run(command + " 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error(command + " failed: " + r.Output);
}
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// What the sound server played: the left channel.
struct TRecording {
  std::vector<int16_t> Left;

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
  // The stretches (start, end in seconds, 10 ms steps) in which the frequency
  // is heard above the threshold.
  std::vector<std::pair<double, double>> Heard(double hertz, double threshold) const {
    std::vector<std::pair<double, double>> stretches;
    bool on = false;
    for (double t = 0; t + 0.05 < Seconds(); t += 0.01) {
      const bool now = Level(hertz, t) > threshold;
      if (now && !on) stretches.push_back({t, t});
      if (now) stretches.back().second = t + 0.05;
      on = now;
    }
    return stretches;
  }
  double HeardSeconds(double hertz, double threshold) const {
    double total = 0;
    for (const auto& [from, to] : Heard(hertz, threshold)) total += to - from;
    return total;
  }
  // The steady level of a tone: the median of its levels above half the loudest.
  double SteadyLevel(double hertz) const {
    std::vector<double> levels;
    for (double t = 0; t + 0.05 < Seconds(); t += 0.01) levels.push_back(Level(hertz, t));
    const double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    std::erase_if(levels, [loudest](double l) { return l < loudest / 2; });
    if (levels.empty()) return 0;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
  }
};

std::string Stretches(const std::vector<std::pair<double, double>>& stretches) {
  std::string text = "heard";
  for (const auto& [from, to] : stretches) text += " " + std::to_string(from) + "-" + std::to_string(to);
  return text;
}

// One run of the player: what it printed and what was heard.
struct TPlay {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
  TRecording Sound;
};

// What every run shares: an X server, the sound server it plays to and what
// the server's pipe sink wrote (read as it comes, so the sink never waits for
// us), and a silent player kept running throughout: when the last Wine
// program ends Wine stops its services, and starting them again stalls each
// later program for about ten seconds.
class TSoundServer {
public:
  TSoundServer(const std::string& player) {
    const fs::path runtime = FDir.Path() / "pulse", home = FDir.Path() / "home";
    fs::create_directories(runtime);
    fs::create_directories(home);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    FSocket = (runtime / "native").string();
    const std::string fifo = FDir / "pipe.fifo";
    FX = std::make_unique<testsupport::TXSession>(640, 480, false, FDir.Path().string());
    FEnv = FX->Env();
    FEnv["HOME"] = home.string();
    FEnv["XDG_RUNTIME_DIR"] = runtime.string();
    BootPrefix();
    FServer = std::make_unique<TProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                                 "module-native-protocol-unix auth-anonymous=1 socket=" + FSocket, "-L",
                                 "module-pipe-sink file=" + fifo +
                                     " format=s16le rate=48000 channels=2 use_system_clock_for_timing=yes"},
        FEnv, FDir / "pulse.log");
    const auto end = Clock::now() + 30s;
    while (!(fs::exists(FSocket) && fs::exists(fifo)) && FServer->Running() && Clock::now() < end)
      std::this_thread::sleep_for(20ms);
    if (!fs::exists(FSocket) || !fs::exists(fifo))
      throw std::runtime_error("the sound server did not start: " + testsupport::ReadText(FDir / "pulse.log"));
    FPipe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FPipe < 0) throw std::runtime_error("cannot read " + fifo);
    FReader = std::thread([this] {
      uint8_t buffer[65536];
      while (!FStop) {
        pollfd ready{FPipe, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        const ssize_t n = read(FPipe, buffer, sizeof buffer);
        std::lock_guard lock(FMutex);
        if (n > 0) FBytes.insert(FBytes.end(), buffer, buffer + n);
      }
    });
    FKeeper = std::make_unique<TProcess>(std::vector<std::string>{"wine", player, "--silent", "--seconds", "86400"},
                                         Env(), "/dev/null");
  }
  ~TSoundServer() {
    FKeeper->Stop(5s);
    FStop = true;
    FReader.join();
    close(FPipe);
    FServer->Stop(5s);
  }

  testsupport::TXSession& X() { return *FX; }

  // The prefix (WINEPREFIX, given by run-audio-tests.sh) starts on this X
  // server: Wine keeps its desktop on the display it booted with, and a later
  // program on another display can make no window. Without a window manager a
  // window that closes would stall for 2 s (Managed=N); the wineserver stays
  // up between the tests' programs.
  void BootPrefix() {
    const std::vector<std::vector<std::string>> steps = {
        {"wineboot", "-i"},
        {"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"}};
    for (const auto& step : steps)
      if (TProcess(step, FEnv, FDir / "boot.log").Wait() != 0)
        throw std::runtime_error("the Wine prefix did not start (" + step[0] + "): " +
                                 testsupport::ReadText(FDir / "boot.log"));
    // Tells the running wineserver to stay (its exit code says nothing more).
    TProcess({"wineserver", "-p"}, FEnv, "/dev/null").Wait();
  }

  // What a Wine program needs to show its windows and play to this server.
  std::map<std::string, std::string> Env() const {
    auto env = FEnv;
    env["PULSE_SERVER"] = "unix:" + FSocket;
    return env;
  }
  size_t Written() {
    std::lock_guard lock(FMutex);
    return FBytes.size();
  }
  // The left channel of what was written from byte offset from (up to to).
  TRecording Since(size_t from, size_t to = SIZE_MAX) {
    std::lock_guard lock(FMutex);
    TRecording r;
    for (size_t i = from - from % 4; i + 3 < std::min(to, FBytes.size()); i += 4)
      r.Left.push_back(static_cast<int16_t>(FBytes[i] | FBytes[i + 1] << 8));
    return r;
  }

private:
  testsupport::TempDir FDir;
  std::unique_ptr<testsupport::TXSession> FX;
  std::unique_ptr<TProcess> FKeeper;
  std::string FSocket;
  std::map<std::string, std::string> FEnv;
  std::unique_ptr<TProcess> FServer;
  int FPipe = -1;
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<uint8_t> FBytes;
  std::thread FReader;
};

class WindowsAudioTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const char* player = std::getenv("VELMORA_WINAUDIO_PLAY");
    if (player && std::getenv("WINEPREFIX")) FServer = new TSoundServer(player);
  }
  static void TearDownTestSuite() {
    delete FServer;
    FServer = nullptr;
  }
  void SetUp() override {
    const char* player = std::getenv("VELMORA_WINAUDIO_PLAY");
    if (!player || !FServer)
      GTEST_SKIP() << "run through tests/windows/run-audio-tests.sh (it gives the Wine prefix and the player)";
    FPlayer = player;
  }

  // A Windows name of one of our files (Wine's drive Z: is the root).
  static std::string WindowsName(const std::string& path) {
    std::string name = "Z:" + path;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }

  // A 16-bit sine tone made by sox.
  std::string Tone(const std::string& name, double seconds, int hertz, double amplitude, int rate = Rate,
                   int channels = 2, int bits = 16) const {
    const std::string path = dir / name;
    Shell("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " + std::to_string(channels) +
          " " + Quote(path) + " synth " + std::to_string(seconds) + " sine " + std::to_string(hertz) + " vol " +
          std::to_string(amplitude));
    return path;
  }
  std::string Mp3Tone(const std::string& name, double seconds, int hertz) const {
    const std::string path = dir / name;
    Shell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=" + std::to_string(hertz) +
          ":sample_rate=44100:duration=" + std::to_string(seconds) + "' -ac 2 -c:a libmp3lame " + Quote(path));
    return path;
  }
  static std::vector<std::string> Slot(int mode, int interval1, int interval2, const std::string& file) {
    return {"--slot", std::to_string(mode), std::to_string(interval1), std::to_string(interval2), WindowsName(file)};
  }

  // Runs the player with the arguments under Wine and records what it plays;
  // withServer false: it finds no sound server at all.
  TPlay Play(const std::vector<std::vector<std::string>>& arguments, bool withServer = true) const {
    std::map<std::string, std::string> env = FServer->Env();
    if (!withServer) {
      env["PULSE_SERVER"] = "unix:" + (dir / "no-server");
      // Wine's ALSA and OSS drivers would find this machine's sound card, if any.
      env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winealsa.drv,wineoss.drv=";
    }
    std::vector<std::string> argv = {"wine", FPlayer};
    for (const auto& group : arguments) argv.insert(argv.end(), group.begin(), group.end());
    const size_t from = FServer->Written();
    TPlay result;
    {
      TProcess player(argv, env);
      const std::optional<int> code = player.WaitExit(120s);
      result.ExitCode = code ? *code : -1;
      if (!code) player.Stop(2s);
      result.Out = player.Out();
      result.Err = player.Err();
    }
    std::erase(result.Out, '\r');
    // What was played last is still on its way through the server's buffer.
    std::this_thread::sleep_for(800ms);
    result.Sound = FServer->Since(from);
    return result;
  }

  static TSoundServer* FServer;
  testsupport::TempDir dir;
  std::string FPlayer;
};
TSoundServer* WindowsAudioTest::FServer = nullptr;

// "Sound" volume V plays at V * 40 - 4000 hundredths of a decibel: 50 is a
// tenth of the amplitude of 100, 0 a hundredth.
TEST_F(WindowsAudioTest, EffectVolumeIsInHundredthsOfADecibel) {
  const std::string tone = Tone("tone.wav", 0.5, 1000, 0.5);
  double full = 0;
  for (const auto& [volume, decibels] : {std::pair{100, 0.0}, std::pair{50, -20.0}, std::pair{0, -40.0}}) {
    SCOPED_TRACE("volume " + std::to_string(volume));
    const TPlay play = Play({{"--seconds", "1.5", "--volume", std::to_string(volume)}, Slot(0, 0, 0, tone)});
    ASSERT_EQ(play.ExitCode, 0) << play.Out << play.Err;
    EXPECT_NE(play.Out.find("effects: directsound"), std::string::npos) << play.Out;
    const double level = play.Sound.SteadyLevel(1000);
    if (volume == 100) {
      full = level;
      EXPECT_NEAR(level, 16384, 200);
    } else {
      EXPECT_NEAR(20 * std::log10(level / full), decibels, 0.2);
    }
  }
}

// A loop-from-start slot sounds at once and goes on; a fixed-pause slot
// sounds once every Interval1 seconds, a random-pause one after 1 or 2
// seconds (never 3), both first one pause after the start.
TEST_F(WindowsAudioTest, LoopAndPauseSchedulesHold) {
  const TPlay play = Play({{"--seconds", "5.5"}, Slot(0, 0, 0, Tone("loop.wav", 0.3, 440, 0.3)),
                           Slot(2, 1, 0, Tone("fixed.wav", 0.2, 660, 0.3, 44100, 1)),
                           Slot(1, 1, 3, Tone("random.wav", 0.2, 880, 0.3, 22050, 2, 8))});
  ASSERT_EQ(play.ExitCode, 0) << play.Out << play.Err;
  const TRecording& r = play.Sound;
  const auto loop = r.Heard(440, 1000), fixed = r.Heard(660, 1000), random = r.Heard(880, 1000);
  // A 0.3 s sound heard for seconds: it loops (a loaded machine may starve
  // Wine's mixer for a moment, so a short break is allowed).
  ASSERT_FALSE(loop.empty());
  EXPECT_GT(r.HeardSeconds(440, 1000), 4.0) << Stretches(loop);
  for (const auto& [label, stretches, most] : {std::tuple{"fixed", fixed, 1.0}, std::tuple{"random", random, 2.0}}) {
    SCOPED_TRACE(label);
    ASSERT_GE(stretches.size(), 2u) << Stretches(stretches);
    EXPECT_GT(stretches[0].first - loop[0].first, 0.8) << "one pause after the start";
    for (size_t i = 0; i < stretches.size(); ++i) {
      EXPECT_LT(stretches[i].second - stretches[i].first, 0.35) << "played once, not looping: " << Stretches(stretches);
      if (i == 0) continue;
      const double pause = stretches[i].first - stretches[i - 1].first;
      EXPECT_GT(pause, 0.8) << Stretches(stretches);
      EXPECT_LT(pause, most + 0.3) << Stretches(stretches);
    }
  }
  EXPECT_GE(fixed.size(), 3u);
}

// Eight slots play together, whatever their wave format (8- or 16-bit, mono
// or stereo, any rate, ffmpeg's extra chunks); a missing or damaged file
// silences only its own slot, and the damaged one is named.
TEST_F(WindowsAudioTest, EightSlotsPlayTogetherAndABadFileSilencesOnlyItsSlot) {
  // Multiples of 20 Hz: whole periods in each 50 ms window, so no tone leaks into another's level.
  const int hertz[8] = {300, 460, 600, 760, 900, 1060, 1200, 1360};
  std::vector<std::vector<std::string>> arguments = {{"--seconds", "2"}};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "t" + std::to_string(i) + ".wav";
    std::string file;
    if (i == 3) {
      file = dir / name;
      Shell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=760:sample_rate=32000:duration=0.5' "
            "-filter:a volume=0.8 -c:a pcm_s16le " + Quote(file));
    } else if (i == 5) {
      file = dir / name;  // never written
    } else if (i == 6) {
      file = dir / name;
      testsupport::WriteText(file, "not a sound at all");
    } else {
      file = Tone(name, 0.5, hertz[i], 0.1, i % 2 ? 44100 : 48000, i % 3 ? 2 : 1, i == 7 ? 8 : 16);
    }
    arguments.push_back(Slot(0, 0, 0, file));
  }
  const TPlay play = Play(arguments);
  ASSERT_EQ(play.ExitCode, 0) << play.Out << play.Err;
  EXPECT_NE(play.Out.find("slot 6: " + WindowsName(dir / "t6.wav") + ": not a RIFF WAVE file"), std::string::npos)
      << play.Out;
  const TRecording& r = play.Sound;
  // A moment at which the first slot is heard, well inside the run.
  const auto first = r.Heard(300, 1000);
  ASSERT_FALSE(first.empty());
  const double at = (first.front().first + first.front().second) / 2;
  for (int i = 0; i < 8; ++i) {
    if (i == 5 || i == 6)
      EXPECT_LT(r.Level(hertz[i], at), 100) << "slot " << i;
    else
      EXPECT_GT(r.Level(hertz[i], at), 1500) << "slot " << i;
  }
}

// The music through MCI: WAV on waveaudio, MP3 on mpegvideo. It starts again
// from the beginning at its real end, so a one-second file is heard for
// longer than a second; the MP3 player takes the music volume.
TEST_F(WindowsAudioTest, MusicPlaysWavAndMp3AndStartsAgainAtItsEnd) {
  const std::string wav = Tone("music.wav", 1.0, 880, 0.5, 44100), mp3 = Mp3Tone("music.mp3", 1.0, 880);
  double mp3Full = 0;
  for (const auto& [file, volume] : {std::pair{wav, 100}, std::pair{mp3, 100}, std::pair{mp3, 50}}) {
    SCOPED_TRACE(file + " at " + std::to_string(volume));
    const TPlay play =
        Play({{"--seconds", volume == 100 ? "4" : "1.5", "--music", WindowsName(file), "--music-volume",
               std::to_string(volume)}});
    ASSERT_EQ(play.ExitCode, 0) << play.Out << play.Err;
    EXPECT_NE(play.Out.find("music: playing"), std::string::npos) << play.Out;
    const double level = play.Sound.SteadyLevel(880);
    EXPECT_GT(level, 1000);
    if (volume == 100) {
      EXPECT_GT(play.Sound.HeardSeconds(880, level / 4), 1.5) << "started again at its end";
      if (file == mp3) mp3Full = level;
    } else {
      EXPECT_LT(level, mp3Full * 0.7);
    }
  }
}

// A music file that does not open gives no music and nothing else changes:
// the effects play on.
TEST_F(WindowsAudioTest, AMusicFileThatDoesNotOpenGivesNoMusic) {
  const std::string effect = Tone("effect.wav", 0.3, 440, 0.3);
  const std::string damaged = dir / "damaged.mp3";
  testsupport::WriteText(damaged, "not music");
  for (const std::string& music : {dir / "missing.wav", damaged}) {
    SCOPED_TRACE(music);
    const TPlay play = Play({{"--seconds", "1.5", "--music", WindowsName(music)}, Slot(0, 0, 0, effect)});
    ASSERT_EQ(play.ExitCode, 0) << play.Out << play.Err;
    EXPECT_NE(play.Out.find("music: none"), std::string::npos) << play.Out;
    EXPECT_GT(play.Sound.SteadyLevel(440), 5000);
  }
}

// A machine without audio: DirectSound does not start, the wave player stands
// in for slot 0 and finds no device either; the saver plays on silently.
TEST_F(WindowsAudioTest, WithoutASoundDeviceItPlaysSilently) {
  const TPlay play = Play({{"--seconds", "1", "--music", WindowsName(Tone("music.wav", 0.5, 880, 0.5))},
                           Slot(0, 0, 0, Tone("effect.wav", 0.3, 440, 0.3))},
                          false);
  EXPECT_EQ(play.ExitCode, 0) << play.Out << play.Err;
  EXPECT_NE(play.Out.find("effects: wave player"), std::string::npos) << play.Out;
}

// What a slot takes of a wave file, as real encoders write it, and what it
// says of one it cannot play (one line naming the file).
TEST_F(WindowsAudioTest, WaveFilesAreReadAsABufferTakesThem) {
  const std::string tone = Tone("plain.wav", 0.1, 500, 0.5);
  // sox's tone with a chunk of odd length (and its pad byte) before the format.
  std::vector<uint8_t> odd = testsupport::ReadBytes(tone);
  const std::vector<uint8_t> junk = {'j', 'u', 'n', 'k', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  odd.insert(odd.begin() + 12, junk.begin(), junk.end());
  testsupport::WriteBytes(dir / "odd.wav", odd);
  // Cut short in the middle of a sample frame.
  std::vector<uint8_t> cut = testsupport::ReadBytes(tone);
  cut.resize(44 + 4 * 100 + 3);
  testsupport::WriteBytes(dir / "cut.wav", cut);
  Shell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=500:sample_rate=22050:duration=0.1' -c:a pcm_u8 " +
        Quote(dir / "ffmpeg8.wav"));
  Shell("sox -n -r 44100 -e floating-point -b 32 -c 2 " + Quote(dir / "float.wav") + " synth 0.1 sine 500");
  std::vector<uint8_t> empty = testsupport::ReadBytes(tone);
  empty.resize(44);
  empty[40] = empty[41] = empty[42] = empty[43] = 0;
  testsupport::WriteBytes(dir / "empty.wav", empty);
  testsupport::WriteText(dir / "text.wav", "RIFF but not really");

  const std::pair<std::string, std::string> cases[] = {
      {tone, "ok 2 channels, 48000 Hz, 16 bits, 4800 frames"},
      {Tone("mono8.wav", 0.1, 500, 0.5, 8000, 1, 8), "ok 1 channels, 8000 Hz, 8 bits, 800 frames"},
      {dir / "ffmpeg8.wav", "ok 1 channels, 22050 Hz, 8 bits, 2205 frames"},
      {dir / "odd.wav", "ok 2 channels, 48000 Hz, 16 bits, 4800 frames"},
      {dir / "cut.wav", "ok 2 channels, 48000 Hz, 16 bits, 100 frames"},
      {Tone("24bit.wav", 0.1, 500, 0.5, 44100, 2, 24), ": 24-bit samples: only 8 or 16"},
      {Tone("three.wav", 0.1, 500, 0.5, 44100, 3), ": 3 channels: only mono or stereo"},
      {dir / "float.wav", ": format 3 is not PCM"},
      {dir / "empty.wav", ": no samples"},
      {dir / "text.wav", ": not a RIFF WAVE file"},
      {dir / "missing.wav", ": cannot be opened"},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    TProcess check({"wine", FPlayer, "--check", WindowsName(file)});
    const int code = check.Wait();
    std::string out = check.Out();
    std::erase(out, '\r');
    if (expected.rfind("ok", 0) == 0) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(out, expected + "\n");
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(out.rfind(WindowsName(file) + expected, 0), 0u) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
  }
}

// The Windows saver as a person hears it: a saver packed with the Windows
// engine, with a looping sound at "Sound" volume 50 and MP3 music, played full
// screen under Wine: both are heard, the sound at a tenth of its amplitude,
// and both stop when a key closes the saver.
TEST_F(WindowsAudioTest, TheSaverPlaysItsSoundAndMusicUntilAKeyClosesIt) {
  const char* engine = std::getenv("VELMORA_WINDOWS_ENGINE");
  if (!engine || !fs::exists(engine)) GTEST_SKIP() << "no StandAloneScr.exe in the Windows build";
  const std::string scene = dir / "scene";
  fs::create_directories(scene);
  Tone("scene/loop.wav", 0.4, 440, 0.5);
  Shell("/usr/bin/convert -size 320x200 xc:'#3060A0' " + Quote(scene + "/background.png"));
  testsupport::WriteText(scene + "/Lake.ini", "[Scene]\nTitle=Loud Lake\nBackground=background.png\n\n"
                                              "[Sound1]\nFile=loop.wav\nPlayMode=0\n");
  const std::string tool = Quote(testsupport::ToolPath());
  Shell(tool + " make-project " + Quote(scene + "/Lake.ini") + " --out " + Quote(scene + "/Lake.zqp"));
  Shell(tool + " pack " + Quote(scene + "/Lake.zqp") + " --engine " + Quote(engine) + " --music " +
        Quote(Mp3Tone("music.mp3", 2.0, 880)) + " --sound-volume 50 --out " + Quote(dir / "Lake.scr"));

  const size_t from = FServer->Written();
  TProcess saver({"wine", dir / "Lake.scr", "/S"}, FServer->Env(), dir / "saver.log");
  const auto heard = [&] {
    const TRecording r = FServer->Since(from);
    return r.HeardSeconds(440, 800) > 1.0 && r.HeardSeconds(880, 800) > 1.0;
  };
  const auto end = Clock::now() + 90s;
  while (!heard() && saver.Running() && Clock::now() < end) std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(saver.Running()) << testsupport::ReadText(dir / "saver.log");
  FServer->X().Run("xdotool key space");
  EXPECT_EQ(saver.WaitExit(60s), 0) << testsupport::ReadText(dir / "saver.log");
  const size_t closed = FServer->Written();
  std::this_thread::sleep_for(1500ms);

  const TRecording playing = FServer->Since(from, closed), after = FServer->Since(closed);
  EXPECT_GT(playing.HeardSeconds(880, 800), 1.0) << "the music";
  EXPECT_NEAR(20 * std::log10(playing.SteadyLevel(440) / 16384), -20, 0.2) << "the sound at volume 50";
  // Once what was under way has come through the server: silence.
  for (double t = 0.8; t + 0.05 < after.Seconds(); t += 0.05) {
    EXPECT_LT(after.Level(440, t), 30) << t;
    EXPECT_LT(after.Level(880, t), 30) << t;
  }
}

}  // namespace
