/*
 * Shows a still picture of the saver's background inside a window that another program owns. Run
 * waits for that host to become visible, renders the project's background at the host's size, puts
 * a child window over the client area and handles messages until the child is destroyed. The child
 * paints from a picture that Run keeps on its stack. A timer on the child notices when the host is
 * gone, and destroying the child ends the message loop.
 */
#include "winconfig/TPreviewWindow.h"

#include <cstdio>
#include <stdexcept>

#include "os/win32/WideText.h"
#include "scene/PreviewDraw.h"
#include "scene/TSceneRunner.h"
#include "winconfig/DibDraw.h"

namespace velmora {

namespace {

constexpr wchar_t ClassName[] = L"VelmoraPreviewWindow";
constexpr UINT_PTR HostTimer = 1;
constexpr DWORD WaitStepMs = 10;

int Fail(const std::string& Message) {
  std::fprintf(stderr, "%s\n", Message.c_str());
  return 1;
}

// Gives the handle as a decimal number for the messages.
std::string HostName(HWND Host) {
  return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(Host)));
}

// Empties this thread's message queue without blocking, so the waiting loop in Run can return to
// its own checks.
void HandlePending() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace

TBitmap32 TPreviewWindow::Picture(TBitmap32& Background, int Width, int Height) {
  // Negative sizes are raised to zero before the bitmap is made.
  TBitmap32 picture(std::max(Width, 0), std::max(Height, 0));
  picture.Fill(0xFFFFFFFFu);
  StretchOnto(Background, picture);
  return picture;
}

// The window keeps only the address of Picture, not a copy, so the picture must stay alive and in
// place until the window is destroyed.
HWND TPreviewWindow::CreateChild(HWND Host, const TBitmap32& Picture) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  // The class is registered only once per process; a later call finds it and goes straight on to
  // the window.
  if (!::GetClassInfoExW(instance, ClassName, &windowClass)) {
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TPreviewWindow::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = ClassName;
    if (!::RegisterClassExW(&windowClass))
      throw std::runtime_error("The preview: cannot register its window class: " + SystemErrorText(::GetLastError()));
  }
  RECT client{};
  ::GetClientRect(Host, &client);
  // The size is taken from the host once, here; nothing resizes the child afterwards. The last
  // argument reaches WM_CREATE as lpCreateParams.
  HWND child = ::CreateWindowExW(0, ClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                 client.right - client.left, client.bottom - client.top, Host, nullptr, instance,
                                 const_cast<TBitmap32*>(&Picture));
  if (!child)
    throw std::runtime_error("The preview: cannot make its window in " + HostName(Host) + ": " +
                             SystemErrorText(::GetLastError()));
  return child;
}

LRESULT CALLBACK TPreviewWindow::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_CREATE:
      ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the picture covers the whole window
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(Window, &paint);
      // The pointer is null until WM_CREATE has stored it, and then nothing is drawn.
      if (auto* picture = reinterpret_cast<const TBitmap32*>(::GetWindowLongPtrW(Window, GWLP_USERDATA)))
        DrawBitmapAt(dc, *picture, 0, 0);
      ::EndPaint(Window, &paint);
      return 0;
    }
    case WM_TIMER:
      // The host of another process may go without its children being told.
      if (WParam == HostTimer && !::IsWindow(::GetParent(Window))) ::DestroyWindow(Window);
      return 0;
    // Posting the quit message is what makes the loop in Run return.
    case WM_DESTROY:
      ::KillTimer(Window, HostTimer);
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(Window, Message, WParam, LParam);
  }
}

// Returns 0 when the preview ends normally or the project has nothing to show, and 1 with a line
// on stderr when the host, the project or the window fails.
int TPreviewWindow::Run(HWND Host, const TOptions& Options) {
  if (!::IsWindow(Host)) return Fail("The preview: the window " + HostName(Host) + " does not exist.");
  // Bounded, unlike a host that never shows; messages are handled meanwhile.
  const ULONGLONG until = ::GetTickCount64() + Options.WaitMs;
  while (!::IsWindowVisible(Host)) {
    // Checked on every round, so a host that closes during the wait is reported at once and not as
    // a timeout.
    if (!::IsWindow(Host)) return Fail("The preview: the window " + HostName(Host) + " went away.");
    // With WaitMs at 0, a host that is not yet visible fails on the first round.
    if (::GetTickCount64() >= until)
      return Fail("The preview: the window " + HostName(Host) + " did not show within " +
                  std::to_string(Options.WaitMs) + " ms.");
    HandlePending();
    ::Sleep(WaitStepMs);
  }

  TSceneRunner::TOptions sceneOptions;
  sceneOptions.ProgramFileName = Options.ProgramFileName;
  sceneOptions.TempFolder = Options.TempFolder;
  // Declared outside the block below because the child window paints from it long after the scene
  // is gone.
  TBitmap32 picture;
  {
    TSceneRunner scene(sceneOptions);
    try {
      scene.OpenProjectOnly(Options.ContainerFile);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    // A project that did not load has no background: nothing to show.
    if (!scene.IsOpen() || scene.Project().Background.Empty()) return 0;
    RECT client{};
    ::GetClientRect(Host, &client);
    // Rendered at the host's current client size, the same measure that CreateChild uses, so the
    // picture fits the window pixel for pixel as long as the host keeps its size.
    picture = Picture(scene.Project().Background, client.right - client.left, client.bottom - client.top);
    // The private folder goes with the scene, before the window shows.
  }

  HWND child = nullptr;
  try {
    child = CreateChild(Host, picture);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  ::SetTimer(child, HostTimer, Options.PollMs, nullptr);
  MSG message;
  // GetMessageW gives 0 for the quit message and -1 for an error; the comparison ends the loop on
  // both.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace velmora
