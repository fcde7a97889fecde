#include "saver/TfmStndAlneScr.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <unistd.h>

#include "objects/TAnimObjects.h"
#include "platform/TClock.h"
#include "saver/TErrorBox.h"
#include "scene/FrameLayout.h"
#include "startup/ResourceContainer.h"
#include "startup/TCommandLine.h"
#include "startup/TSettings.h"
#include "startup/TempFolders.h"

namespace velmora {

namespace {

volatile std::sig_atomic_t GCloseRequested = 0;

// The hack's unpacked files, for the one end that cannot go the orderly way:
// the connection to the X server lost.
TProjectExtractor* GHackExtractor = nullptr;

void RemoveHackFiles() {
  if (!GHackExtractor) return;
  try {
    GHackExtractor->CleanUp();
  } catch (...) {
  }
}

constexpr const char* ApplicationName = "Velmora Screensaver";
constexpr uint32_t FramePeriodMs = 32;
// While the loop waits for an event after a frame failed, how often it looks
// at the close signals (and in hack mode at the host's window).
constexpr int SignalLookMs = 100;

bool CloseRequested() { return GCloseRequested != 0; }

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Messages of the object list go to stderr, each one once.
void TellOnce(const std::string& message) {
  static std::mutex lock;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> guard(lock);
  if (told.insert(message).second) std::fprintf(stderr, "%s\n", message.c_str());
}

int64_t Ticks64() { return static_cast<int64_t>(SDL_GetTicks64()); }

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double RealTimeSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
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
  const std::string first = Start.Arguments.empty() ? std::string() : Start.Arguments[0];
  return TCommandLine::UpperExtension(first) != ".SCR" &&
         TCommandLine::UpperExtension(Start.ProgramPath) == ".EXE";
}

std::string TfmStndAlneScr::ContainerFile(const TSaverStart& Start) {
  if (FileNameOf(Start.OwnFile) == "StandAloneScr.exe")
    return Start.Arguments.empty() ? std::string() : Start.Arguments[0];
  return Start.OwnFile;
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
  const char* timing = std::getenv("VELMORA_TIMING");
  FTiming.On = timing && *timing && std::string(timing) != "0";
  FTiming.StartMs = NowMs();
  Mark("video open");
}

void TfmStndAlneScr::FormShow() {
  FRandom.Seed(TRandom::ClockSeed());
  FSoundEffect = std::make_unique<TSoundEffect>(FStart.Silent);
  FMediaPlayer = std::make_unique<TMusicPlayer>();
  // The names an object definition stores are the author's own paths, which
  // never exist here; the container supplies every picture right after
  // reading. So only what goes wrong once the objects start is told.
  FProject = std::make_unique<TProject>([this](const std::string& message) {
    if (FTellObjects) TellOnce(message);
  });
  Mark("audio open");

  const std::string container = ContainerFile(FStart);
  if (container.empty()) throw std::runtime_error("no saver file given (usage: StandAloneScr.exe FILE.scr)");
  if (!std::ifstream(container, std::ios::binary))
    throw std::runtime_error(container + ": cannot open the file");
  int64_t offset = 0;
  int32_t count = 0;
  if (!FindContainer(container, offset, count)) throw std::runtime_error(container + ": no saver inside this file");
  TProjectExtractor::TOptions unpacking;
  // A host may run two hacks of one saver at once: each gets a folder of its own.
  if (FHackMode) unpacking.ProgramFileName = CurrentProgramFileName() + "-" + std::to_string(::getpid());
  FExtractor = std::make_unique<TProjectExtractor>(*FProject, unpacking);
  if (FHackMode) {
    GHackExtractor = FExtractor.get();
    THackWindow::SetServerLostAction(&RemoveHackFiles);
  }
  try {
    FExtractor->ExtractAndLoad(container);
  } catch (const std::exception& e) {
    throw std::runtime_error(container + ": " + e.what());
  }
  FExtractDir = FExtractor->ExtractDir();
  FProjectFile = FExtractor->ProjectFile();
  FMusic = FExtractor->Music();
  FMusicFile = FExtractor->MusicFile();
  FMusicVolume = FExtractor->MusicVolume();
  FSoundVolume = FExtractor->SoundVolume();
  if (!FProject->LoadError().empty())
    std::fprintf(stderr, "%s: the project could not be read: %s\n", container.c_str(), FProject->LoadError().c_str());

  FTellObjects = true;
  Mark("unpacked, loaded");
  // A host's SIGTERM during a hack's set-up skips the rest of it: the host
  // expects the hack gone at once.
  if (FHackMode && GCloseRequested) return;
  FSoundEffect->SetVolume(FSoundVolume);

  TSettings settings;
  // The settings of the saver file played: the engine with a file named on
  // its command line follows that file's settings, as the saver itself would.
  settings.ReadFromFile(TSettings::SettingsFileName(container), FMusic);
  FSpeed = settings.Speed;
  FStretch = settings.Stretch;
  FProportional = settings.Proportional;
  FSound = settings.Sound;
  FMusic = settings.Music;
  FShowClock = FWindowedMode ? false : settings.ShowClock;
  FClockPos = settings.ClockPos;
  if (FStart.Silent) {
    FSound = false;
    FMusic = false;
  }

  FEngine = std::make_unique<TAnimEngine>(TSystemClock::Instance());
  if (FHackMode) {
    PlaceInHostWindow();
    Mark("window made");
    ScaleToWindow();
  } else {
    int clientWidth = 0, clientHeight = 0;
    PlaceWindow(clientWidth, clientHeight);
    Mark("window made");
    if (FStretch) FProject->ScaleToSize(FProportional, clientWidth, clientHeight);
  }
  Mark("scaled");
  if (FHackMode && GCloseRequested) return;
  if (FMusic) PlayMusic(FMusicFile);
  FProject->SetSpeed(FSpeed);
  FEngine->Start(*FProject, EngineOptions());
  Mark("engine prepared");
  FLastMouseX = -1;
  FLastMouseY = -1;
  if (!FWindowedMode && !FHackMode) {
    SDL_ShowCursor(SDL_DISABLE);
    FCursorHidden = true;
  }
  if (FSound) {
    StartSounds();
    // A sound start handles pending events: the saver may close right here.
    if (!UpdateSounds() || FTag == -1) return;
  }
  // The host's window is the host's: its name and its place stay as they are.
  if (FHackMode) return;
  SDL_SetWindowTitle(FWindow, FProject->Title.c_str());
  SDL_ShowWindow(FWindow);
  if (!FWindowedMode) SDL_RaiseWindow(FWindow);
  FFitPending = FWindowedMode;
  if (FFitPending) FitFrameToWorkArea();
}

// Windowed: the client area is the picture's size, centred on the screen;
// a picture larger than the screen's work area gets the largest window of
// its proportions inside that area, and its frame is stretched into it. The
// project is scaled to the picture's own size either way (ScaleWidth and
// ScaleHeight), as the frame is after any resize. Full screen: a borderless
// window over the whole screen, above the others, with or without a window
// manager; the project is scaled to it.
void TfmStndAlneScr::PlaceWindow(int& ScaleWidth, int& ScaleHeight) {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    throw std::runtime_error(std::string("cannot read the screen size: ") + SDL_GetError());
  FScreenWidth = mode.w;
  FScreenHeight = mode.h;
  const std::string title = FProject->Title;
  if (FWindowedMode) {
    const int width = std::max(1, FProject->Background.Width());
    const int height = std::max(1, FProject->Background.Height());
    ScaleWidth = width;
    ScaleHeight = height;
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
  if (FWindowedMode) {
    int width = 0, height = 0;
    SDL_GetWindowSize(FWindow, &width, &height);
    FWindowBitmap.SetSize(width, height);
  } else {
    SDL_GetWindowSize(FWindow, &ScaleWidth, &ScaleHeight);
  }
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
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(FWindow, &x, &y);
  SDL_GetWindowSize(FWindow, &width, &height);
  if (x - left >= area.x && y - top >= area.y && x + width + right <= area.x + area.w &&
      y + height + bottom <= area.y + area.h)
    return;
  const int roomWidth = std::max(1, area.w - left - right);
  const int roomHeight = std::max(1, area.h - top - bottom);
  const TFrameSize size = width > roomWidth || height > roomHeight ? FitWithin(width, height, roomWidth, roomHeight)
                                                                    : TFrameSize{width, height};
  SDL_SetWindowSize(FWindow, size.Width, size.Height);
  SDL_SetWindowPosition(FWindow, area.x + left + (roomWidth - size.Width) / 2,
                        area.y + top + (roomHeight - size.Height) / 2);
  FormResize();
}

// Hack mode: SDL draws into the host's window at the size the X server gives
// (SDL may report the screen's size for a window marked full screen).
void TfmStndAlneScr::PlaceInHostWindow() {
  if (!FHackWindow) FHackWindow = std::make_unique<THackWindow>(*FStart.HackWindow, 10000, &CloseRequested);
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

// Hack mode: the project scaled to the window as the full-screen saver scales
// it to the screen, always from the pictures as loaded.
void TfmStndAlneScr::ScaleToWindow() {
  if (!FStretch) return;
  if (FUnscaledBackground.Empty()) {
    FUnscaledBackground = FProject->Background;
    FUnscaledMask = FProject->AreaMask;
    FUnscaledWaves = FProject->WaveParams;
  } else {
    FProject->Background = FUnscaledBackground;
    FProject->AreaMask = FUnscaledMask;
    FProject->WaveParams = FUnscaledWaves;
  }
  FProject->ScaleToSize(FProportional, FScreenWidth, FScreenHeight);
}

// The clock as the settings ask; the weather on.
TAnimEngine::TStartOptions TfmStndAlneScr::EngineOptions() const {
  TAnimEngine::TStartOptions options;
  options.ShowClock = FShowClock;
  options.ClockPos = FClockPos;
  return options;
}

// Hack mode, before each frame: false once the host's window is gone; after a
// change of its size the scene starts again at the new size.
bool TfmStndAlneScr::FollowHostWindow() {
  switch (FHackWindow->Poll()) {
    case THackWindow::TChange::hcNone: return true;
    case THackWindow::TChange::hcGone: return false;
    case THackWindow::TChange::hcResized: break;
  }
  if (FHackWindow->Width() <= 0 || FHackWindow->Height() <= 0) return true;
  FEngine.reset();
  PlaceInHostWindow();
  ScaleToWindow();
  FEngine = std::make_unique<TAnimEngine>(TSystemClock::Instance());
  FEngine->Start(*FProject, EngineOptions());
  FFirstFrame = true;
  return true;
}

// One turn of the loop with an empty queue: a frame, the sounds that are due,
// the present, then a sleep of the rest of 32 ms. Returns false when the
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
    FEngine->RenderFrame();
    const double rendered = FTiming.On ? NowMs() : 0;
    if (!UpdateSounds()) return false;
    const double sounded = FTiming.On ? NowMs() : 0;
    const double presentCpu = FTiming.On ? ThreadCpuMs() : 0;
    PresentFrame();
    if (FTiming.On) {
      if (FTiming.Frames == 0) {
        Mark("first frame");
        std::fprintf(stderr, "timing: first frame shown at %.6f\n", RealTimeSeconds());
      }
      ++FTiming.Frames;
      FTiming.RenderMs += rendered - start;
      FTiming.RenderCpuMs += FEngine->LastFrameTimes().FrameCpuMs;
      FTiming.WavesMs += FEngine->LastFrameTimes().WavesMs;
      FTiming.PresentMs += NowMs() - sounded;
      FTiming.PresentCpuMs += ThreadCpuMs() - presentCpu;
    }
  } catch (...) {
    // A failing frame is dropped; the next one comes after the next event.
    WaitForEvent();
    return FTag != -1;
  }
  const uint32_t now = SDL_GetTicks();
  if (!FFirstFrame) {
    const int64_t wait = int64_t(FramePeriodMs) - int64_t(uint32_t(now - FLastFrameTick));
    if (wait > 0) SDL_Delay(static_cast<uint32_t>(wait));
    if (wait > 0 && FTiming.On) FTiming.SleepMs += double(wait);
  }
  FFirstFrame = false;
  FLastFrameTick = SDL_GetTicks();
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

void TfmStndAlneScr::PresentFrame() {
  const TBitmap32& frame = FEngine->OutputBitmap();
  if (FWindowedMode) {
    StretchIntoWindow(frame, FWindowBitmap);
    FPresenter->Present(FWindowBitmap, 0, 0);
    return;
  }
  const TFrameOffset at =
      FullScreenOffset(FScreenWidth, FScreenHeight, frame.Width(), frame.Height(), FStretch, FProportional);
  FPresenter->Present(frame, at.X, at.Y);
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
    MediaPlayerNotify(event);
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
      if (FFitPending) FitFrameToWorkArea();
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Close();
      else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FormResize();
      break;
    default: break;
  }
}

void TfmStndAlneScr::FormKeyDown() {
  if (!FWindowedMode) Close();
}

void TfmStndAlneScr::FormMouseDown() {
  if (!FWindowedMode) Close();
}

// Each move is compared with the previous one: a jump of more than 2 pixels
// along either axis closes the saver, a slow drift does not. The first five
// moves (the pointer entering the new window among them) are ignored.
void TfmStndAlneScr::FormMouseMove(int X, int Y) {
  if (FWindowedMode) return;
  if (FMoveSkip > 0) {
    --FMoveSkip;
    return;
  }
  if (FLastMouseX == -1) FLastMouseX = X;
  if (FLastMouseY == -1) FLastMouseY = Y;
  const bool jump = std::abs(X - FLastMouseX) > 2 || std::abs(Y - FLastMouseY) > 2;
  FLastMouseX = X;
  FLastMouseY = Y;
  if (jump) Close();
}

void TfmStndAlneScr::FormResize() {
  if (!FWindowedMode || FWindowBitmap.Empty()) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(FWindow, &width, &height);
  if (width > 0 && height > 0) FWindowBitmap.SetSize(width, height);
}

// This platform has no screen-saver password to ask: the window always closes.
void TfmStndAlneScr::Close() {
  if (FTag == -1) return;
  FormClose();
}

void TfmStndAlneScr::FormClose() {
  try {
    FMediaPlayer.reset();
    if (FProject) {
      const int sounds = FProject->SoundCount();
      for (int i = 0; i < sounds; ++i) ::unlink(FProject->Sounds[size_t(i)].SoundFile.c_str());
    }
    if (!FProjectFile.empty()) ::unlink(FProjectFile.c_str());
    FTag = -1;
    FEngine.reset();
    FProject.reset();
    if (FCursorHidden) SDL_ShowCursor(SDL_ENABLE);
    FCursorHidden = false;
    if (FSoundEffect) FSoundEffect->StopAll();
    FSoundEffect.reset();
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
  FWindowBitmap.SetSize(0, 0);
  bool removed = true;
  if (FExtractor) {
    try {
      FExtractor->CleanUp();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      removed = false;
    }
    FExtractor.reset();
  }
  GHackExtractor = nullptr;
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

bool TfmStndAlneScr::PlayMusic(const std::string& FileName) {
  try {
    if (!FMediaPlayer->Open(FileName)) return false;
    SetMusicVolume(FMusicVolume);
    return FMediaPlayer->Play();
  } catch (...) {
    return false;
  }
}

void TfmStndAlneScr::SetMusicVolume(int32_t Volume) { FMediaPlayer->SetVolume(Volume); }

// The music ended: start the file again from its beginning. An end that is
// stale (the music was stopped or restarted since) changes nothing.
void TfmStndAlneScr::MediaPlayerNotify(const SDL_Event& event) {
  try {
    if (!FMediaPlayer || !FMediaPlayer->IsCurrentEnd(event) || !FMediaPlayer->AtEnd()) return;
    FMediaPlayer->Close();
    PlayMusic(FMusicFile);
  } catch (...) {
  }
}

void TfmStndAlneScr::StartSounds() {
  FSlots = std::make_unique<TSoundSchedule>(&Ticks64, FRandom);
  FSlots->StartSounds(FProject->Sounds, FProject->SoundCount(),
                      [this](int slot, const std::string& file) { FSoundEffect->LoadSound(slot, file); });
}

bool TfmStndAlneScr::UpdateSounds() {
  if (!FSlots) return true;
  return FSlots->UpdateSounds([this](int slot, bool loop) {
    FSoundEffect->Play(slot, loop);
    return ProcessMessages();
  });
}

}  // namespace velmora
