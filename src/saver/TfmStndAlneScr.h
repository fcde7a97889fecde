#pragma once
// The saver window: unpacks the saver's resources, reads the user's settings,
// starts the engine, the sounds and the music, and shows one frame per turn
// of its event loop, at least 32 ms apart. Full screen, a key, a click or a
// mouse jump of more than 2 pixels closes it; a windowed copy (".exe") is an
// ordinary resizable window that ignores input and closes by its close button.
// SIGTERM, SIGINT and SIGHUP close either the same orderly way.
//
// In hack mode it draws into a window that a screen-saver host (XScreenSaver)
// hands over, laid out as full screen at that window's size and following its
// size; the host owns the input, so none is read. Each hack unpacks into a
// folder of its own process, since a host may run several at once. A window
// that goes away closes the saver the same orderly way.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver/TFramePresenter.h"
#include "x11/THackWindow.h"
#include "saver/TSaverAudio.h"
#include "scene/TInputRules.h"
#include "scene/TSceneRunner.h"
#include "startup/TInstanceGuard.h"

namespace velmora {

struct TSaverStart {
  // The program's own path as started (argv[0]): its extension picks windowed mode.
  std::string ProgramPath;
  // The program's own file on disk (the container of a built saver; its
  // folder and name give the settings file).
  std::string OwnFile;
  // The arguments after the program's path (in hack mode without the hack
  // options).
  std::vector<std::string> Arguments;
  // Hack mode: the X window to draw into (0: the root window).
  std::optional<unsigned long> HackWindow;
  // No sound and no music (a settings preview pane).
  bool Silent = false;
  // The instance guard the entry point holds, if any: given up before an
  // error box is shown, so that the box neither keeps other savers from
  // starting nor passes the guard on to its own process.
  TInstanceGuard* Guard = nullptr;
};

class TfmStndAlneScr {
public:
  explicit TfmStndAlneScr(TSaverStart Start);
  ~TfmStndAlneScr();
  TfmStndAlneScr(const TfmStndAlneScr&) = delete;
  TfmStndAlneScr& operator=(const TfmStndAlneScr&) = delete;

  // Shows the saver until it closes. Returns the exit code: 0 after a normal
  // close (key, mouse, close button, signal), 1 after a set-up error (told on
  // stderr and, with a display, in a message box, once everything is cleaned
  // up and the guard given up; a close signal ends the box and the process).
  int Run();

  // Set by the signal handlers; the loop closes the window when it sees it.
  static void RequestClose();

  // The mode rule: windowed when the first argument does not end in ".scr"
  // and the program's own extension is ".exe", or when "--window" is among
  // the arguments (velmora-play's choice); never in hack mode.
  static bool IsWindowedMode(const TSaverStart& Start);
  // The file with the container: the first argument for the engine as
  // shipped ("StandAloneScr.exe"), else the program's own file.
  static std::string ContainerFile(const TSaverStart& Start);

private:
  bool StartVideo();
  void FormCreate();
  void FormShow();
  TSceneSettings ReadSettings(const std::string& Container) const;
  void PlaceWindow(int& Width, int& Height);
  void FitFrameToWorkArea();
  void PlaceInHostWindow();
  bool FollowHostWindow();
  bool AppIdle();
  void WaitForEvent();
  void PointOutput();
  void PresentFrame();
  bool ProcessMessages();
  void HandleEvent(const SDL_Event& event);
  void FormKeyDown();
  void FormMouseDown();
  void FormMouseMove(int X, int Y);
  void FormResize();
  void FormClose();
  bool FormDestroy();
  void Close();
  void ReportSetUpError(const std::string& message);

  TSaverStart FStart;
  bool FWindowedMode = false;
  bool FHackMode = false;
  // Hack mode: the host's window.
  std::unique_ptr<THackWindow> FHackWindow;
  // The sound outlives the scene, which stops it when it closes.
  std::unique_ptr<TSaverAudio> FAudio;
  std::unique_ptr<TSceneRunner> FRunner;
  // The scene has its output: window events may reshape it from now on.
  bool FPlaced = false;

  SDL_Window* FWindow = nullptr;
  std::unique_ptr<TFramePresenter> FPresenter;
  int FScreenWidth = 0;
  int FScreenHeight = 0;
  // Windowed: the window is fitted to the work area once its frame is known.
  bool FFitPending = false;
  bool FCursorHidden = false;
  bool FVideoStarted = false;
  // -1 once the window has closed: the rest of a frame is then dropped.
  int FTag = 0;
  TInputRules FInput{false};
  bool FFirstFrame = true;

  // VELMORA_TIMING=1: the time of the first frame and where the frames' time
  // went, told on stderr (for measuring only).
  struct TTiming {
    bool On = false;
    long Frames = 0;
    double StartMs = 0;
    double RenderMs = 0, RenderCpuMs = 0, WavesMs = 0, PresentMs = 0, PresentCpuMs = 0, SleepMs = 0;
  };
  void ReportTiming() const;
  void Mark(const char* step) const;
  TTiming FTiming;
};

}  // namespace velmora
