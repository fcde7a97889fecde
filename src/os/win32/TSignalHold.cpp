#include "os/TSignalHold.h"

#include <windows.h>

#include <atomic>

namespace velmora {

// Windows has no signals. A console program gets Ctrl+C, Ctrl+Break and the
// console's close as control events on a thread of their own: while a hold
// lasts a handler notes them (Pending) and keeps them from ending the
// process; when the last hold ends, one that came meanwhile ends the process
// as the default handler would. A GUI program (the saver) has no console and
// receives none of these: its window's WM_CLOSE is its orderly end, and the
// system's end of session comes as WM_QUERYENDSESSION / WM_ENDSESSION.

namespace {

std::atomic<int> HoldCount{0};
std::atomic<bool> EventArrived{false};
HANDLE HoldOver = nullptr;  // set while no hold lasts; the close event waits on it

BOOL WINAPI OnControlEvent(DWORD event) {
  EventArrived = true;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Close, log-off, shut-down: the system ends the process when this returns,
  // so wait (within its few seconds) until the hold has cleaned up.
  if (HoldOver) ::WaitForSingleObject(HoldOver, 4000);
  return FALSE;
}

}  // namespace

struct TSignalHold::TSaved {};

TSignalHold::TSignalHold() {
  if (HoldCount.fetch_add(1) == 0) {
    if (!HoldOver) HoldOver = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (HoldOver) ::ResetEvent(HoldOver);
    ::SetConsoleCtrlHandler(&OnControlEvent, TRUE);
  }
}

bool TSignalHold::Pending() const { return EventArrived.load(); }

TSignalHold::~TSignalHold() {
  if (HoldCount.fetch_sub(1) != 1) return;
  ::SetConsoleCtrlHandler(&OnControlEvent, FALSE);
  if (HoldOver) ::SetEvent(HoldOver);
  if (EventArrived.exchange(false)) ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace velmora
