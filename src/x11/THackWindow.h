#pragma once
// The X window a screen-saver host hands to the player by its id: in hack
// mode the window XScreenSaver made for the screen, a settings preview pane,
// or the root window; with "/P" the preview pane of a desktop's settings. A
// connection of its own waits until it is viewable and watches it: its real
// size (from the X server, not from SDL), a change of that size, and its end.
//
// The host may destroy the window at any moment (it was stopped, it died).
// Xlib's default error handler would then end the process from inside a
// drawing call, leaving the unpacked files behind; the handlers installed
// here note the error instead, so that the saver closes the orderly way. A
// lost connection to the X server cannot be returned from: the handler for
// that runs the action given to SetServerLostAction and ends the process.
#include <cstdint>
#include <string>

// Xlib's display connection; its header stays out of here (its macros clash
// with other code).
struct _XDisplay;

namespace velmora {

class THackWindow {
public:
  // What Poll found since the last call.
  enum class TChange { hcNone, hcExposed, hcResized, hcGone };

  // Opens a connection to the display, installs the error handlers and waits
  // (up to WaitMs, testing every 10 ms, handling the events meanwhile) until
  // the window is viewable. Window 0 is the screen's root window. Throws
  // std::runtime_error naming the window when there is no display, no such
  // window, or it does not become viewable in time. When Stopped is given and
  // answers true (a close signal came), the wait ends at once without an
  // error, the window maybe not yet viewable.
  explicit THackWindow(unsigned long Window, uint32_t WaitMs = 10000, bool (*Stopped)() = nullptr);
  // Closes the connection and puts back the error handlers found.
  ~THackWindow();
  THackWindow(const THackWindow&) = delete;
  THackWindow& operator=(const THackWindow&) = delete;

  // Installs the error handlers of this class (again). Call before SDL opens
  // the display, so that SDL hands errors on to them, and again after
  // SDL's renderer exists, as SDL puts its own in place meanwhile.
  static void InstallErrorHandlers();
  // Runs when the connection to the X server is lost, just before the process
  // ends with exit code 0. It must only remove files.
  static void SetServerLostAction(void (*Action)());

  unsigned long Window() const { return FWindow; }
  // The connection that watches the window, for drawing into it directly.
  _XDisplay* Connection() const { return FDisplay; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // Handles what arrived about the window: hcGone once it was destroyed (or
  // an X error named it), else hcResized when its size changed (Width and
  // Height tell the new one), else hcExposed when part of it must be drawn
  // again (another window went from over it), else hcNone. Never blocks.
  TChange Poll();
  // Whether Poll has something to look at (an event about the window, or its
  // end). Never blocks, consumes nothing.
  bool HasNews();

  // "0x1a00003", for messages.
  static std::string Name(unsigned long Window);

private:
  [[noreturn]] void Fail(const std::string& What);
  // The handlers found before this window's were installed.
  static void RestoreHandlers();

  _XDisplay* FDisplay = nullptr;
  unsigned long FWindow = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FGone = false;
};

}  // namespace velmora
