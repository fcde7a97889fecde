// The preview mode drawing into X windows that the test makes, as a desktop's
// settings program would hand them over.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <time.h>

#include "ProjectBuilder.h"
#include "TestSupport.h"
#include "config/TPreviewMode.h"

using namespace velmora;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A saver whose background is red above and blue below.
std::string WriteTwoColourSaver(const std::string& folder) {
  const std::string jpeg = folder + "/two.jpg";
  // A 64x24 blue strip covers the bottom of the red canvas, so the colours meet at half height.
  // Stderr joins the output to give the exception convert's own message.
  CommandResult r = testsupport::Run("/usr/bin/convert -size 64x48 xc:'#E01010' \\( -size 64x24 xc:'#1010E0' \\) "
                                     "-gravity south -composite -quality 95 '" + jpeg + "' 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error(r.Output);
  ProjectFileBytes project;
  project.Title = "Two colours";
  project.Background = ReadBytes(jpeg);
  // Width and height, then runs of length * 10 + layer: one run of 3072 pixels in layer 0 gives
  // 30720, so no pixel belongs to a wave layer.
  project.MaskCode = {64, 48, 64 * 48 * 10};
  std::vector<uint8_t> file = TextBytes("stand-in executable\n");
  // The resources must follow the order of the names: Res0 is the header itself, Res1 the project.
  std::vector<uint8_t> container =
      MakeContainer({TextBytes("[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n"), project.Bytes()});
  file.insert(file.end(), container.begin(), container.end());
  const std::string path = folder + "/Two.scr";
  WriteBytes(path, file);
  return path;
}

class PreviewModeTest : public ::testing::Test {
protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    fs::create_directory(temp);
    options.ContainerFile = WriteTwoColourSaver(dir.Path().string());
    options.ProgramFileName = "Two.scr";
    options.TempFolder = temp;
    // The host: a child window inside a mapped top-level window, as in a
    // settings program's preview pane.
    XSetWindowAttributes a{};
    // Keeps a window manager from intercepting the map request, so the parent appears without a
    // frame or a delay.
    a.override_redirect = True;
    a.background_pixel = WhitePixel(display, DefaultScreen(display));
    parent = XCreateWindow(display, DefaultRootWindow(display), 50, 50, 400, 300, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapWindow(display, parent);
    // Stays unmapped here, since each test decides whether and when the host becomes viewable.
    host = XCreateSimpleWindow(display, parent, 20, 10, 160, 120, 0, 0, WhitePixel(display, DefaultScreen(display)));
    // Run gets only the window id, so the server must have processed the buffered requests before
    // that id is used.
    XSync(display, False);
  }
  void TearDown() override {
    // TearDown also runs when the ASSERT in SetUp failed, with display still null. Closing the
    // connection destroys both windows.
    if (display) XCloseDisplay(display);
  }

  unsigned long PixelAt(int x, int y) {
    XImage* image = XGetImage(display, host, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  }
  void ExpectTwoColours() {
    // The 64x48 picture stretched to 160x120 changes colour at row 60, so rows 5 and 115 lie far
    // from the border. The limits leave room for JPEG loss: 0xE0 must stay above 0xC0, and 0x10
    // below 0x40.
    const unsigned long top = PixelAt(80, 5), bottom = PixelAt(80, 115), corner = PixelAt(159, 119);
    EXPECT_GT((top >> 16) & 0xFF, 0xC0u) << std::hex << top;
    EXPECT_LT(top & 0xFF, 0x40u) << std::hex << top;
    EXPECT_GT(bottom & 0xFF, 0xC0u) << std::hex << bottom;
    EXPECT_LT((bottom >> 16) & 0xFF, 0x40u) << std::hex << bottom;
    EXPECT_EQ(corner, bottom) << "the picture covers the whole window";
  }

  TempDir dir;
  // Built from dir, so it must stay declared after it.
  std::string temp = dir / "tmp";
  TPreviewMode::TOptions options;
  Display* display = nullptr;
  Window parent = 0, host = 0;
};

TEST_F(PreviewModeTest, DrawsTheBackgroundOverTheWholeWindow) {
  XMapWindow(display, host);
  XSync(display, False);
  EXPECT_EQ(TPreviewMode::Run(host, options), 0);
  ExpectTwoColours();
  EXPECT_TRUE(fs::is_empty(temp)) << "the project file and the private folder are gone";
}

TEST_F(PreviewModeTest, WaitsWithoutSpinningForAWindowMappedLate) {
  auto preview = std::async(std::launch::async, [this] {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    const int status = TPreviewMode::Run(host, options);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // The nanosecond part may be negative: 1 s and -900000000 ns give 1000 - 900 = 100 ms. The
    // clock counts this thread alone, and sleeping adds nothing.
    return std::make_pair(status, (end.tv_sec - start.tv_sec) * 1000.0 + (end.tv_nsec - start.tv_nsec) / 1e6);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(preview.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "it did not wait";
  XMapWindow(display, host);
  XSync(display, False);
  auto [status, cpuMs] = preview.get();
  EXPECT_EQ(status, 0);
  // A busy wait would have used the whole 600 ms.
  EXPECT_LT(cpuMs, 300.0);
  ExpectTwoColours();
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(PreviewModeTest, FailsCleanlyForWindowsItCannotUse) {
  struct Case {
    const char* Name;
    std::function<unsigned long()> Window;
    const char* Message;
  };
  const Case cases[] = {
      {"no such window",
       [this] {
         // Destroying a window just created yields an id that was valid but now names nothing; the
         // sync completes this before Run sees the id.
         Window gone = XCreateSimpleWindow(display, parent, 0, 0, 10, 10, 0, 0, 0);
         XDestroyWindow(display, gone);
         XSync(display, False);
         return gone;
       },
       "does not exist"},
      {"never viewable", [this] { return host; }, "did not become visible within 0.3 seconds"},
  };
  // Keeps the second case short and matches the 0.3 seconds in its expected message.
  options.WaitMs = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const unsigned long window = c.Window();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TPreviewMode::Run(window, options), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    char id[32];
    std::snprintf(id, sizeof(id), "0x%lx", window);
    // Xlib's default error handler starts its report with these words and then ends the process,
    // so a missing window must be noticed without reaching it.
    EXPECT_EQ(message.find("X Error"), std::string::npos) << message;
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_NE(message.find(id), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(temp));
  }
}

TEST_F(PreviewModeTest, AContainerWithoutAProjectDrawsNothing) {
  WriteText(dir / "empty.scr", "no container");
  options.ContainerFile = dir / "empty.scr";
  XMapWindow(display, host);
  XSync(display, False);
  EXPECT_EQ(TPreviewMode::Run(host, options), 0);
  // White is the host's own background, so this pixel shows that nothing was painted. The mask
  // drops bits above the 24 colour bits.
  EXPECT_EQ(PixelAt(80, 60) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
