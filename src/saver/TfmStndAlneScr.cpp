#include "saver/TfmStndAlneScr.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>

#include <unistd.h>

#include "os/CpuTime.h"
#include "saver/TErrorBox.h"
#include "scene/FrameLayout.h"
#include "scene/TellOnce.h"
#include "startup/TCommandLine.h"
#include "startup/TSettings.h"
#include "startup/TempFolders.h"

namespace velmora {

namespace {

volatile std::sig_atomic_t GCloseRequested = 0;

// The hack's unpacked files, for the one end that cannot go the orderly way:
// the connection to the X server lost.
TSceneRunner* GHackRunner = nullptr;

void RemoveHackFiles() {
  if (GHackRunner) GHackRunner->CleanUp();
}

constexpr const char* ApplicationName = "Velmora Screensaver";
// While the loop waits for an event after a frame failed, how often it looks
// at the close signals (and in hack mode at the host's window).
constexpr int SignalLookMs = 100;

bool CloseRequested() { return GCloseRequested != 0; }

std::string FileNameOf(const std::string& path) { return TCommandLine::FileNameOf(path); }

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double RealTimeSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TfmStndAlneScr::TfmStndAlneScr(TSaverStart Start) : FStart(std::move(Start)) {}

TfmStndAlneScr::~TfmStndAlneScr() {
  Close();
  FormDestroy();
}

void TfmStndAlneScr::RequestClose() { GCloseRequested = 1; }

bool TfmStndAlneScr::IsWindowedMode(const TSaverStart& Start) {
  if (Start.HackWindow) return false;
  if (std::find(Start.Arguments.begin(), Start.Arguments.end(), "--window") != Start.Arguments.end()) return true;
  return TCommandLine::WindowedByName(Start.ProgramPath, Start.Arguments);
}

std::string TfmStndAlneScr::ContainerFile(const TSaverStart& Start) {
  return TCommandLine::ContainerFile(Start.OwnFile, Start.Arguments);
}

int TfmStndAlneScr::Run() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The name a sound server's mixer shows for the saver's sound.
  SDL_SetHint(SDL_HINT_APP_NAME, ApplicationName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, ApplicationName);
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  TFramePresenter::PrepareHints(FStart.HackWindow.has_value());
  // SDL passes X errors on to the handlers it finds in place.
  if (FStart.HackWindow) THackWindow::InstallErrorHandlers();
  if (!StartVideo()) {
    if (GCloseRequested) return 0;
    const char* display = std::getenv("DISPLAY");
    ReportSetUpError(std::string("cannot open the display") + (display && *display ? std::string(" ") + display : "") +
                     ": " + SDL_GetError());
    return 1;
  }
  FVideoStarted = true;
  FormCreate();
  try {
    FormShow();
  } catch (const std::exception& e) {
    ReportSetUpError(e.what());
    return 1;
  }
  while (ProcessMessages()) AppIdle();
  return FormDestroy() ? 0 : 1;
}

// Only a real screen will do: without one SDL would fall back to its off-screen
// driver and the saver would play on unseen (a person's SDL_VIDEODRIVER still
// decides). An X server busy with other clients may turn a connection away for
// a moment, so a named display is tried for up to two seconds.
bool TfmStndAlneScr::StartVideo() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  const char* display = std::getenv("DISPLAY");
  const int attempts = display && *display ? 10 : 1;
  for (int attempt = 1;; ++attempt) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    if (attempt == attempts || GCloseRequested) return false;
    SDL_Delay(200);
  }
}

void TfmStndAlneScr::FormCreate() {
  FWindowedMode = IsWindowedMode(FStart);
  FHackMode = FStart.HackWindow.has_value();
  FInput = TInputRules(FWindowedMode);
  const char* timing = std::getenv("VELMORA_TIMING");
  FTiming.On = timing && *timing && std::string(timing) != "0";
  FTiming.StartMs = NowMs();
  Mark("video open");
}

// The saver's start, step by step: the sound, the container unpacked and the
// project read, the user's settings, the window, the scene scaled to it, then
// the music, the engine and the first sounds; last the window shown.
void TfmStndAlneScr::FormShow() {
  FAudio = std::make_unique<TSaverAudio>(FStart.Silent, [this] { return ProcessMessages(); });
  Mark("audio open");

  const std::string container = ContainerFile(FStart);
  if (container.empty()) throw std::runtime_error("no saver file given (usage: StandAloneScr.exe FILE.scr)");
  TSceneRunner::TOptions options;
  // The names an object definition stores are the author's own paths, which
  // never exist here; the container supplies every picture right after
  // reading. So only what goes wrong once the objects start is told.
  options.Notifier = &TellOnce;
  options.Audio = FAudio.get();
  // A host may run two hacks of one saver at once: each gets a folder of its own.
  if (FHackMode) options.ProgramFileName = CurrentProgramFileName() + "-" + std::to_string(::getpid());
  FRunner = std::make_unique<TSceneRunner>(options);
  if (FHackMode) {
    GHackRunner = FRunner.get();
    THackWindow::SetServerLostAction(&RemoveHackFiles);
  }
  FRunner->Open(container);
  if (!FRunner->LoadError().empty())
    std::fprintf(stderr, "%s: the project could not be read: %s\n", container.c_str(), FRunner->LoadError().c_str());
  Mark("unpacked, loaded");
  // A host's SIGTERM during a hack's set-up skips the rest of it: the host
  // expects the hack gone at once.
  if (FHackMode && GCloseRequested) return;
  FRunner->SetSettings(ReadSettings(container));

  int width = 0, height = 0;
  if (FHackMode) {
    PlaceInHostWindow();
    width = FScreenWidth;
    height = FScreenHeight;
  } else {
    PlaceWindow(width, height);
  }
  Mark("window made");
  FRunner->Reshape(FWindowedMode ? TOutputKind::okWindowed : TOutputKind::okFullScreen, width, height);
  FPlaced = true;
  Mark("scaled");
  if (FHackMode && GCloseRequested) return;
  if (!FWindowedMode && !FHackMode) {
    SDL_ShowCursor(SDL_DISABLE);
    FCursorHidden = true;
  }
  FInput.ForgetPosition();
  // A sound's start handles pending events: the saver may close right here.
  const bool running = FRunner->Start();
  Mark("engine prepared");
  if (!running || FTag == -1) return;
  // The host's window is the host's: its name and its place stay as they are.
  if (FHackMode) return;
  SDL_SetWindowTitle(FWindow, FRunner->Project().Title.c_str());
  SDL_ShowWindow(FWindow);
  if (!FWindowedMode) SDL_RaiseWindow(FWindow);
  FFitPending = FWindowedMode;
  if (FFitPending) FitFrameToWorkArea();
}

// The settings of the saver file played: the engine with a file named on its
// command line follows that file's settings, as the saver itself would. A
// window never shows the clock; a settings preview pane plays silently.
TSceneSettings TfmStndAlneScr::ReadSettings(const std::string& Container) const {
  TSettings settings;
  settings.ReadFromFile(TSettings::SettingsFileName(Container), FRunner->HeaderMusic());
  TSceneSettings scene;
  scene.Speed = settings.Speed;
  scene.Stretch = settings.Stretch;
  scene.Proportional = settings.Proportional;
  scene.Sound = settings.Sound && !FStart.Silent;
  scene.Music = settings.Music && !FStart.Silent;
  scene.ShowClock = !FWindowedMode && settings.ShowClock;
  scene.ClockPos = settings.ClockPos;
  return scene;
}

// Windowed: the client area is the picture's size, centred on the screen;
// a picture larger than the screen's work area gets the largest window of
// its proportions inside that area, and its frame is stretched into it. Full
// screen: a borderless window over the whole screen, above the others, with
// or without a window manager. Width and Height: the window's client size.
void TfmStndAlneScr::PlaceWindow(int& Width, int& Height) {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    throw std::runtime_error(std::string("cannot read the screen size: ") + SDL_GetError());
  FScreenWidth = mode.w;
  FScreenHeight = mode.h;
  const std::string title = FRunner->Project().Title;
  if (FWindowedMode) {
    const int width = std::max(1, FRunner->Project().Background.Width());
    const int height = std::max(1, FRunner->Project().Background.Height());
    int x = (FScreenWidth - width) / 2, y = (FScreenHeight - height) / 2;
    TFrameSize size{width, height};
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) == 0 && (width > area.w || height > area.h)) {
      size = FitWithin(width, height, area.w, area.h);
      x = area.x + (area.w - size.Width) / 2;
      y = area.y + (area.h - size.Height) / 2;
    }
    FWindow = SDL_CreateWindow(title.c_str(), x, y, size.Width, size.Height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  } else {
    FWindow = SDL_CreateWindow(title.c_str(), 0, 0, FScreenWidth, FScreenHeight,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                   SDL_WINDOW_SKIP_TASKBAR);
  }
  if (!FWindow) throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  FPresenter = std::make_unique<TFramePresenter>(FWindow);
  SDL_GetWindowSize(FWindow, &Width, &Height);
}

// Windowed, once shown, at each window event until a window manager's frame
// (title bar, borders) is known: a frame that reaches out of the work area
// makes the window smaller, keeping its proportions, and moves it inside, so
// that the title bar and its buttons are on the screen. Without a window
// manager there is no frame, and the window was placed inside already.
void TfmStndAlneScr::FitFrameToWorkArea() {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_Rect area{};
  if (SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0 ||
      SDL_GetDisplayUsableBounds(0, &area) != 0) {
    FFitPending = false;
    return;
  }
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
  FFitPending = false;
  TScreenRect client;
  SDL_GetWindowPosition(FWindow, &client.X, &client.Y);
  SDL_GetWindowSize(FWindow, &client.Width, &client.Height);
  const TScreenRect fitted = FitToWorkArea(client, {left, top, right, bottom}, {area.x, area.y, area.w, area.h});
  if (fitted.X == client.X && fitted.Y == client.Y && fitted.Width == client.Width && fitted.Height == client.Height)
    return;
  SDL_SetWindowSize(FWindow, fitted.Width, fitted.Height);
  SDL_SetWindowPosition(FWindow, fitted.X, fitted.Y);
  FormResize();
}

// Hack mode: SDL draws into the host's window at the size the X server gives
// (SDL may report the screen's size for a window marked full screen).
void TfmStndAlneScr::PlaceInHostWindow() {
  if (!FHackWindow) FHackWindow = std::make_unique<THackWindow>(*FStart.HackWindow, 10000, &CloseRequested);
  // The frame moves out of the surface that goes with the window.
  if (FRunner) FRunner->RenderInto(nullptr);
  FPresenter.reset();
  if (FWindow) SDL_DestroyWindow(FWindow);  // a foreign window: SDL leaves the X window alone
  FWindow = nullptr;
  FScreenWidth = FHackWindow->Width();
  FScreenHeight = FHackWindow->Height();
  FWindow = SDL_CreateWindowFrom(reinterpret_cast<const void*>(FHackWindow->Window()));
  if (!FWindow)
    throw std::runtime_error("cannot draw into the window " + THackWindow::Name(FHackWindow->Window()) + ": " +
                             SDL_GetError());
  FPresenter = std::make_unique<TFramePresenter>(FWindow, true);
  THackWindow::InstallErrorHandlers();
}

// Hack mode, before each frame: false once the host's window is gone; after a
// change of its size the scene starts again at the new size.
bool TfmStndAlneScr::FollowHostWindow() {
  switch (FHackWindow->Poll()) {
    case THackWindow::TChange::hcNone: return true;
    case THackWindow::TChange::hcExposed:
      if (FPresenter) FPresenter->RequestWhole();
      return true;
    case THackWindow::TChange::hcGone: return false;
    case THackWindow::TChange::hcResized: break;
  }
  if (FHackWindow->Width() <= 0 || FHackWindow->Height() <= 0) return true;
  PlaceInHostWindow();
  // Scaled again from the pictures as loaded, as the full-screen saver
  // scales them to the screen.
  FRunner->Reshape(TOutputKind::okFullScreen, FScreenWidth, FScreenHeight);
  FFirstFrame = true;
  return true;
}

// One turn of the loop with an empty queue: a frame, the sounds that are due,
// the present, then a sleep of the rest of the frame period. Returns false when the
// window closed in the middle of the frame.
bool TfmStndAlneScr::AppIdle() {
  if (FTag == -1) return false;
  if (FHackMode) {
    bool followed = false;
    try {
      followed = FollowHostWindow();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", FileNameOf(FStart.ProgramPath).c_str(), e.what());
    }
    if (!followed) {
      Close();
      return false;
    }
  }
  try {
    const double start = FTiming.On ? NowMs() : 0;
    PointOutput();
    if (!FRunner->Frame()) return false;
    const double rendered = FTiming.On ? NowMs() : 0;
    const double presentCpu = FTiming.On ? ThreadCpuMs() : 0;
    PresentFrame();
    if (FTiming.On) {
      if (FTiming.Frames == 0) {
        Mark("first frame");
        std::fprintf(stderr, "timing: first frame shown at %.6f\n", RealTimeSeconds());
      }
      ++FTiming.Frames;
      FTiming.RenderMs += rendered - start;
      FTiming.RenderCpuMs += FRunner->Engine().LastFrameTimes().FrameCpuMs;
      FTiming.WavesMs += FRunner->Engine().LastFrameTimes().WavesMs;
      FTiming.PresentMs += NowMs() - rendered;
      FTiming.PresentCpuMs += ThreadCpuMs() - presentCpu;
    }
  } catch (...) {
    // A failing frame is dropped (the next one is shown whole); the next one
    // comes after the next event.
    if (FPresenter) FPresenter->RequestWhole();
    WaitForEvent();
    return FTag != -1;
  }
  if (!FFirstFrame) {
    const uint32_t wait = FRunner->RestOfPeriod();
    if (wait > 0) SDL_Delay(wait);
    if (FTiming.On) FTiming.SleepMs += double(wait);
  }
  FFirstFrame = false;
  return true;
}

// Waits until an event arrives and handles it. A close signal closes the
// window meanwhile, and in hack mode news of the host's window ends the wait
// too (the next turn follows the window).
void TfmStndAlneScr::WaitForEvent() {
  SDL_Event event;
  while (FTag != -1) {
    if (GCloseRequested) {
      Close();
      return;
    }
    if (SDL_WaitEventTimeout(&event, SignalLookMs)) {
      HandleEvent(event);
      return;
    }
    if (FHackMode && FHackWindow->HasNews()) return;
  }
}

// Where the frame covers the window unscaled, the engine composes it
// straight in the window surface, so that showing it copies nothing. Before
// SDL makes a new surface (the window's size changed), the frame moves out of
// the old one, whose memory goes with it.
void TfmStndAlneScr::PointOutput() {
  if (!FPresenter || !FRunner->Started()) return;
  if (FPresenter->SurfaceChanging()) FRunner->RenderInto(nullptr);
  TColor32* pixels = nullptr;
  if (FRunner->FrameIsOutput()) {
    const TBitmap32& output = FRunner->Engine().OutputBitmap();
    pixels = FPresenter->SurfacePixels(output.Width(), output.Height());
  }
  FRunner->RenderInto(pixels);
}

void TfmStndAlneScr::PresentFrame() {
  // Events handled during the frame may have changed the window's size.
  if (FPresenter->SurfaceChanging()) FRunner->RenderInto(nullptr);
  const TPresentation frame = FRunner->Presentation();
  // Only what changed since the frame before.
  FPresenter->Present(*frame.Bitmap, frame.X, frame.Y, &FRunner->Damage());
  // SDL freed the surface the frame was in without the size changing: the
  // scene starts again in memory of its own.
  if (FPresenter->TakeDirectFrameLost()) FRunner->RenderInto(nullptr, TSceneRunner::TMemoryFate::mfGone);
}

// Handles every pending event; false once the window has closed.
bool TfmStndAlneScr::ProcessMessages() {
  SDL_Event event;
  while (FTag != -1 && SDL_PollEvent(&event)) HandleEvent(event);
  if (GCloseRequested) Close();
  return FTag != -1;
}

void TfmStndAlneScr::HandleEvent(const SDL_Event& event) {
  if (FTag == -1) return;
  if (event.type == TMusicPlayer::EndEvent()) {
    if (FAudio) FAudio->MediaPlayerNotify(event);
    return;
  }
  // The host owns the input and the window.
  if (FHackMode && event.type != SDL_QUIT) return;
  switch (event.type) {
    case SDL_QUIT: Close(); break;
    case SDL_KEYDOWN: FormKeyDown(); break;
    case SDL_MOUSEBUTTONDOWN: FormMouseDown(); break;
    case SDL_MOUSEMOTION: FormMouseMove(event.motion.x, event.motion.y); break;
    case SDL_WINDOWEVENT:
      // Shown, exposed, resized: the next frame is shown whole.
      if (FPresenter) FPresenter->RequestWhole();
      if (FFitPending) FitFrameToWorkArea();
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Close();
      else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FormResize();
      break;
    default: break;
  }
}

void TfmStndAlneScr::FormKeyDown() {
  if (FInput.KeyDown()) Close();
}

void TfmStndAlneScr::FormMouseDown() {
  if (FInput.MouseDown()) Close();
}

void TfmStndAlneScr::FormMouseMove(int X, int Y) {
  if (FInput.MouseMove(X, Y)) Close();
}

// Windowed: the frame is stretched over the window's new size.
void TfmStndAlneScr::FormResize() {
  if (!FWindowedMode || !FPlaced || !FRunner) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(FWindow, &width, &height);
  if (width > 0 && height > 0) FRunner->Reshape(TOutputKind::okWindowed, width, height);
}

// This platform has no screen-saver password to ask: the window always closes.
void TfmStndAlneScr::Close() {
  if (FTag == -1) return;
  FormClose();
}

// The music and the sounds stop, the sound and project files go, then the
// engine and the project.
void TfmStndAlneScr::FormClose() {
  try {
    FTag = -1;
    if (FRunner) FRunner->Stop();
    if (FCursorHidden) SDL_ShowCursor(SDL_ENABLE);
    FCursorHidden = false;
  } catch (...) {
  }
  FTag = -1;
}

void TfmStndAlneScr::Mark(const char* step) const {
  if (FTiming.On)
    std::fprintf(stderr, "timing: %-16s at %7.1f ms, thread CPU %7.1f ms\n", step, NowMs() - FTiming.StartMs,
                 ThreadCpuMs());
}

void TfmStndAlneScr::ReportTiming() const {
  if (!FTiming.On || FTiming.Frames == 0) return;
  const double n = double(FTiming.Frames);
  std::fprintf(stderr,
               "timing: %ld frames; per frame: render %.2f ms (waves %.2f ms, render thread CPU %.2f ms), "
               "present %.2f ms (CPU %.2f ms), sleep %.2f ms; renderer %s\n",
               FTiming.Frames, FTiming.RenderMs / n, FTiming.WavesMs / n, FTiming.RenderCpuMs / n,
               FTiming.PresentMs / n, FTiming.PresentCpuMs / n, FTiming.SleepMs / n, FPresenter ? FPresenter->RendererName() : "none");
}

// Removes the unpacked files and the private folder, and the window. False
// when the folder could not be removed (told on stderr).
bool TfmStndAlneScr::FormDestroy() {
  ReportTiming();
  FTiming.Frames = 0;
  bool removed = true;
  if (FRunner && !FRunner->Close()) {
    std::fprintf(stderr, "%s\n", FRunner->Error().c_str());
    removed = false;
  }
  GHackRunner = nullptr;
  FRunner.reset();
  FPlaced = false;
  FAudio.reset();
  FPresenter.reset();
  if (FWindow) SDL_DestroyWindow(FWindow);
  FWindow = nullptr;
  if (FVideoStarted) SDL_Quit();
  FVideoStarted = false;
  // After SDL's own connection is closed: errors about a window already gone
  // may still arrive while it closes.
  FHackWindow.reset();
  return removed;
}

// Tells the error on stderr, closes and cleans up, gives up the instance
// guard, and only then shows the box: nothing is left behind and no other
// saver is kept from starting, however long the box stays up or however the
// process ends meanwhile.
void TfmStndAlneScr::ReportSetUpError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", FileNameOf(FStart.ProgramPath).c_str(), message.c_str());
  const char* driver = FVideoStarted ? SDL_GetCurrentVideoDriver() : nullptr;
  // A hack's screen belongs to its host: the message goes to stderr only.
  const bool box =
      driver && std::string(driver) != "dummy" && std::string(driver) != "offscreen" && !FHackMode;
  Close();
  FormDestroy();
  if (FStart.Guard) FStart.Guard->Release();
  if (!box) return;
  TErrorBox errorBox(1);
  // A close signal that came before the box ends the run without it.
  if (!GCloseRequested) errorBox.Show(ApplicationName, message);
}

}  // namespace velmora
