// The Windows configuration dialog, "/P" and "/A" under Wine on an X server
// of the test's own: the dialog worked through its controls' messages by a
// driver program, the settings file read back afterwards, the screen read by
// screenshots and compared with what the Linux drawing code makes of the same
// saver. Each test boots a Wine prefix of its own and removes it. Skipped
// without the Windows build (make windows) or Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "ContainerBuilder.h"
#include "ProjectBuilder.h"
#include "TProcess.h"
#include "TWineSession.h"
#include "TXSession.h"
#include "TestSupport.h"
#include "platform/TBitmap32.h"
#include "scene/PreviewDraw.h"
#include "scene/TConfigLogic.h"
#include "scene/TSceneRunner.h"

using namespace velmora;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string WindowsTests = VELMORA_WINDOWS_BUILD "/tests";
const std::string RunProgram = WindowsTests + "/velmora-winconfig-run.exe";
const std::string DriverProgram = WindowsTests + "/velmora-winconfig-driver.exe";
const std::string WindowsEngine = VELMORA_WINDOWS_BUILD "/StandAloneScr.exe";
// Limit for one process to end. WaitExit has no value when it runs out, which Wine() turns into -1
// and Drive() into the status "hung", so a hang shows up as a failed comparison with 0.
constexpr auto Bound = std::chrono::seconds(120);

// The Windows name of a file of ours (Wine's drive Z: is the root).
std::string WinPath(const std::string& path) {
  // The path must be absolute: /tmp/t/Blocks.scr becomes Z:\tmp\t\Blocks.scr, while Windows would
  // read "Z:" and a relative name against the current folder of that drive.
  std::string p = "Z:" + path;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// "key=value" lines.
std::map<std::string, std::string> Values(const std::string& output) {
  std::map<std::string, std::string> values;
  // Windows programs end lines with CR LF and getline removes only the LF, so a CR left in would
  // spoil comparisons of the values. Lines without "=" are skipped, the first "=" splits ("a=b=c"
  // gives a and "b=c"), and a repeated key keeps its last value.
  std::istringstream in(WithoutCarriageReturns(output));
  for (std::string line; std::getline(in, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  return values;
}

// A saver whose background is a grid of flat 16 x 16 blocks in distinct
// colours (JPEG 4:4:4 at quality 100: the blocks decode alike in libjpeg and
// in Windows' codecs, so the stretched pictures can be compared closely, and
// a row or column out of place shows at every block edge).
// Engine: the program the container is appended to (default: a stand-in text).
std::string WriteBlockSaver(const std::string& folder, const std::string& description, bool snow,
                            const std::string& engine = "") {
  // The picture starts as 8 x 6 pixels, each enlarged 16 times without blending to make 128 x 96.
  // Red rises by about 36 from column to column, green by 51 from row to row, and blue alternates
  // between 0 and 204, so any two blocks side by side or one above the other differ far more than
  // the tolerance of 2 used by the tests.
  const std::string jpeg = folder + "/blocks.jpg";
  CommandResult r = Run("/usr/bin/convert -size 8x6 xc:black -channel R -fx 'i/7' -channel G -fx 'j/5' "
                        "-channel B -fx '(i+j)%2*0.8' +channel -filter point -resize 128x96 -quality 100 "
                        "-sampling-factor 4:4:4 '" + jpeg + "' 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error(r.Output);
  ProjectFileBytes project;
  project.Title = "Blocks";
  project.Description = description;
  project.Background = ReadBytes(jpeg);
  project.MaskCode = {128, 96, 128 * 96 * 10};
  if (snow) project.Weather = {1, 300, 10, 5, 5, 9};
  // The container goes after the program's bytes. The text is enough when RunProgram is given the
  // saver as an argument; the test that starts the saver itself passes a real engine.
  std::vector<uint8_t> file = engine.empty() ? TextBytes("stand-in executable\n") : ReadBytes(engine);
  const std::vector<uint8_t> container =
      MakeContainer({TextBytes("[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n"), project.Bytes()});
  file.insert(file.end(), container.begin(), container.end());
  const std::string path = folder + "/Blocks.scr";
  WriteBytes(path, file);
  return path;
}

// The largest difference of a channel between a screenshot (raw RGB bytes)
// and a picture.
int LargestDifference(const std::vector<uint8_t>& rgb, const TBitmap32& picture) {
  // 256 is more than two channel bytes can differ, so a failed screenshot, which arrives here as
  // an empty vector, or one cut off at the screen's edge can never pass for a match.
  if (rgb.size() != size_t(picture.Width()) * size_t(picture.Height()) * 3) return 256;
  int largest = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor32 c = picture.Pixel(x, y);
      // Rows follow each other without padding, three bytes a pixel: in a picture 243 wide, pixel
      // (2, 1) starts at byte (243 + 2) * 3 = 735.
      const uint8_t* p = &rgb[(size_t(y) * size_t(picture.Width()) + size_t(x)) * 3];
      largest = std::max({largest, std::abs(p[0] - int(RedOf(c))), std::abs(p[1] - int(GreenOf(c))),
                          std::abs(p[2] - int(BlueOf(c)))});
    }
  return largest;
}

// Gives a test its folder, X server and Wine prefix. The dialog and the driver are separate
// processes that meet only because both get `env`, and with it the same prefix and display:
// StartDialog launches the one, Drive works it through the other, and ScreenPart looks at the
// result from outside Wine. Files that a test makes go into `dir`, among them the saver and its
// settings file.
class WinConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    VELMORA_REQUIRE_WINE({RunProgram, DriverProgram});
    fs::create_directory(dir / "logs");
    x = std::make_unique<TXSession>(1024, 768, false, dir / "logs");
    env = x->Env();
    env["WINEPREFIX"] = dir / "prefix";
    env["WINEDEBUG"] = "-all";
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    // Set before wineboot runs, because a boot that fails half way can leave a wineserver behind
    // that TearDown still has to stop.
    booted = true;
    ASSERT_EQ(Wine({"wineboot", "-i"}), 0) << "the Wine prefix did not start";
    // Without a window manager every hide of a top-level window stalls otherwise.
    ASSERT_EQ(Wine({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"}), 0);
    // Finds the user's folder by listing what wineboot made: Public is dropped and the first name
    // left is taken, up to its line end.
    const std::string user = testsupport::Run("ls '" + dir / "prefix/drive_c/users" + "' | grep -vx Public | head -1").Output;
    temp = dir / ("prefix/drive_c/users/" + WithoutCarriageReturns(user.substr(0, user.find('\n'))) + "/Temp");
  }

  void TearDown() override {
    // googletest calls TearDown after a skipped or failed SetUp too, when there may be no prefix
    // to stop.
    if (!booted) return;
    // wineserver and its services outlive the last program by seconds.
    Wine({"wineserver", "-k"});
    // Waits until the server has gone. The X server is still up at this point, since the fixture's
    // members are destroyed after TearDown.
    Wine({"wineserver", "-w"});
  }

  // A Wine command to its end (bounded); its exit code.
  int Wine(const std::vector<std::string>& argv) {
    TProcess p(argv, env, "/dev/null");
    const std::optional<int> code = p.WaitExit(Bound);
    return code ? *code : -1;
  }

  // The dialog of `saver`, running until the driver ends it.
  std::unique_ptr<TProcess> StartDialog(const std::string& saver) {
    // Wine accepts a Unix path for the program it starts but passes the other arguments on as they
    // are, so the saver needs its Windows name.
    return std::make_unique<TProcess>(std::vector<std::string>{"wine", RunProgram, WinPath(saver), "/c"}, env);
  }

  // The driver's steps; their "key=value" findings and its exit code in "status".
  std::map<std::string, std::string> Drive(const std::vector<std::string>& steps) {
    // Some steps take the word after them as their argument, as in "speed", "3". Each call starts
    // a new driver that knows nothing of the one before, so a list for an open dialog begins with
    // "wait-dialog" again. The dialog itself outlives the driver, which lets a test take
    // screenshots between two calls.
    std::vector<std::string> argv = {"wine", DriverProgram};
    argv.insert(argv.end(), steps.begin(), steps.end());
    TProcess driver(argv, env);
    const std::optional<int> code = driver.WaitExit(Bound);
    std::map<std::string, std::string> values = Values(driver.Out());
    // Stored last, so that a finding printed under the same name cannot hide how the driver ended.
    values["status"] = code ? std::to_string(*code) : "hung";
    return values;
  }

  // Screenshot of a part of the screen as raw RGB bytes.
  std::vector<uint8_t> ScreenPart(int width, int height, int left, int top, const std::string& keepAs = "") {
    const std::string shot = dir / "shot.png";
    const CommandResult r = x->Screenshot("root", shot);
    // An empty result stands for a failure, and LargestDifference rates it 256.
    if (r.ExitCode != 0) return {};
    if (!keepAs.empty()) fs::copy_file(shot, keepAs, fs::copy_options::overwrite_existing);
    const std::string raw = dir / "part.rgb";
    // ImageMagick's geometry form: 243 x 180 pixels at (300, 200) is "243x180+300+200". With a
    // depth of 8, the rgb: output is bare bytes without a header, width * height * 3 of them when
    // the part lies wholly on the screen.
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" +
                             std::to_string(top);
    if (testsupport::Run("/usr/bin/convert '" + shot + "' -crop " + crop + " +repage -depth 8 'rgb:" + raw + "' 2>&1").ExitCode != 0)
      return {};
    return ReadBytes(raw);
  }

  // The preview control's place on the screen from the driver's "preview=WxH+X+Y".
  std::vector<uint8_t> PreviewPart(const std::string& place, const std::string& keepAs = "") {
    int w = 0, h = 0, left = 0, top = 0;
    // Fewer than four numbers, as in "none", means there is no control to look at.
    if (std::sscanf(place.c_str(), "%dx%d+%d+%d", &w, &h, &left, &top) != 4) return {};
    return ScreenPart(w, h, left, top, keepAs);
  }

  // What the Linux dialog shows before Auto Preview: the still picture.
  TBitmap32 LinuxStill(const std::string& saver) {
    // No test makes none.ini, so stored settings play no part in this picture. The separate
    // temporary folder keeps the Linux side's files out of `temp`, which the tests check for
    // leftovers.
    TConfigLogic logic({saver, dir / "none.ini", "reference", dir / "linux-temp"});
    fs::create_directories(dir / "linux-temp");
    logic.Open();
    TBitmap32 still(TConfigLogic::PreviewWidth, TConfigLogic::PreviewHeight);
    logic.DrawStill(still);
    return still;
  }

  // A folder that does not exist counts as empty. Ask only after the program has ended, since it
  // may still be removing its files before that.
  bool TempIsEmpty() const { return !fs::exists(temp) || fs::is_empty(temp); }

  // Declared before `x`, hence destroyed after it: the X server's logs lie in this folder.
  TempDir dir;
  std::unique_ptr<TXSession> x;
  std::map<std::string, std::string> env;
  // Linux path of the temporary folder inside the prefix, known once SetUp has booted it.
  std::string temp;
  bool booted = false;
};

// ---- The dialog ---------------------------------------------------------------

TEST_F(WinConfigTest, DialogShowsTheSettingsTheProjectAndItsTexts) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "Flat blocks of colour.", false);
  const std::string settings = dir / "Blocks.ini";
  struct TCase {
    const char* Name;
    const char* Stored;  // nullptr: no settings file
    std::map<std::string, std::string> Shown;
  };
  // "speed" is the position of the bar and not the stored number: Speed=75 shows as 7.
  // Proportional can be changed only while Stretch is on, so Stretch=0 disables it but leaves its
  // tick. ClockPos may be hexadecimal, and 7 lies beyond the four corners, which leaves nothing
  // selected (-1).
  const TCase cases[] = {
      {"no settings file", nullptr,
       {{"speed", "10"}, {"stretch", "1"}, {"proportional", "0"}, {"proportional-enabled", "1"}, {"sound", "1"},
        {"music", "1"}, {"showclock", "0"}, {"clockpos", "1"}, {"autopreview", "0"}}},
      {"stored settings", "[Config]\r\nSpeed=75\r\nStretch=0\r\nProportional=1\r\nSound=yes\r\nMusic=0\r\n"
                          "ShowClock=1\r\nClockPos=0x2\r\n",
       {{"speed", "7"}, {"stretch", "0"}, {"proportional", "1"}, {"proportional-enabled", "0"}, {"sound", "1"},
        {"music", "0"}, {"showclock", "1"}, {"clockpos", "2"}}},
      {"a speed without a table entry", "[Config]\r\nSpeed=10\r\nClockPos=7\r\n", {{"speed", "0"}, {"clockpos", "-1"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Has to be on disk before the dialog starts, which reads it while opening.
    if (c.Stored) WriteText(settings, c.Stored);
    auto dialog = StartDialog(saver);
    const auto shown = Drive({"wait-dialog", "state", "click", "cancel", "wait-closed"});
    ASSERT_EQ(shown.at("status"), "0");
    for (const auto& [key, value] : c.Shown) EXPECT_EQ(shown.at(key), value) << key;
    // Waiting for the process itself comes before the checks of the files: the window can be gone
    // while the program is still cleaning up.
    EXPECT_EQ(dialog->WaitExit(Bound), 0);
    if (c.Stored)
      EXPECT_EQ(ReadText(settings), c.Stored) << "Cancel writes nothing";
    else
      EXPECT_FALSE(fs::exists(settings)) << "Cancel makes no file";
    EXPECT_TRUE(TempIsEmpty()) << "the unpacked files and the private folder are gone";
    // The cases share one saver, so a file left here would become the next case's settings.
    fs::remove(settings);
  }

  // The layout and texts, and the still picture as the Linux dialog draws it.
  auto dialog = StartDialog(saver);
  // No closing step this time: the dialog has to stay on the screen for the screenshot below, and
  // a second driver cancels it afterwards.
  const auto shown = Drive({"wait-dialog", "state"});
  ASSERT_EQ(shown.at("status"), "0");
  const std::map<std::string, std::string> expected = {
      {"caption", "Configuration"},  {"title", "Blocks"},           {"description", "Flat blocks of colour."},
      {"speed-label", "Speed"},      {"reset-text", "Reset"},       {"stretch-text", "Stretch"},
      {"autopreview-text", "Auto Preview"}, {"ok-text", "OK"},      {"cancel-text", "Cancel"},
      {"clock-entries", "Top Left|Top Right|Bottom Left|Bottom Right"},
      {"speed-range", "0-20"},       {"speed-ticks", "5"},          {"client", "456x323"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(shown.at(key), value) << key;
  // Only the size is fixed, "243x180+" being the first eight characters; where the window lands is
  // left open and read from the rest.
  ASSERT_EQ(shown.at("preview").substr(0, 8), "243x180+");
  const std::vector<uint8_t> still = PreviewPart(shown.at("preview"), WINCONFIG_OUTPUT "/winconfig-dialog.png");
  EXPECT_LE(LargestDifference(still, LinuxStill(saver)), 2) << "the still picture is the Linux dialog's";
  EXPECT_EQ(Drive({"wait-dialog", "click", "cancel", "wait-closed"}).at("status"), "0");
  EXPECT_EQ(dialog->WaitExit(Bound), 0);
}

// Compares the whole file after OK, so the order of the keys, foreign sections, comments and blank
// lines count as well as the values. Carriage returns are taken out first because some cases store
// bare line feeds.
TEST_F(WinConfigTest, OkWritesTheControlsInTheSettingsOrder) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  const std::string settings = dir / "Blocks.ini";
  struct TCase {
    const char* Name;
    const char* Stored;  // nullptr: no settings file
    std::vector<std::string> Steps;
    const char* Written;  // line ends aside
  };
  // Bar position 3 is written as Speed=45, while a bar that was not moved gives back the stored
  // 77. Keys already there keep their place, and missing ones are added at the end of [Config],
  // ahead of the blank line before [Later]. In the last case Proportional is clicked before
  // Stretch, because turning Stretch off disables it.
  const TCase cases[] = {
      {"a new file with the moved speed and no corner", nullptr, {"speed", "3", "clock", "-1"},
       "[Config]\nSpeed=45\nStretch=1\nProportional=0\nSound=1\nMusic=1\nClockPos=-1\nShowClock=0\n"},
      {"the untouched speed goes back as stored, the rest kept",
       "; by hand\n[Display]\nMonitor=2\n\n[Config]\nSpeed=77\nExtra=yes\n\n[Later]\nKey=1\n",
       {"click", "sound", "click", "showclock", "clock", "3"},
       "; by hand\n[Display]\nMonitor=2\n\n[Config]\nSpeed=77\nExtra=yes\nStretch=1\nProportional=0\nSound=0\n"
       "Music=1\nClockPos=3\nShowClock=1\n\n[Later]\nKey=1\n"},
      {"Reset goes to 100; Stretch off keeps Proportional as ticked", "[Config]\nSpeed=45\n",
       {"click", "proportional", "click", "stretch", "click", "music", "click", "reset"},
       "[Config]\nSpeed=100\nStretch=0\nProportional=1\nSound=1\nMusic=0\nClockPos=1\nShowClock=0\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears what OK wrote in the case before, so that a case with nullptr really starts without a
    // file.
    fs::remove(settings);
    if (c.Stored) WriteText(settings, c.Stored);
    auto dialog = StartDialog(saver);
    std::vector<std::string> steps = {"wait-dialog"};
    steps.insert(steps.end(), c.Steps.begin(), c.Steps.end());
    steps.insert(steps.end(), {"state", "click", "ok", "wait-closed"});
    const auto shown = Drive(steps);
    ASSERT_EQ(shown.at("status"), "0") << "the dialog closes on OK";
    EXPECT_EQ(dialog->WaitExit(Bound), 0);
    EXPECT_EQ(WithoutCarriageReturns(ReadText(settings)), c.Written);
    EXPECT_TRUE(TempIsEmpty());
  }
}

// Changes several controls and then leaves by each of the two ways out. The stored text is
// compared byte for byte, carriage returns included, so even rewriting the same values in another
// form would fail.
TEST_F(WinConfigTest, CancelAndTheCloseButtonWriteNothing) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  const std::string settings = dir / "Blocks.ini";
  const std::string stored = "[Config]\r\nSpeed=75\r\nSound=0\r\n";
  for (const char* end : {"cancel", "close"}) {
    SCOPED_TRACE(end);
    WriteText(settings, stored);
    auto dialog = StartDialog(saver);
    // Auto Preview is ticked last because moving the speed bar unticks it; this way the dialog is
    // left while the preview is on.
    std::vector<std::string> steps = {"wait-dialog", "speed", "20", "click", "sound", "click", "stretch",
                                      "clock", "0", "click", "autopreview"};
    if (std::string(end) == "cancel")
      steps.insert(steps.end(), {"click", "cancel"});
    else
      steps.push_back("close");
    steps.push_back("wait-closed");
    EXPECT_EQ(Drive(steps).at("status"), "0");
    EXPECT_EQ(dialog->WaitExit(Bound), 0);
    EXPECT_EQ(ReadText(settings), stored);
    EXPECT_TRUE(TempIsEmpty());
  }
}

TEST_F(WinConfigTest, ARefusedWriteShowsTheBoxAndKeepsTheDialogOpen) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  // A folder where the settings file would go: no one can write the file.
  fs::create_directory(dir / "Blocks.ini");
  auto dialog = StartDialog(saver);
  // Auto Preview is turned on first so that "state" can show that OK turned it off even though the
  // write failed. "expect-error" comes before "state" because the message box stands over the
  // dialog until it is dealt with.
  const auto shown = Drive({"wait-dialog", "click", "autopreview", "click", "ok", "expect-error", "state"});
  ASSERT_EQ(shown.at("status"), "0");
  EXPECT_EQ(shown.at("error"), "Unable to write to " + WinPath(dir / "Blocks.ini"));
  EXPECT_EQ(shown.at("error-owner"), "dialog");
  EXPECT_EQ(shown.at("autopreview"), "0") << "OK stopped the preview";
  EXPECT_TRUE(dialog->Running()) << "the dialog stays open";
  // After the refused write the dialog still has to obey Cancel, and the program then ends with 0
  // like any cancelled one.
  EXPECT_EQ(Drive({"wait-dialog", "click", "cancel", "wait-closed"}).at("status"), "0");
  EXPECT_EQ(dialog->WaitExit(Bound), 0);
  EXPECT_TRUE(fs::is_empty(dir / "Blocks.ini")) << "nothing half-written is left";
  EXPECT_TRUE(TempIsEmpty());
}

// Uses the Linux still as the fixed point: the dialog must match it before Auto Preview, differ
// from it once snow falls, and stop changing when the speed bar moves.
TEST_F(WinConfigTest, AutoPreviewPlaysTheSceneAndTheSpeedBarStopsIt) {
  // Snow falls over the blocks: the preview changes from frame to frame.
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", true);
  auto dialog = StartDialog(saver);
  auto shown = Drive({"wait-dialog", "state"});
  ASSERT_EQ(shown.at("status"), "0");
  const std::string place = shown.at("preview");
  const std::vector<uint8_t> still = PreviewPart(place);
  const TBitmap32 linuxStill = LinuxStill(saver);
  ASSERT_LE(LargestDifference(still, linuxStill), 2) << "no snow before Auto Preview";

  ASSERT_EQ(Drive({"wait-dialog", "click", "autopreview"}).at("status"), "0");
  // Until the snow shows (bounded only against a hang, not timed).
  std::vector<uint8_t> playing;
  // The test for an empty screenshot is needed because a failed one rates 256 and would otherwise
  // end the loop as if snow had been seen.
  for (int i = 0; i < 200 && (playing.empty() || LargestDifference(playing, linuxStill) <= 2); ++i)
    playing = PreviewPart(place, WINCONFIG_OUTPUT "/winconfig-auto-preview.png");
  EXPECT_GT(LargestDifference(playing, linuxStill), 2) << "the preview plays";

  shown = Drive({"wait-dialog", "speed", "5", "state"});
  EXPECT_EQ(shown.at("autopreview"), "0") << "moving the bar unticks Auto Preview";
  const std::vector<uint8_t> stopped = PreviewPart(place);
  // Run only for the time it takes: a preview still playing would draw further snow meanwhile. The
  // two screenshots must then be equal to the byte, with no tolerance, as nothing was redrawn.
  Drive({"wait-dialog", "state"});
  EXPECT_EQ(PreviewPart(place), stopped) << "the preview stands still";
  EXPECT_EQ(Drive({"wait-dialog", "click", "cancel", "wait-closed"}).at("status"), "0");
  EXPECT_EQ(dialog->WaitExit(Bound), 0);
  EXPECT_TRUE(TempIsEmpty());
}

// ---- "/P" -------------------------------------------------------------------------

TEST_F(WinConfigTest, PreviewMakesItsChildAtTheHostsSizeAndEndsWithTheHost) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  for (auto [w, h] : {std::pair<std::string, std::string>{"152", "112"}, {"400", "300"}}) {
    const std::string size = w + "x" + h;
    SCOPED_TRACE(size);
    // Here the driver starts the preview program in its own host window, so the program's name is
    // given in Windows form too. Width and height stay strings because they are passed on as
    // arguments and joined into the expected "152x112+0+0".
    const auto shown = Drive({"host-preview", WinPath(RunProgram), WinPath(saver), w, h});
    EXPECT_EQ(shown.at("status"), "0");
    EXPECT_EQ(shown.at("host"), size);
    EXPECT_EQ(shown.at("child"), size + "+0+0") << "the whole client area";
    EXPECT_EQ(shown.at("child-owner"), "preview");
    EXPECT_EQ(shown.at("child-style"), "child");
    EXPECT_EQ(shown.at("running-with-host"), "yes");
    EXPECT_EQ(shown.at("ended"), "0") << "it ends when the host goes";
    EXPECT_TRUE(TempIsEmpty()) << "the project file and the private folder are gone";
  }
}

// Covers a host that shows late and one that never does. The first gets its child at full size and
// the preview ends with 0; the second gets none and the preview ends with 1 before unpacking
// anything.
TEST_F(WinConfigTest, PreviewWaitsForItsHostToShowButNotForEver) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  const auto later = Drive({"host-preview-later", WinPath(RunProgram), WinPath(saver), "152", "112"});
  EXPECT_EQ(later.at("while-hidden"), "waiting");
  EXPECT_EQ(later.at("child"), "152x112+0+0") << "the child once the host shows";
  EXPECT_EQ(later.at("ended"), "0");

  // A host that never shows: the preview gives up with a message (the
  // driver waits twice as long as the preview does).
  const std::vector<std::string> argv = {"wine", DriverProgram, "host-preview-never", WinPath(RunProgram),
                                         WinPath(saver), "152", "112"};
  TProcess never(argv, env);
  // Asks only that the driver ends within the bound; its own exit code is left aside, and the
  // preview's is read from "ended".
  EXPECT_TRUE(never.WaitExit(Bound).has_value());
  const auto shown = Values(never.Out());
  EXPECT_EQ(shown.at("child"), "none");
  EXPECT_EQ(shown.at("ended"), "1");
  EXPECT_TRUE(TempIsEmpty()) << "nothing was unpacked";
}

TEST_F(WinConfigTest, PreviewRefusesAMissingOrWrongHostWindow) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  struct TCase {
    std::vector<std::string> Arguments;
    int Code;
    const char* Message;
  };
  // Exit code 2 means that the argument is missing or not a number, 1 that it is a number but no
  // window has it.
  const TCase cases[] = {
      {{"/p"}, 2, "needs the number of its host window"},
      {{"/p", "window"}, 2, "needs the number of its host window"},
      {{"/p", "123456"}, 1, "the window 123456 does not exist"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments.back());
    std::vector<std::string> argv = {"wine", RunProgram, WinPath(saver)};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    // No driver is needed, since these runs end by themselves; the reason is read from their
    // standard error.
    TProcess run(argv, env);
    EXPECT_EQ(run.WaitExit(Bound), c.Code);
    EXPECT_NE(run.Err().find(c.Message), std::string::npos) << run.Err();
    EXPECT_TRUE(TempIsEmpty());
  }
}

// Compares the Windows drawing with StretchOnto on the same background at two sizes. The reference
// is computed in this process, while the driver paints a real window that is then read off the
// screen.
TEST_F(WinConfigTest, PreviewDrawingIsTheLinuxPicture) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  TSceneRunner::TOptions options;
  options.ProgramFileName = "reference";
  options.TempFolder = dir / "linux-temp";
  fs::create_directories(options.TempFolder);
  TSceneRunner scene(options);
  scene.OpenProjectOnly(saver);
  for (auto [w, h] : {std::pair{152, 112}, std::pair{400, 300}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TBitmap32 expected(w, h);
    // Opaque white underneath, so that a pixel the stretching left out would show up in the
    // comparison.
    expected.Fill(0xFFFFFFFFu);
    StretchOnto(scene.Project().Background, expected);

    const std::string ready = dir / "ready";
    // The file is the signal that the driver may finish, and the round before has left one. Were
    // it still there, the window could close before its screenshot.
    fs::remove(ready);
    TProcess driver({"wine", DriverProgram, "draw-preview", WinPath(saver), std::to_string(w), std::to_string(h),
                     WinPath(ready)},
                    env);
    // Polls for at most 600 * 100 ms, one minute, and stops early when the driver has died; the
    // check for "origin" below then fails with its output.
    for (int i = 0; i < 600 && driver.Running() && driver.Out().find("ready") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto shown = Values(driver.Out());
    ASSERT_TRUE(shown.count("origin")) << driver.Out() << driver.Err();
    int left = 0, top = 0;
    ASSERT_EQ(std::sscanf(shown.at("origin").c_str(), "%d+%d", &left, &top), 2);
    const std::vector<uint8_t> screen =
        ScreenPart(w, h, left, top, WINCONFIG_OUTPUT "/winconfig-preview-" + std::to_string(w) + ".png");
    // Creating the file, empty as it is, releases the driver; it must come after the screenshot
    // and before the wait for its end.
    WriteText(ready, "");
    EXPECT_EQ(driver.WaitExit(Bound), 0);
    const int largest = LargestDifference(screen, expected);
    RecordProperty("LargestDifference" + std::to_string(w), largest);
    EXPECT_LE(largest, 2) << "the same stretched picture as on Linux";
  }
}

// A file without a container gets two different answers. The dialog reports it, opens empty and
// ends with 1 even though Cancel closed it; the preview draws no child and ends with 0.
TEST_F(WinConfigTest, ADamagedSaverIsToldByTheDialogAndEndsThePreview) {
  const std::string saver = dir / "Damaged.scr";
  WriteText(saver, "MZ this is no saver: no container at its end\n");
  auto dialog = StartDialog(saver);
  // The error box comes up before the dialog can be used, hence "expect-error" ahead of "state".
  const auto shown = Drive({"wait-dialog", "expect-error", "state", "click", "cancel", "wait-closed"});
  ASSERT_EQ(shown.at("status"), "0") << (shown.count("failed") ? shown.at("failed") : "");
  EXPECT_NE(shown.at("error").find(WinPath(saver)), std::string::npos) << shown.at("error");
  EXPECT_EQ(shown.at("title"), "") << "an empty dialog";
  EXPECT_EQ(dialog->WaitExit(Bound), 1);
  EXPECT_FALSE(fs::exists(dir / "Damaged.ini"));

  const auto preview = Drive({"host-preview", WinPath(RunProgram), WinPath(saver), "152", "112"});
  EXPECT_EQ(preview.at("child"), "none") << "nothing drawn";
  EXPECT_EQ(preview.at("ended"), "0");
  EXPECT_TRUE(TempIsEmpty()) << "nothing unpacked is left";
}

// ---- The saver program itself -------------------------------------------------------

TEST_F(WinConfigTest, TheSaverProgramRunsTheDialogThePreviewAndThePasswordChange) {
  // Asked again because SetUp names only the two test programs, and this test also needs the
  // engine. A skip here returns from the test body, and TearDown still stops the prefix.
  VELMORA_REQUIRE_WINE({WindowsEngine});
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false, WindowsEngine);
  // No argument, "/c" and "/c:" with a window number must all lead to the same dialog.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"/c"}, std::vector<std::string>{"/c:4242"}}) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments[0]);
    std::vector<std::string> argv = {"wine", saver};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    TProcess program(argv, env);
    const auto shown = Drive({"wait-dialog", "state", "click", "ok", "wait-closed"});
    ASSERT_EQ(shown.at("status"), "0");
    EXPECT_EQ(shown.at("title"), "Blocks");
    EXPECT_EQ(program.WaitExit(Bound), 0);
    EXPECT_TRUE(fs::exists(dir / "Blocks.ini")) << "OK wrote the settings beside the saver";
    // Each round has to write the file anew, or the check above would pass on the one left by the
    // round before.
    fs::remove(dir / "Blocks.ini");
  }

  // The saver is the program itself here and finds the container at its own end, so the place of
  // the saver argument stays empty.
  const auto preview = Drive({"host-preview", WinPath(saver), "", "200", "150"});
  EXPECT_EQ(preview.at("child"), "200x150+0+0");
  EXPECT_EQ(preview.at("ended"), "0");

  // Makes Wine's mpr library report the call on standard error, the one trace it leaves. Window
  // 123 appears there as 7B, padded to sixteen digits. The change of `env` ends with this test, as
  // each test has its own fixture object.
  env["WINEDEBUG"] = "-all,fixme+mpr";
  TProcess password({"wine", saver, "/a", "123"}, env);
  EXPECT_EQ(password.WaitExit(Bound), 0);
  EXPECT_NE(password.Err().find("PwdChangePasswordA \"SCRSAVE\" 000000000000007B 0"), std::string::npos)
      << password.Err();
  EXPECT_TRUE(TempIsEmpty());
}

// ---- "/A" -------------------------------------------------------------------------

TEST_F(WinConfigTest, PasswordChangeCallsTheSystemFunctionWhenThere) {
  const std::string saver = WriteBlockSaver(dir.Path().string(), "", false);
  // Wine's MPR.DLL has the function and says when it is called.
  env["WINEDEBUG"] = "-all,fixme+mpr";
  struct TCase {
    std::vector<std::string> Arguments;
    int Code;
    bool Called;
  };
  // 123 and 0x7B are the same window, so both must give the same call. Without a number the
  // program ends with 1. A library that is missing, or is there but lacks the function as
  // user32.dll does, is no error: the code is 0 and no call is made.
  const TCase cases[] = {
      {{"/a", "123"}, 0, true},
      {{"-A", "0x7B"}, 0, true},
      {{"/a"}, 1, false},
      {{"/a", "123", "--library", WinPath(dir / "missing.dll")}, 0, false},
      {{"/a", "123", "--library", "C:\\windows\\system32\\user32.dll"}, 0, false},
  };
  for (const TCase& c : cases) {
    // Cases with a library have four arguments and are named by its path at index 3; the others
    // are named by their last argument.
    SCOPED_TRACE(c.Arguments.size() > 2 ? c.Arguments[3] : c.Arguments.back());
    std::vector<std::string> argv = {"wine", RunProgram, WinPath(saver)};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    TProcess run(argv, env);
    EXPECT_EQ(run.WaitExit(Bound), c.Code) << run.Err();
    // Searches for the call with its arguments, so a call with the wrong window number counts as
    // none.
    const bool called = run.Err().find("PwdChangePasswordA \"SCRSAVE\" 000000000000007B 0") != std::string::npos;
    EXPECT_EQ(called, c.Called) << run.Err();
  }
}

}  // namespace
