#pragma once
// The saver window on Windows: unpacks the saver's resources, reads the
// user's settings, starts the scene and shows one frame whenever the message
// queue is empty, at least 32 ms apart. Full screen it is a topmost borderless
// window over the primary screen without a taskbar entry, the cursor hidden;
// a key, a click or a mouse jump of more than 2 pixels closes it. A windowed
// copy (".exe") is an ordinary resizable captioned window of the picture's
// size that ignores input and closes by its close button. Closing the window
// or ending the session stops the scene and removes what it unpacked.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/TInputRules.h"
#include "scene/TSceneAudio.h"
#include "scene/TSceneRunner.h"
#include "startup/TInstanceGuard.h"
#include "winsaver/TDibPresenter.h"

namespace velmora {

struct TSaverStart {
  // The program's own file (its extension picks windowed mode; a built
  // saver's container, its folder and name give the settings file).
  std::string OwnFile;
  // The arguments after the program's path.
  std::vector<std::string> Arguments;
  // The instance guard the entry point holds, if any: given up before an
  // error box is shown, so that the box keeps no other saver from starting.
  TInstanceGuard* Guard = nullptr;
  // Makes the sound for the saver's window; none plays the scene silently.
  std::function<std::unique_ptr<TSceneAudio>(HWND Window)> MakeAudio;
};

class TfmStndAlneScr {
public:
  static constexpr const wchar_t* ApplicationTitle = L"Velmora Screensaver";

  explicit TfmStndAlneScr(TSaverStart Start);
  ~TfmStndAlneScr();
  TfmStndAlneScr(const TfmStndAlneScr&) = delete;
  TfmStndAlneScr& operator=(const TfmStndAlneScr&) = delete;

  // Shows the saver until it closes. Returns the exit code: 0 after a normal
  // close, 1 after a set-up error (told in one message box once everything
  // is cleaned up and the guard given up) or when the private folder could
  // not be removed.
  int Run();

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
  void FormCreate();
  void FormShow();
  TSceneSettings ReadSettings(const std::string& Container) const;
  void PlaceWindow(int& Width, int& Height);
  void AppIdle();
  void PresentFrame();
  void FormResize(int Width, int Height);
  void Close();
  void FormClose();
  bool FormDestroy();
  void ReportSetUpError(const std::string& Message);

  TSaverStart FStart;
  bool FWindowedMode = false;
  TInputRules FInput{false};
  // The sound outlives the scene, which stops it when it closes.
  std::unique_ptr<TSceneAudio> FAudio;
  std::unique_ptr<TSceneRunner> FRunner;
  // The scene has its output: window sizes reshape it from now on.
  bool FPlaced = false;
  // A frame has been rendered: paints show it.
  bool FHaveFrame = false;
  bool FFirstFrame = true;

  HWND FWindow = nullptr;
  std::unique_ptr<TDibPresenter> FPresenter;
  int FScreenWidth = 0;
  int FScreenHeight = 0;
  bool FCursorHidden = false;
  // -1 once the window has closed: the rest of a frame is then dropped.
  int FTag = 0;
};

}  // namespace velmora
