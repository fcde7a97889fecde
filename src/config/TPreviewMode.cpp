/*
 * Draws one still of a project's background into an X window that another program owns. Run waits
 * until the window is viewable, has LoadProject unpack, load and delete the project file,
 * stretches the background to the window's size and hands it to PutBitmap as one image. X errors
 * come through a callback that gets no context of the caller, so they pass through one global,
 * which the wait resets on each round and Run reads again after the last request. Failures end Run
 * with a line on stderr and 1.
 */
#include "config/TPreviewMode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "config/PreviewDraw.h"
#include "platform/TBitmap32.h"
#include "os/TSignalHold.h"
#include "project/TProject.h"
#include "startup/ResourceContainer.h"
#include "startup/TProjectExtractor.h"
#include "startup/TempFolders.h"

namespace velmora {

namespace {

constexpr int PollIntervalMs = 10;

// Xlib's own handler would print a report and end the process; this one only
// notes the error, and the caller reports it in its own words.
int GLastXError = Success;

int NoteXError(Display*, XErrorEvent* event) {
  GLastXError = event->error_code;
  return 0;
}

// Puts NoteXError in place for the length of a scope and then brings the former handler back. The
// handler is shared by the whole process, so a copy of the trap would restore it a second time.
class TXErrorTrap {
public:
  TXErrorTrap() : FPrevious(XSetErrorHandler(NoteXError)) { GLastXError = Success; }
  ~TXErrorTrap() { XSetErrorHandler(FPrevious); }
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;

private:
  XErrorHandler FPrevious;
};

struct TDisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

std::string WindowName(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", window);
  return text;
}

enum class TWaitResult { wrViewable, wrGone, wrTimeout };

// Tests the window every 10 ms, handling the events that arrive meanwhile.
TWaitResult WaitUntilViewable(Display* display, Window window, uint32_t waitMs, XWindowAttributes& attributes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Mapping the window now sends an event, which ends the poll below early.
  XSelectInput(display, window, StructureNotifyMask);
  for (;;) {
    GLastXError = Success;
    // This call waits for the server's reply, so an error from XSelectInput before it has been
    // noted by then as well.
    if (!XGetWindowAttributes(display, window, &attributes) || GLastXError != Success) return TWaitResult::wrGone;
    // IsViewable also needs every ancestor to be mapped. Mapping an ancestor sends this window no
    // structure event, which is why the poll below has a time limit and the state is asked for
    // again.
    if (attributes.map_state == IsViewable) return TWaitResult::wrViewable;
    // The deadline is tested after the state, so even a WaitMs of 0 looks at the window once.
    if (std::chrono::steady_clock::now() >= deadline) return TWaitResult::wrTimeout;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    ::poll(&connection, 1, PollIntervalMs);
    // The events' contents are not used. They are read to empty the connection, as poll would
    // otherwise return at once on every round.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
}

// The project of the container, read from a file that exists only meanwhile.
void LoadProject(const TPreviewMode::TOptions& options, TProject& project) {
  const std::string programName =
      options.ProgramFileName.empty() ? CurrentProgramFileName() : options.ProgramFileName;
  const std::string tempFolder = options.TempFolder.empty() ? SystemTempFolder() : options.TempFolder;
  std::string folder = TProjectExtractor::PrivateFolder(tempFolder, programName);
  folder.pop_back();
  // Taken before the folder is made and held until the function returns, so that a terminating
  // signal does not end the process while the unpacked file is on disk.
  TSignalHold hold;
  EnsurePrivateFolder(folder);
  const std::string file = folder + "/" + TPreviewMode::PreviewFileName;
  try {
    ExtractResources(options.ContainerFile, {"", file});
  } catch (const std::exception& e) {
    // The file that could not be written is gone already; so goes the folder.
    ::rmdir(folder.c_str());
    throw std::runtime_error(options.ContainerFile + ": " + e.what());
  }
  project.LoadFromFile(file);
  ::unlink(file.c_str());
  ::rmdir(folder.c_str());  // stays when something else of this program is in it
}

// The pixel value of a colour in the visual's channel masks.
unsigned long PixelValue(TColor32 color, const XImage& image) {
  // Finds the mask's lowest set bit (shift) and its width (bits), then keeps that many top bits of
  // the value. For the green mask 0x07E0, shift is 5 and bits is 6, so 200 becomes 200 >> 2 = 50
  // and then 50 << 5 = 0x640. An empty mask must return first, since the search for its lowest bit
  // would never end.
  auto channel = [](uint8_t value, unsigned long mask) -> unsigned long {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return (static_cast<unsigned long>(value) >> (8 - std::min(bits, 8))) << shift;
  };
  return channel(RedOf(color), image.red_mask) | channel(GreenOf(color), image.green_mask) |
         channel(BlueOf(color), image.blue_mask);
}

void PutBitmap(Display* display, Window window, const XWindowAttributes& attributes, const TBitmap32& picture) {
  // Made without data, so that Xlib works out bytes_per_line first; the buffer is then sized from
  // it. Rows are padded to 32 bits: 101 pixels of 16 bits take 202 bytes, padded to 204.
  XImage* image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(picture.Width()),
                               static_cast<unsigned>(picture.Height()), 32, 0);
  if (!image) throw std::runtime_error("cannot make a picture for the window");
  std::vector<char> data(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(picture.Height()));
  image->data = data.data();
  // Whole rows can be copied only when the image's pixels have the same size, masks and byte order
  // as the bitmap's. Otherwise each pixel is converted on its own.
  const bool sameLayout = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int y = 0; y < picture.Height(); ++y) {
    const TColor32* row = picture.ScanLine(y);
    if (sameLayout) {
      std::copy_n(row, picture.Width(), reinterpret_cast<TColor32*>(image->data + y * image->bytes_per_line));
      continue;
    }
    for (int x = 0; x < picture.Width(); ++x) XPutPixel(image, x, y, PixelValue(row[x], *image));
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.Width()),
            static_cast<unsigned>(picture.Height()));
  XFreeGC(display, gc);
  image->data = nullptr;  // the vector owns the pixels
  // XDestroyImage also frees the memory that data points to, so the pointer must be null by now.
  XDestroyImage(image);
}

}  // namespace

int TPreviewMode::Run(unsigned long window, const TOptions& options) {
  std::unique_ptr<Display, TDisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return Fail("Cannot open the display for the preview.");
  TXErrorTrap trap;
  XWindowAttributes attributes{};
  switch (WaitUntilViewable(display.get(), window, options.WaitMs, attributes)) {
    case TWaitResult::wrGone:
      return Fail("The preview window " + WindowName(window) + " does not exist.");
    case TWaitResult::wrTimeout:
    {
      char seconds[32];
      // %g drops needless zeros: 10000 ms reads as 10 and 1500 ms as 1.5.
      std::snprintf(seconds, sizeof(seconds), "%g", options.WaitMs / 1000.0);
      return Fail("The preview window " + WindowName(window) + " did not become visible within " + seconds +
                  " seconds.");
    }
    case TWaitResult::wrViewable:
      break;
  }

  TProject project;
  try {
    LoadProject(options, project);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  // Having nothing to draw is not an error; the window keeps what it shows.
  if (project.Background.Empty() || attributes.width <= 0 || attributes.height <= 0) return 0;
  TBitmap32 picture(attributes.width, attributes.height);
  StretchOnto(project.Background, picture);
  try {
    PutBitmap(display.get(), window, attributes, picture);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  // The drawing requests may still be queued. XSync sends them and waits until the server has
  // handled them, so an error for a window that has vanished since the wait is noted before the
  // test below.
  XSync(display.get(), False);
  if (GLastXError != Success) return Fail("The preview window " + WindowName(window) + " went away.");
  return 0;
}

}  // namespace velmora
