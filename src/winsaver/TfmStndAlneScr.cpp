#include "winsaver/TfmStndAlneScr.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "os/win32/WideText.h"
#include "scene/FrameLayout.h"
#include "scene/TellOnce.h"
#include "startup/TCommandLine.h"
#include "startup/TSettings.h"

namespace velmora {

namespace {

constexpr const wchar_t* WindowClassName = L"VelmoraSaverWindow";

void RegisterWindowClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &DefWindowProcW;  // replaced per window
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = WindowClassName;
  if (!::RegisterClassExW(&windowClass))
    throw std::runtime_error("cannot register the window class: " + SystemErrorText(::GetLastError()));
  registered = true;
}

}  // namespace

TfmStndAlneScr::TfmStndAlneScr(TSaverStart Start) : FStart(std::move(Start)) {}

TfmStndAlneScr::~TfmStndAlneScr() {
  Close();
  FormDestroy();
}

int TfmStndAlneScr::Run() {
  try {
    FormCreate();
    FormShow();
  } catch (const std::exception& e) {
    ReportSetUpError(e.what());
    return 1;
  }
  // The loop: every pending message first; a frame only with an empty queue.
  MSG message{};
  bool quit = false;
  while (!quit && FTag != -1) {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        break;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (!quit && FTag != -1) AppIdle();
  }
  return FormDestroy() ? 0 : 1;
}

// The window is made at once, hidden, so that the sound can be given it; it
// is placed and shown once the scene is read.
void TfmStndAlneScr::FormCreate() {
  FWindowedMode = TCommandLine::WindowedByName(FStart.OwnFile, FStart.Arguments);
  FInput = TInputRules(FWindowedMode);
  RegisterWindowClass();
  const DWORD style = FWindowedMode ? WS_OVERLAPPEDWINDOW : WS_POPUP;
  // Full screen: above every window that is not topmost, and no taskbar entry.
  const DWORD exStyle = FWindowedMode ? 0 : WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  FWindow = ::CreateWindowExW(exStyle, WindowClassName, ApplicationTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!FWindow) throw std::runtime_error("cannot create the window: " + SystemErrorText(::GetLastError()));
  ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  FPresenter = std::make_unique<TDibPresenter>(FWindow);
}

// The saver's start, step by step: the sound, the container unpacked and the
// project read, the user's settings, the window placed, the scene scaled to
// it, then the music, the engine and the first sounds; last the window shown.
void TfmStndAlneScr::FormShow() {
  if (FStart.MakeAudio) FAudio = FStart.MakeAudio(FWindow, [this] { return ProcessMessages(); });

  const std::string container = TCommandLine::ContainerFile(FStart.OwnFile, FStart.Arguments);
  if (container.empty()) throw std::runtime_error("no saver file given (usage: StandAloneScr.exe FILE.scr)");
  TSceneRunner::TOptions options;
  // The names an object definition stores are the author's own paths, which
  // never exist here; the container supplies every picture right after
  // reading. So only what goes wrong once the objects start is told.
  options.Notifier = &TellOnce;
  options.Audio = FAudio.get();
  FRunner = std::make_unique<TSceneRunner>(options);
  FRunner->Open(container);
  if (!FRunner->LoadError().empty())
    std::fprintf(stderr, "%s: the project could not be read: %s\n", container.c_str(), FRunner->LoadError().c_str());
  FRunner->SetSettings(ReadSettings(container));

  int width = 0, height = 0;
  PlaceWindow(width, height);
  FRunner->Reshape(FWindowedMode ? TOutputKind::okWindowed : TOutputKind::okFullScreen, width, height);
  FPlaced = true;
  if (!FWindowedMode) {
    ::ShowCursor(FALSE);
    FCursorHidden = true;
  }
  FInput.ForgetPosition();
  // A sound's start handles pending messages: the saver may close right here.
  if (!FRunner->Start() || FTag == -1) return;
  ::SetWindowTextW(FWindow, WideFromUtf8(FRunner->Project().Title).c_str());
  ::ShowWindow(FWindow, SW_SHOW);
  if (!FWindowedMode) ::SetForegroundWindow(FWindow);
  ::UpdateWindow(FWindow);
}

// The settings of the saver file played: the engine with a file named on its
// command line follows that file's settings, as the saver itself would. A
// window never shows the clock.
TSceneSettings TfmStndAlneScr::ReadSettings(const std::string& Container) const {
  TSettings settings;
  settings.ReadFromFile(TSettings::SettingsFileName(Container), FRunner->HeaderMusic());
  TSceneSettings scene;
  scene.Speed = settings.Speed;
  scene.Stretch = settings.Stretch;
  scene.Proportional = settings.Proportional;
  scene.Sound = settings.Sound;
  scene.Music = settings.Music;
  scene.ShowClock = !FWindowedMode && settings.ShowClock;
  scene.ClockPos = settings.ClockPos;
  return scene;
}

// Windowed: the client area is the picture's size, centred on the screen; a
// window that with its frame reaches out of the work area gets the largest
// client area of its proportions inside it (the frame then stretched into
// it). Full screen: the whole primary screen, above the other windows.
// Width and Height: the window's client size.
void TfmStndAlneScr::PlaceWindow(int& Width, int& Height) {
  FScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  FScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  if (FScreenWidth <= 0 || FScreenHeight <= 0) throw std::runtime_error("cannot read the screen size");
  if (!FWindowedMode) {
    ::SetWindowPos(FWindow, HWND_TOPMOST, 0, 0, FScreenWidth, FScreenHeight, SWP_NOACTIVATE);
    Width = FScreenWidth;
    Height = FScreenHeight;
    return;
  }
  const int width = std::max(1, FRunner->Project().Background.Width());
  const int height = std::max(1, FRunner->Project().Background.Height());
  RECT outer{0, 0, width, height};
  const DWORD style = DWORD(::GetWindowLongPtrW(FWindow, GWL_STYLE));
  const DWORD exStyle = DWORD(::GetWindowLongPtrW(FWindow, GWL_EXSTYLE));
  ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const TWindowFrame frame{-outer.left, -outer.top, outer.right - width, outer.bottom - height};
  RECT work{0, 0, FScreenWidth, FScreenHeight};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const TScreenRect client{(FScreenWidth - width) / 2, (FScreenHeight - height) / 2, width, height};
  const TScreenRect placed =
      FitToWorkArea(client, frame, {work.left, work.top, work.right - work.left, work.bottom - work.top});
  ::SetWindowPos(FWindow, nullptr, placed.X - frame.Left, placed.Y - frame.Top,
                 placed.Width + frame.Left + frame.Right, placed.Height + frame.Top + frame.Bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  RECT inner{};
  ::GetClientRect(FWindow, &inner);
  Width = std::max(1L, inner.right - inner.left);
  Height = std::max(1L, inner.bottom - inner.top);
}

// One turn of the loop with an empty queue: the rest of the frame period is
// waited for first (a message ends the wait, and the loop comes back here
// once it is handled), then a frame, its sounds and its present.
void TfmStndAlneScr::AppIdle() {
  if (!FFirstFrame) {
    const uint32_t wait = FRunner->RestOfPeriod();
    if (wait > 0) {
      ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      return;
    }
  }
  try {
    if (!FRunner->Frame()) return;
    FHaveFrame = true;
    PresentFrame();
    FFirstFrame = false;
  } catch (...) {
    // A failing frame is dropped (the next one is shown whole); the next one
    // comes after the next message.
    FPresenter->RequestWhole();
    if (FTag != -1) ::WaitMessage();
  }
}

// What a sound's start does: every pending message is handled, so a key
// pressed meanwhile closes the saver at once. False once it has closed (the
// rest of the frame is then dropped); a WM_QUIT is left for the loop.
bool TfmStndAlneScr::ProcessMessages() {
  MSG message{};
  while (FTag != -1 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(int(message.wParam));
      return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return FTag != -1;
}

void TfmStndAlneScr::PresentFrame() {
  const TPresentation frame = FRunner->Presentation();
  // Only what changed since the frame before.
  FPresenter->Present(*frame.Bitmap, frame.X, frame.Y, &FRunner->Damage());
}

LRESULT CALLBACK TfmStndAlneScr::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  auto* self = reinterpret_cast<TfmStndAlneScr*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (!self || self->FWindow != Window) return ::DefWindowProcW(Window, Message, WParam, LParam);
  return self->HandleMessage(Message, WParam, LParam);
}

LRESULT TfmStndAlneScr::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (FTag != -1 && FInput.KeyDown()) {
        Close();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (FTag != -1 && FInput.MouseDown()) Close();
      return 0;
    case WM_MOUSEMOVE:
      if (FTag != -1 && FInput.MouseMove(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam))) Close();
      return 0;
    case WM_SETCURSOR:
      // Full screen: no cursor over the saver, whatever the class says.
      if (!FWindowedMode && LOWORD(LParam) == HTCLIENT) {
        ::SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      // The system starting a screen saver while this one runs.
      if (!FWindowedMode && (WParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_SIZE:
      FormResize(LOWORD(LParam), HIWORD(LParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(FWindow, &paint);
      if (dc) {
        if (FHaveFrame && FTag != -1 && FRunner && FRunner->Started()) {
          const TPresentation frame = FRunner->Presentation();
          FPresenter->Paint(dc, frame.Bitmap, frame.X, frame.Y);
        } else {
          FPresenter->Paint(dc, nullptr, 0, 0);
        }
      }
      ::EndPaint(FWindow, &paint);
      return 0;
    }
    case WM_CLOSE:
      Close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process ends soon after this returns: everything goes now.
      if (WParam) {
        Close();
        FormDestroy();
      }
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(FWindow, Message, WParam, LParam);
}

// Windowed: the frame is stretched over the window's new size.
void TfmStndAlneScr::FormResize(int Width, int Height) {
  if (!FWindowedMode || !FPlaced || !FRunner || FTag == -1) return;
  if (Width <= 0 || Height <= 0) return;  // minimised
  FRunner->Reshape(TOutputKind::okWindowed, Width, Height);
  FPresenter->RequestWhole();
}

// There is no screen-saver password to ask on this system's current
// versions: the window always closes.
void TfmStndAlneScr::Close() {
  if (FTag == -1) return;
  FormClose();
  if (FWindow) ::ShowWindow(FWindow, SW_HIDE);
}

// The music and the sounds stop, the sound and project files go, then the
// engine and the project.
void TfmStndAlneScr::FormClose() {
  FTag = -1;
  try {
    if (FRunner) FRunner->Stop();
  } catch (...) {
  }
  if (FCursorHidden) ::ShowCursor(TRUE);
  FCursorHidden = false;
}

// Removes the unpacked files and the private folder, and the window. False
// when the folder could not be removed (told on stderr).
bool TfmStndAlneScr::FormDestroy() {
  bool removed = true;
  if (FRunner && !FRunner->Close()) {
    std::fprintf(stderr, "%s\n", FRunner->Error().c_str());
    removed = false;
  }
  FRunner.reset();
  FPlaced = false;
  FHaveFrame = false;
  FAudio.reset();
  if (FWindow) {
    HWND window = FWindow;
    FWindow = nullptr;  // WindowProc hands what still comes to DefWindowProc
    ::DestroyWindow(window);
  }
  FPresenter.reset();
  return removed;
}

// Tells the error on stderr, closes and cleans up, gives up the instance
// guard, and only then shows the box: nothing is left behind and no other
// saver is kept from starting, however long the box stays up.
void TfmStndAlneScr::ReportSetUpError(const std::string& Message) {
  std::fprintf(stderr, "%s: %s\n", TCommandLine::FileNameOf(FStart.OwnFile).c_str(), Message.c_str());
  Close();
  FormDestroy();
  if (FStart.Guard) FStart.Guard->Release();
  ::MessageBoxW(nullptr, WideFromUtf8(Message).c_str(), ApplicationTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace velmora
