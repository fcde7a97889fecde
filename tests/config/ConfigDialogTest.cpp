// The configuration dialog, running under a private X server with a window
// manager, driven through its controls as a user's clicks would drive them.
#include <gtest/gtest.h>

#include <gtkmm.h>
// After gtkmm: Xlib defines macros that clash with its names.
#include <X11/Xlib.h>
#undef Button1

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "TestSupport.h"
#include "config/TestX.h"
#include "config/TfmCOnfig.h"
#include "engine/SceneWriter.h"

using namespace velmora;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const TXSession* TheDisplay = nullptr;  // set by main

// Runs the main loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto context = Glib::MainContext::get_default();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (context->pending()) context->iteration(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// One saver with waves, objects and a description, shared by the tests.
class SaverFile {
public:
  static const std::string& Path() {
    static SaverFile file;
    return file.FPath;
  }

private:
  SaverFile() {
    scenewriter::TSceneSpec spec;
    spec.Width = 320;
    spec.Height = 200;
    FPath = scenewriter::WriteSceneSaver(FDir.Path().string(), spec);
  }
  TempDir FDir;
  std::string FPath;
};

class ConfigDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(temp);
    options.ContainerFile = SaverFile::Path();
    options.SettingsFile = dir / "Harbour.ini";
    options.ProgramFileName = "Harbour.scr";
    options.TempFolder = temp;
  }
  void TearDown() override {
    dialog.reset();
    PumpFor(20);
  }

  TfmCOnfig& Open() {
    dialog = std::make_unique<TfmCOnfig>(options);
    dialog->show();
    EXPECT_TRUE(PumpUntil([this] { return dialog->get_mapped(); }));
    return *dialog;
  }
  bool Closed() const { return !dialog->get_visible(); }
  int Position() const { return static_cast<int>(dialog->tbSpeed.get_value()); }

  TempDir dir;
  std::string temp = dir / "tmp";
  TfmCOnfig::TOptions options;
  std::unique_ptr<TfmCOnfig> dialog;
};

TEST_F(ConfigDialogTest, OpensWithTheDefaultsAndTheProjectWhenNoSettingsExist) {
  TfmCOnfig& d = Open();
  EXPECT_EQ(d.get_title(), "Configuration");
  EXPECT_FALSE(d.get_resizable());
  EXPECT_EQ(Position(), 10);
  EXPECT_EQ(d.ProjectSpeed(), 100);
  EXPECT_TRUE(d.cbStretch.get_active());
  EXPECT_FALSE(d.cbProportional.get_active());
  EXPECT_TRUE(d.cbProportional.get_sensitive());
  EXPECT_TRUE(d.cbSound.get_active());
  EXPECT_TRUE(d.cbMusic.get_active());
  EXPECT_FALSE(d.cbShowClock.get_active());
  EXPECT_EQ(d.cbClockPos.get_active_text(), "Top Right");
  EXPECT_FALSE(d.CheckBox1.get_active());
  EXPECT_FALSE(d.PreviewRunning());
  EXPECT_EQ(d.lblTitle.get_text(), "Scene 320x200");
  EXPECT_EQ(d.lblDesc.get_text(), "Six wave layers, 3 objects");
  // The still first view is the background, shrunk over the whole picture.
  const TBitmap32& still = d.PreviewBitmap();
  EXPECT_NE(still.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_NE(still.Pixel(242, 179), 0xFFFFFFFFu);
  EXPECT_NE(still.Pixel(0, 0), still.Pixel(121, 170)) << "sky above, landscape below";
  // The project is unpacked in the program's private folder meanwhile.
  struct stat st{};
  ASSERT_EQ(stat((temp + "/Harbour.scr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A screenshot of the dialog, decorated by the window manager.
  PumpFor(300);
  fs::create_directories(VELMORA_SCREENSHOTS);
  const std::string shot = std::string(VELMORA_SCREENSHOTS) + "/config-dialog.png";
  int x = 0, y = 0;
  d.get_window()->get_origin(x, y);
  const CommandResult r = TestX().Screenshot(
      "root", shot,
      std::to_string(d.get_width() + 40) + "x" + std::to_string(d.get_height() + 60) + "+" +
          std::to_string(std::max(0, x - 20)) + "+" + std::to_string(std::max(0, y - 40)));
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST_F(ConfigDialogTest, ShowsStoredSettings) {
  struct Case {
    std::string Text;
    int Position;
    int32_t ProjectSpeed;
    bool Stretch, Proportional, ProportionalEnabled, Sound, Music, ShowClock;
    int ClockPos;
  };
  const Case cases[] = {
      {"[Config]\nSpeed=75\n", 7, 75, true, false, true, true, true, false, 1},
      // No table entry: the nearest one shows, the stored speed runs.
      {"[Config]\nSpeed=77\n", 7, 77, true, false, true, true, true, false, 1},
      {"[Config]\nSpeed=55\n", 4, 55, true, false, true, true, true, false, 1},  // a tie takes the lower
      // Position 0 is where the bar starts: the speed still reaches the project.
      {"[Config]\nSpeed=10\n", 0, 10, true, false, true, true, true, false, 1},
      {"[Config]\nSpeed=500\nStretch=0\nProportional=1\n", 20, 500, false, true, false, true, true, false, 1},
      {"[Other]\nSpeed=20\n[config]\nSound=yes\nMusic=0\nShowClock=1\nClockPos=0x2\n", 10, 100, true, false, true,
       true, false, true, 2},
      {"[Config]\nClockPos=7\n", 10, 100, true, false, true, true, true, false, -1},
      // Read whole, not as its low byte: 258 (0x102) and -254 are no corner.
      {"[Config]\nClockPos=258\n", 10, 100, true, false, true, true, true, false, -1},
      {"[Config]\nClockPos=-254\n", 10, 100, true, false, true, true, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    WriteText(options.SettingsFile, c.Text);
    TfmCOnfig& d = Open();
    EXPECT_EQ(Position(), c.Position);
    EXPECT_EQ(d.ProjectSpeed(), c.ProjectSpeed);
    EXPECT_EQ(d.cbStretch.get_active(), c.Stretch);
    EXPECT_EQ(d.cbProportional.get_active(), c.Proportional);
    EXPECT_EQ(d.cbProportional.get_sensitive(), c.ProportionalEnabled);
    EXPECT_EQ(d.cbSound.get_active(), c.Sound);
    EXPECT_EQ(d.cbMusic.get_active(), c.Music);
    EXPECT_EQ(d.cbShowClock.get_active(), c.ShowClock);
    EXPECT_EQ(d.cbClockPos.get_active_row_number(), c.ClockPos);
    d.Button1.clicked();
    EXPECT_TRUE(Closed());
    dialog.reset();
  }
}

TEST_F(ConfigDialogTest, StretchGreysProportionalAndKeepsItsTick) {
  TfmCOnfig& d = Open();
  d.cbProportional.set_active(true);
  d.cbStretch.set_active(false);
  EXPECT_FALSE(d.cbProportional.get_sensitive());
  EXPECT_TRUE(d.cbProportional.get_active());
  d.cbStretch.set_active(true);
  EXPECT_TRUE(d.cbProportional.get_sensitive());
  d.cbStretch.set_active(false);
  d.OK.clicked();
  ASSERT_TRUE(Closed());
  const std::string text = ReadText(options.SettingsFile);
  EXPECT_NE(text.find("Stretch=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Proportional=1\n"), std::string::npos) << text;
}

TEST_F(ConfigDialogTest, AutoPreviewAnimatesThePictureAndTheBarStopsIt) {
  TfmCOnfig& d = Open();
  d.CheckBox1.set_active(true);
  ASSERT_TRUE(d.PreviewRunning());
  ASSERT_TRUE(PumpUntil([&] { return d.PreviewFrames() >= 2; }));
  const TBitmap32 first = d.PreviewBitmap();
  const uint64_t firstFrame = d.PreviewFrames();
  ASSERT_TRUE(PumpUntil([&] { return d.PreviewFrames() >= firstFrame + 5; }));
  EXPECT_NE(std::memcmp(first.Bits(), d.PreviewBitmap().Bits(), 243 * 180 * 4), 0) << "the waves move";
  // Frames come at most every 32 ms.
  const auto start = std::chrono::steady_clock::now();
  const uint64_t before = d.PreviewFrames();
  PumpFor(500);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(double(d.PreviewFrames() - before), ms / 32 + 1);

  // Reset at position 10 changes nothing.
  d.SpeedButton1.clicked();
  EXPECT_TRUE(d.PreviewRunning());
  EXPECT_TRUE(d.CheckBox1.get_active());
  EXPECT_EQ(Position(), 10);

  d.tbSpeed.set_value(14);
  EXPECT_FALSE(d.PreviewRunning());
  EXPECT_FALSE(d.CheckBox1.get_active());
  EXPECT_EQ(d.ProjectSpeed(), 180);
  const uint64_t stopped = d.PreviewFrames();
  PumpFor(150);
  EXPECT_EQ(d.PreviewFrames(), stopped);

  // Reset away from 10 moves the bar back, with the same consequences.
  d.CheckBox1.set_active(true);
  d.SpeedButton1.clicked();
  EXPECT_EQ(Position(), 10);
  EXPECT_EQ(d.ProjectSpeed(), 100);
  EXPECT_FALSE(d.CheckBox1.get_active());
  EXPECT_FALSE(d.PreviewRunning());
}

TEST_F(ConfigDialogTest, OkWritesTheSevenKeysInOrderAndKeepsTheRest) {
  WriteText(options.SettingsFile,
            "; written by hand\r\n[Display]\r\nMonitor=2\r\n\r\n[Config]\r\nSpeed=77\r\n; my note\r\n"
            "Extra=yes\r\n\r\n[Later]\r\nKey=1\r\n");
  TfmCOnfig& d = Open();
  d.cbSound.set_active(false);
  d.cbShowClock.set_active(true);
  d.cbClockPos.set_active(3);
  d.OK.clicked();
  ASSERT_TRUE(Closed());
  // The speed the user never touched goes back as stored.
  EXPECT_EQ(ReadText(options.SettingsFile),
            "; written by hand\r\n[Display]\r\nMonitor=2\r\n\r\n[Config]\r\nSpeed=77\r\n; my note\r\n"
            "Extra=yes\r\nStretch=1\r\nProportional=0\r\nSound=0\r\nMusic=1\r\nClockPos=3\r\nShowClock=1\r\n"
            "\r\n[Later]\r\nKey=1\r\n");
}

TEST_F(ConfigDialogTest, OkCreatesTheFileWithTheMovedSpeed) {
  TfmCOnfig& d = Open();
  d.tbSpeed.set_value(3);
  d.cbClockPos.set_active(-1);
  d.OK.clicked();
  ASSERT_TRUE(Closed());
  EXPECT_EQ(ReadText(options.SettingsFile),
            "[Config]\nSpeed=45\nStretch=1\nProportional=0\nSound=1\nMusic=1\nClockPos=-1\nShowClock=0\n");
}

TEST_F(ConfigDialogTest, CancelAndTheCloseButtonWriteNothing) {
  const std::string stored = "[Config]\nSpeed=75\nSound=0\n";
  for (bool closeButton : {false, true}) {
    SCOPED_TRACE(closeButton ? "close button" : "Cancel");
    WriteText(options.SettingsFile, stored);
    TfmCOnfig& d = Open();
    d.tbSpeed.set_value(20);
    d.cbSound.set_active(true);
    d.cbStretch.set_active(false);
    d.cbClockPos.set_active(0);
    if (closeButton)
      d.close();
    else
      d.Button1.clicked();
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    EXPECT_EQ(ReadText(options.SettingsFile), stored);
    EXPECT_TRUE(fs::is_empty(temp)) << "the unpacked files and the private folder are gone";
    dialog.reset();
  }
  // With no file at all, none is made.
  fs::remove(options.SettingsFile);
  Open().Button1.clicked();
  EXPECT_FALSE(fs::exists(options.SettingsFile));
}

TEST_F(ConfigDialogTest, ARefusedWriteShowsTheErrorAndKeepsTheDialogOpen) {
  // A folder that cannot take the file (its place is taken by a plain file,
  // which refuses even the superuser).
  WriteText(dir / "blocked", "");
  options.SettingsFile = dir / "blocked/Harbour.ini";
  TfmCOnfig& d = Open();
  d.CheckBox1.set_active(true);
  d.OK.clicked();
  EXPECT_FALSE(Closed());
  ASSERT_NE(d.ErrorBox(), nullptr);
  EXPECT_TRUE(d.ErrorBox()->get_visible());
  EXPECT_EQ(d.ErrorBox()->property_text().get_value(), "Unable to write to " + options.SettingsFile);
  EXPECT_FALSE(d.PreviewRunning());
  EXPECT_FALSE(d.CheckBox1.get_active());
  d.ErrorBox()->response(Gtk::RESPONSE_OK);
  EXPECT_FALSE(d.ErrorBox()->get_visible());
  EXPECT_EQ(fs::directory_iterator(dir.Path()) == fs::directory_iterator(), false);
  // Cancel still closes it and cleans up.
  d.Button1.clicked();
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(ConfigDialogTest, AContainerWithoutAProjectShowsAnEmptyDialog) {
  WriteText(dir / "plain.scr", "no container here");
  options.ContainerFile = dir / "plain.scr";
  TfmCOnfig& d = Open();
  EXPECT_EQ(d.lblTitle.get_text(), "");
  EXPECT_EQ(d.lblDesc.get_text(), "");
  EXPECT_EQ(d.PreviewBitmap().Pixel(100, 100), 0xFFFFFFFFu);
  d.CheckBox1.set_active(true);
  PumpFor(100);
  d.OK.clicked();
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(ConfigDialogTest, AnUnsafePrivateFolderIsReportedAndNothingIsUnpacked) {
  // Someone else's folder in the private folder's place: refused, not used.
  fs::create_directory(temp + "/Harbour.scr");
  fs::permissions(temp + "/Harbour.scr", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  TfmCOnfig& d = Open();
  ASSERT_NE(d.ErrorBox(), nullptr);
  EXPECT_TRUE(d.ErrorBox()->get_visible());
  const std::string message = d.ErrorBox()->property_text().get_value();
  EXPECT_NE(message.find(temp + "/Harbour.scr"), std::string::npos) << message;
  EXPECT_EQ(d.lblTitle.get_text(), "");
  EXPECT_TRUE(fs::is_empty(temp + "/Harbour.scr"));
  EXPECT_EQ(Position(), 10) << "the settings are still read";
  d.Button1.clicked();
  EXPECT_TRUE(Closed());
}

}  // namespace

const TXSession& TestX() { return *TheDisplay; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  XInitThreads();  // the preview mode tests draw from a second thread
  std::unique_ptr<TXSession> display;
  try {
    display = std::make_unique<TXSession>(1280, 800, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  TheDisplay = display.get();
  // The dialogs of this process show on it.
  setenv("DISPLAY", display->Display().c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  gtk_init_check(nullptr, nullptr);
  Gtk::Main::init_gtkmm_internals();
  // Read once by GTK; the players the tests start choose for themselves.
  unsetenv("NO_AT_BRIDGE");
  return RUN_ALL_TESTS();
}
