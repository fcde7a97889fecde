// Drives the configuration dialog of another process as a person would,
// through the messages its controls take, and hosts the "/P" preview:
//   velmora-winconfig-driver STEP...
// Steps, run in order; each prints what it finds as "key=value" lines:
//   wait-dialog          the dialog "Configuration" is there (20 s at most)
//   state                the controls' states and texts, the dialog's size
//   speed N              the speed bar moved to N, as a drag ends
//   click NAME           a button clicked: stretch, proportional, sound,
//                        music, showclock, autopreview, reset, ok, cancel
//   clock N              the clock corner N chosen (-1: none)
//   close                the dialog's close button
//   expect-error         an error box over the dialog: its text; then its OK
//   wait-closed          the dialog is gone (20 s at most)
//   wait-file PATH       until PATH exists (60 s at most)
//   host-preview RUNNER SAVER W H   a host window with a W x H client area,
//                        RUNNER SAVER /P <host> started (SAVER "": RUNNER
//                        /P <host>, a saver itself): its child's size;
//                        the host destroyed: how the preview ended.
//                        host-preview-later: the host shows only after a
//                        second; host-preview-never: it never shows
//   draw-preview SAVER W H READY    the preview drawn in a child of a host
//                        of this process; its place on the screen printed;
//                        kept until the file READY exists
// Exit 0 when every step found what it waits for, 1 when not.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "os/win32/WideText.h"
#include "platform/TBitmap32.h"
#include "scene/TSceneRunner.h"
#include "winconfig/ConfigResource.h"
#include "winconfig/TPreviewWindow.h"

using namespace velmora;

namespace {

constexpr DWORD StepMs = 20;
constexpr DWORD WaitMs = 20000;

const std::map<std::string, int> Buttons = {
    {"stretch", IDC_STRETCH}, {"proportional", IDC_PROPORTIONAL}, {"sound", IDC_SOUND},
    {"music", IDC_MUSIC},     {"showclock", IDC_SHOWCLOCK},       {"autopreview", IDC_AUTOPREVIEW},
    {"reset", IDC_RESET},     {"ok", IDC_OK},                     {"cancel", IDC_CANCEL},
};

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Waits, handling this thread's messages, until Done() or the time is up.
template <typename F>
bool WaitFor(F Done, DWORD Ms = WaitMs) {
  const ULONGLONG until = ::GetTickCount64() + Ms;
  while (!Done()) {
    if (::GetTickCount64() >= until) return false;
    Pump();
    ::Sleep(StepMs);
  }
  return true;
}

std::string TextOf(HWND Window) {
  wchar_t buffer[1024] = {};
  ::SendMessageW(Window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
  return Utf8FromWide(buffer);
}

std::string Size(const RECT& r) { return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top); }

struct TDriver {
  HWND Dialog = nullptr;

  HWND Item(int Id) const { return ::GetDlgItem(Dialog, Id); }
  int Ticked(int Id) const { return ::SendMessageW(Item(Id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0; }

  bool WaitDialog() {
    return WaitFor([&] {
      Dialog = ::FindWindowW(L"#32770", L"Configuration");
      return Dialog && ::IsWindowVisible(Dialog);
    });
  }

  void State() const {
    for (const auto& [name, id] : Buttons)
      if (name != "reset" && name != "ok" && name != "cancel") std::printf("%s=%d\n", name.c_str(), Ticked(id));
    std::printf("proportional-enabled=%d\n", ::IsWindowEnabled(Item(IDC_PROPORTIONAL)) ? 1 : 0);
    std::printf("speed=%d\n", static_cast<int>(::SendMessageW(Item(IDC_SPEED), TBM_GETPOS, 0, 0)));
    std::printf("speed-range=%d-%d\n", static_cast<int>(::SendMessageW(Item(IDC_SPEED), TBM_GETRANGEMIN, 0, 0)),
                static_cast<int>(::SendMessageW(Item(IDC_SPEED), TBM_GETRANGEMAX, 0, 0)));
    std::printf("speed-ticks=%d\n", static_cast<int>(::SendMessageW(Item(IDC_SPEED), TBM_GETNUMTICS, 0, 0)));
    HWND corners = Item(IDC_CLOCKPOS);
    std::printf("clockpos=%d\n", static_cast<int>(::SendMessageW(corners, CB_GETCURSEL, 0, 0)));
    std::string entries;
    const int count = static_cast<int>(::SendMessageW(corners, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t entry[256] = {};
      ::SendMessageW(corners, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
      entries += (i ? "|" : "") + Utf8FromWide(entry);
    }
    std::printf("clock-entries=%s\n", entries.c_str());
    std::printf("caption=%s\n", TextOf(Dialog).c_str());
    for (const auto& [name, id] : std::map<std::string, int>{{"title", IDC_TITLE}, {"description", IDC_DESC},
                                                             {"speed-label", IDC_SPEEDLABEL}, {"reset-text", IDC_RESET},
                                                             {"stretch-text", IDC_STRETCH}, {"autopreview-text", IDC_AUTOPREVIEW},
                                                             {"ok-text", IDC_OK}, {"cancel-text", IDC_CANCEL}})
      std::printf("%s=%s\n", name.c_str(), TextOf(Item(id)).c_str());
    RECT client{}, preview{};
    ::GetClientRect(Dialog, &client);
    ::GetWindowRect(Item(IDC_PREVIEW), &preview);
    std::printf("client=%s\n", Size(client).c_str());
    std::printf("preview=%s+%ld+%ld\n", Size(preview).c_str(), preview.left, preview.top);
  }

  bool Click(const std::string& Name) {
    const auto found = Buttons.find(Name);
    if (found == Buttons.end()) return false;
    // OK may open a modal box: posted, so that this program goes on meanwhile.
    if (found->second == IDC_OK || found->second == IDC_CANCEL)
      return ::PostMessageW(Item(found->second), BM_CLICK, 0, 0);
    ::SendMessageW(Item(found->second), BM_CLICK, 0, 0);
    return true;
  }

  void Speed(int Position) {
    HWND bar = Item(IDC_SPEED);
    ::SendMessageW(bar, TBM_SETPOS, TRUE, Position);
    ::SendMessageW(Dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
  }

  void Clock(int Index) {
    ::SendMessageW(Item(IDC_CLOCKPOS), CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
    ::SendMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDC_CLOCKPOS, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(Item(IDC_CLOCKPOS)));
  }

  // The box's text is its one static control with text.
  bool ExpectError() {
    HWND box = nullptr;
    if (!WaitFor([&] {
          box = ::FindWindowW(L"#32770", L"Error");
          return box && ::IsWindowVisible(box);
        }))
      return false;
    std::string text;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t className[64] = {};
      ::GetClassNameW(child, className, 64);
      if (std::wstring(className) == L"Static" && !TextOf(child).empty()) text = TextOf(child);
    }
    std::printf("error=%s\n", text.c_str());
    std::printf("error-owner=%s\n", ::GetWindow(box, GW_OWNER) == Dialog ? "dialog" : "other");
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return WaitFor([&] { return !::IsWindow(box) || !::IsWindowVisible(box); });
  }

  bool WaitClosed() {
    return WaitFor([&] { return !::IsWindow(Dialog); });
  }
};

LRESULT CALLBACK HostProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_ERASEBKGND) {
    RECT r{};
    ::GetClientRect(Window, &r);
    ::FillRect(reinterpret_cast<HDC>(WParam), &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    return 1;
  }
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

// A top-level window whose client area is Width x Height, at the screen's corner.
HWND MakeHost(int Width, int Height, bool Visible = true) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VelmoraTestHost";
  ::RegisterClassW(&windowClass);
  HWND host = ::CreateWindowExW(0, L"VelmoraTestHost", L"Preview host", WS_POPUP | (Visible ? WS_VISIBLE : 0), 0, 0, Width, Height,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  ::UpdateWindow(host);
  Pump();
  return host;
}

enum class THostShows { hsAtOnce, hsLater, hsNever };

int HostPreview(const std::string& Runner, const std::string& Saver, int Width, int Height, THostShows Shows) {
  HWND host = MakeHost(Width, Height, Shows == THostShows::hsAtOnce);
  std::wstring command = L"\"" + WideFromUtf8(Runner) + L"\" " +
                         (Saver.empty() ? L"" : L"\"" + WideFromUtf8(Saver) + L"\" ") + L"/p " +
                         std::to_wstring(reinterpret_cast<intptr_t>(host));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("started=no\n");
    return 1;
  }
  if (Shows == THostShows::hsLater) {
    // The preview waits for the host to show, making nothing meanwhile.
    const bool early = WaitFor([&] { return ::GetWindow(host, GW_CHILD) != nullptr ||
                                            ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 1000);
    std::printf("while-hidden=%s\n", early ? "changed" : "waiting");
    ::ShowWindow(host, SW_SHOW);
  }
  // Until the child comes, or the preview ends without one.
  HWND child = nullptr;
  const bool found = WaitFor([&] {
    child = ::GetWindow(host, GW_CHILD);
    return child != nullptr || ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  }) && child != nullptr;
  int status = found ? 0 : 1;
  if (found) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(child, &owner);
    RECT client{}, place{};
    ::GetClientRect(host, &client);
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&place), 2);
    std::printf("host=%s\nchild=%s+%ld+%ld\nchild-owner=%s\n", Size(client).c_str(), Size(place).c_str(), place.left,
                place.top, owner == process.dwProcessId ? "preview" : "other");
    std::printf("child-style=%s\n", (::GetWindowLongW(child, GWL_STYLE) & WS_CHILD) ? "child" : "other");
    // While the host is there, the preview stays.
    std::printf("running-with-host=%s\n", ::WaitForSingleObject(process.hProcess, 500) == WAIT_TIMEOUT ? "yes" : "no");
  } else {
    std::printf("child=none\n");
  }
  ::DestroyWindow(host);
  DWORD code = 0;
  if (::WaitForSingleObject(process.hProcess, WaitMs) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
    std::printf("ended=%lu\n", code);
  } else {
    std::printf("ended=no\n");
    ::TerminateProcess(process.hProcess, 9);
    status = 1;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return status;
}

int DrawPreview(const std::string& Saver, int Width, int Height, const std::string& Ready) {
  TSceneRunner scene({});
  scene.OpenProjectOnly(Saver);
  const TBitmap32 picture = TPreviewWindow::Picture(scene.Project().Background, Width, Height);
  HWND host = MakeHost(Width, Height);
  HWND child = TPreviewWindow::CreateChild(host, picture);
  ::UpdateWindow(child);
  Pump();
  ::GdiFlush();
  POINT origin{0, 0};
  ::ClientToScreen(child, &origin);
  std::printf("origin=%ld+%ld\nready\n", origin.x, origin.y);
  std::fflush(stdout);
  const bool kept = WaitFor([&] { return ::GetFileAttributesW(WideFromUtf8(Ready).c_str()) != INVALID_FILE_ATTRIBUTES; },
                            60000);
  ::DestroyWindow(host);
  scene.Close();
  return kept ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  TDriver driver;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& step = args[i];
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    bool ok = true;
    if (step == "wait-dialog") ok = driver.WaitDialog();
    else if (step == "state") driver.State();
    else if (step == "speed") driver.Speed(std::atoi(next().c_str()));
    else if (step == "click") ok = driver.Click(next());
    else if (step == "clock") driver.Clock(std::atoi(next().c_str()));
    else if (step == "close") ok = ::PostMessageW(driver.Dialog, WM_CLOSE, 0, 0);
    else if (step == "expect-error") ok = driver.ExpectError();
    else if (step == "wait-closed") ok = driver.WaitClosed();
    else if (step == "wait-file") {
      const std::wstring path = WideFromUtf8(next());
      ok = WaitFor([&] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    } else if (step == "host-preview" || step == "host-preview-later" || step == "host-preview-never") {
      const THostShows shows = step == "host-preview"         ? THostShows::hsAtOnce
                               : step == "host-preview-later" ? THostShows::hsLater
                                                              : THostShows::hsNever;
      const std::string runner = next(), saver = next();
      const int w = std::atoi(next().c_str()), h = std::atoi(next().c_str());
      ok = HostPreview(runner, saver, w, h, shows) == 0;
    } else if (step == "draw-preview") {
      const std::string saver = next();
      const int w = std::atoi(next().c_str()), h = std::atoi(next().c_str());
      ok = DrawPreview(saver, w, h, next()) == 0;
    } else {
      std::printf("unknown step %s\n", step.c_str());
      ok = false;
    }
    std::fflush(stdout);
    if (!ok) {
      std::printf("failed=%s\n", step.c_str());
      return 1;
    }
  }
  return 0;
}
