#pragma once
// The saver's music through the system's MCI media player: a file opened on
// the device its type needs (waveaudio, sequencer for MIDI, mpegvideo for
// MP3), its volume, play with a notification at the end. The notifications
// come to a message-only window of its own, so they need no other window; the
// thread that made the player must handle its messages.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class TMciMusic {
public:
  // Called, on the player's thread, when the current play has ended or was
  // interrupted (a play that ran to its end is AtEnd()).
  using TNotify = std::function<void()>;

  explicit TMciMusic(TNotify Notify);
  ~TMciMusic();
  TMciMusic(const TMciMusic&) = delete;
  TMciMusic& operator=(const TMciMusic&) = delete;

  // Opens the file; false (nothing open) when it is missing or no device
  // plays it.
  bool Open(const std::string& FileName);
  // 0..100 onto the device's 0..1000 (MCI_SETAUDIO); a device without the
  // command keeps its own volume.
  void SetVolume(int32_t Volume);
  // Plays the open file from where it is, to be notified at the end.
  bool Play();
  // Stops and closes the device; its notifications no longer count.
  void Close();

  bool IsOpen() const { return FDevice != 0; }
  // The play ran to its end: it was notified as completed, or the position
  // is at or past the length (some devices rewind when they complete).
  bool AtEnd() const;
  // The MCI device type chosen for a file name (empty: the system's choice by
  // its extension).
  static std::wstring DeviceType(const std::string& FileName);

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  bool Status(DWORD Item, DWORD_PTR& Value) const;

  TNotify FNotify;
  HWND FWindow = nullptr;
  UINT FDevice = 0;  // MCIDEVICEID of the open file, 0 when closed
  bool FPlayCompleted = false;  // the current play was notified as completed
};

}  // namespace velmora
