/*
 * Drives one music file at a time through MCI commands and learns of its end through a hidden
 * message-only window. Open yields a device id that the volume, play and status commands use, and
 * a zero id means that nothing is open. Play asks MCI to post its notification to the window,
 * whose procedure finds the player through the window's user data, records a completed play and
 * then runs the callback. AtEnd combines that record with the device's own position and length.
 */
#include "winaudio/TMciMusic.h"

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <digitalv.h>
#include <filesystem>

#include "os/win32/WideText.h"

namespace velmora {

namespace {

constexpr wchar_t WindowClass[] = L"VelmoraMciNotify";

struct TDeviceOfExtension {
  const char* Extension;
  const wchar_t* Device;
};
// The device each music type needs; others are left to the system.
constexpr std::array<TDeviceOfExtension, 6> DeviceOfExtension = {{
    {".wav", L"waveaudio"},
    {".mid", L"sequencer"},
    {".midi", L"sequencer"},
    {".rmi", L"sequencer"},
    {".mp3", L"mpegvideo"},
    {".wma", L"mpegvideo"},
}};

// The static local registers the class on the first call only; later players share it, which works
// because each window carries its own player pointer.
ATOM RegisterWindowClass(WNDPROC Procedure) {
  static const ATOM atom = [Procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    return ::RegisterClassExW(&windowClass);
  }();
  return atom;
}

}  // namespace

TMciMusic::TMciMusic(TNotify Notify) : FNotify(std::move(Notify)) {
  RegisterWindowClass(&TMciMusic::WindowProc);
  FWindow = ::CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ::GetModuleHandleW(nullptr), this);
}

TMciMusic::~TMciMusic() {
  Close();
  // The window holds a raw pointer to this object, so it must not outlive it. DestroyWindow works
  // only on the thread that created the window.
  if (FWindow) ::DestroyWindow(FWindow);
}

LRESULT CALLBACK TMciMusic::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  // Stores the player pointer passed to CreateWindowExW, then goes on to DefWindowProcW, whose
  // result lets the creation continue.
  if (Message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (Message == MM_MCINOTIFY) {
    auto* player = reinterpret_cast<TMciMusic*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    // Only the open device's notifications count: one of a closed device is
    // stale. Some devices (Wine's mpegvideo) name no device in them.
    const UINT device = UINT(LParam);
    if (player && player->FDevice != 0 && (device == player->FDevice || device == 0)) {
      // Recorded before the callback, so that AtEnd() already answers true inside it. The callback
      // comes last; the player is not touched here after it returns.
      if (WParam == MCI_NOTIFY_SUCCESSFUL) player->FPlayCompleted = true;
      if (player->FNotify) player->FNotify();
    }
    return 0;
  }
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

std::wstring TMciMusic::DeviceType(const std::string& FileName) {
  std::string extension = std::filesystem::path(FileName).extension().string();
  // The table holds lower-case extensions, so "Theme.MP3" still finds mpegvideo. Taking unsigned
  // char matters because tolower is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const TDeviceOfExtension& entry : DeviceOfExtension)
    if (extension == entry.Extension) return entry.Device;
  return {};
}

bool TMciMusic::Open(const std::string& FileName) {
  // Closes the previous file first, so a failed open leaves the player closed and not on the old
  // music.
  Close();
  if (!FWindow) return false;
  const std::wstring element = WideFromUtf8(FileName);
  const std::wstring type = DeviceType(FileName);
  MCI_OPEN_PARMSW open{};
  open.lpstrElementName = element.c_str();
  DWORD flags = MCI_OPEN_ELEMENT | MCI_WAIT;
  // Without a known type the flag is left out and MCI picks the device by itself.
  if (!type.empty()) {
    open.lpstrDeviceType = type.c_str();
    flags |= MCI_OPEN_TYPE;
  }
  if (::mciSendCommandW(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open)) != 0) return false;
  FDevice = open.wDeviceID;
  // Position and length in milliseconds, whatever the device counts in.
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  ::mciSendCommandW(FDevice, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&set));
  return true;
}

void TMciMusic::SetVolume(int32_t Volume) {
  if (!FDevice) return;
  MCI_DGV_SETAUDIO_PARMSW audio{};
  audio.dwItem = MCI_DGV_SETAUDIO_VOLUME;
  // The device scale is ten times finer: 80 becomes 800, and values outside 0..100 are clamped
  // first.
  audio.dwValue = DWORD(std::clamp(Volume, 0, 100) * 10);
  ::mciSendCommandW(FDevice, MCI_SETAUDIO, MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE | MCI_WAIT,
                    reinterpret_cast<DWORD_PTR>(&audio));
}

bool TMciMusic::Play() {
  if (!FDevice) return false;
  // Cleared before the command, or the end of an earlier play would make this one look finished at
  // once.
  FPlayCompleted = false;
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(FWindow);
  // MCI_NOTIFY without MCI_WAIT returns as soon as the play has started. No start position is
  // given, so it goes on from the current one.
  return ::mciSendCommandW(FDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)) == 0;
}

void TMciMusic::Close() {
  if (!FDevice) return;
  const UINT device = FDevice;
  // The id is zeroed before the close command, so a notification handled from here on finds no
  // open device and is dropped.
  FDevice = 0;
  FPlayCompleted = false;
  MCI_GENERIC_PARMS close{};
  ::mciSendCommandW(device, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
}

bool TMciMusic::Status(DWORD Item, DWORD_PTR& Value) const {
  MCI_STATUS_PARMS status{};
  status.dwItem = Item;
  if (::mciSendCommandW(FDevice, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)) != 0)
    return false;
  Value = status.dwReturn;
  return true;
}

bool TMciMusic::AtEnd() const {
  // The recorded completion comes first, because a device that rewinds at its end would report
  // position 0.
  if (FDevice && FPlayCompleted) return true;
  DWORD_PTR position = 0, length = 0;
  // A failed status query counts as not at the end.
  return FDevice && Status(MCI_STATUS_POSITION, position) && Status(MCI_STATUS_LENGTH, length) && position >= length;
}

}  // namespace velmora
