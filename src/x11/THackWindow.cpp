/*
 * Opens its own Xlib connection to a window owned by another program, waits until that window is
 * viewable, then tells its owner about resizes, exposures and its end. Xlib accepts only plain
 * functions as error handlers, so what they learn passes through the globals below: the
 * constructor stores the watched id, NoteXError sets the failure flag, and Poll and HasNews read
 * it. Since those globals hold one window and one pair of earlier handlers, only one object can be
 * alive at a time.
 */
#include "x11/THackWindow.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <poll.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr int PollIntervalMs = 10;

// The window being watched, and whether an X error has named it. Xlib's
// handlers are process-wide, so these are too.
std::atomic<unsigned long> GWatchedWindow{0};
std::atomic<bool> GWindowFailed{false};
void (*GServerLostAction)() = nullptr;
// The handlers in place before a window was watched, put back after.
XErrorHandler GPreviousErrorHandler = nullptr;
XIOErrorHandler GPreviousIOErrorHandler = nullptr;

// Returning lets Xlib carry on after the failed request. Errors that name other resources are
// dropped.
int NoteXError(Display*, XErrorEvent* event) {
  const unsigned long watched = GWatchedWindow.load();
  if (watched != 0 && event->resourceid == watched) GWindowFailed = true;
  return 0;
}

// Xlib ends the process itself if this handler returns, so the action has to run first. _exit
// skips destructors and atexit functions, which leaves the action as the only cleanup.
int ServerLost(Display*) {
  if (GServerLostAction) GServerLostAction();
  _exit(0);
}

// XGetWindowAttributes waits for the server's answer, so an error from an earlier request, such as
// XSelectInput, has also arrived by the time it returns. The flag is cleared beforehand so that it
// speaks for this window alone.
bool ReadAttributes(Display* display, unsigned long window, XWindowAttributes& attributes) {
  GWindowFailed = false;
  const Status status = XGetWindowAttributes(display, window, &attributes);
  return status != 0 && !GWindowFailed;
}

}  // namespace

void THackWindow::InstallErrorHandlers() {
  XSetErrorHandler(&NoteXError);
  XSetIOErrorHandler(&ServerLost);
}

void THackWindow::SetServerLostAction(void (*Action)()) { GServerLostAction = Action; }

std::string THackWindow::Name(unsigned long Window) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", Window);
  return text;
}

THackWindow::THackWindow(unsigned long Window, uint32_t WaitMs, bool (*Stopped)()) {
  GPreviousErrorHandler = XSetErrorHandler(&NoteXError);
  GPreviousIOErrorHandler = XSetIOErrorHandler(&ServerLost);
  FDisplay = XOpenDisplay(nullptr);
  if (!FDisplay) {
    // A constructor that throws gets no destructor call, so each failing path has to put the
    // handlers back itself.
    RestoreHandlers();
    throw std::runtime_error("cannot open the X display to draw into the host's window");
  }
  FWindow = Window != 0 ? Window : DefaultRootWindow(FDisplay);
  GWatchedWindow = FWindow;

  // StructureNotify brings the window's size changes and its destruction,
  // Exposure what must be drawn again.
  XSelectInput(FDisplay, FWindow, StructureNotifyMask | ExposureMask);
  XWindowAttributes attributes{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  for (;;) {
    if (!ReadAttributes(FDisplay, FWindow, attributes)) Fail("does not exist");
    // Tested before the deadline, so a window that is viewable at the last look still counts. With
    // WaitMs 0 there is exactly one look.
    if (attributes.map_state == IsViewable || (Stopped && Stopped())) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      char seconds[32];
      std::snprintf(seconds, sizeof(seconds), "%g", WaitMs / 1000.0);
      Fail(std::string("did not become visible within ") + seconds + " seconds");
    }
    // Sleeps up to one interval but wakes early when the server sends something.
    pollfd connection{ConnectionNumber(FDisplay), POLLIN, 0};
    ::poll(&connection, 1, PollIntervalMs);
    // These events can be thrown away because the next turn reads the attributes afresh.
    while (XPending(FDisplay) > 0) {
      XEvent event;
      XNextEvent(FDisplay, &event);
    }
  }
  FWidth = attributes.width;
  FHeight = attributes.height;
}

THackWindow::~THackWindow() {
  GWatchedWindow = 0;
  if (FDisplay) XCloseDisplay(FDisplay);
  RestoreHandlers();
}

void THackWindow::Fail(const std::string& What) {
  GWatchedWindow = 0;
  XCloseDisplay(FDisplay);
  FDisplay = nullptr;
  RestoreHandlers();
  throw std::runtime_error("the window " + Name(FWindow) + " " + What);
}

void THackWindow::RestoreHandlers() {
  XSetErrorHandler(GPreviousErrorHandler);
  XSetIOErrorHandler(GPreviousIOErrorHandler);
}

// FGone latches, so every later call answers hcGone without touching the connection. Sizes are
// compared across the whole batch: a mere move, or 800x600 to 1024x768 and back, is no resize.
THackWindow::TChange THackWindow::Poll() {
  if (FGone) return TChange::hcGone;
  const int oldWidth = FWidth, oldHeight = FHeight;
  bool exposed = false;
  while (XPending(FDisplay) > 0) {
    XEvent event;
    XNextEvent(FDisplay, &event);
    if (event.type == Expose && event.xexpose.window == FWindow) exposed = true;
    if (event.type == DestroyNotify && event.xdestroywindow.window == FWindow) FGone = true;
    if (event.type == ConfigureNotify && event.xconfigure.window == FWindow) {
      FWidth = event.xconfigure.width;
      FHeight = event.xconfigure.height;
    }
  }
  if (GWindowFailed) FGone = true;
  if (FGone) return TChange::hcGone;
  if (FWidth != oldWidth || FHeight != oldHeight) return TChange::hcResized;
  return exposed ? TChange::hcExposed : TChange::hcNone;
}

bool THackWindow::HasNews() { return FGone || GWindowFailed || XPending(FDisplay) > 0; }

}  // namespace velmora
