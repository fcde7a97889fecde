#pragma once
// One playing scene, the same for every host: the saver window, hack mode,
// the dialog's live preview, the "/P" preview and the tool's render and bench.
// A host owns its window, its events and its presenting; the runner owns the
// rest, in this order:
//   Open     the container unpacked into the private folder, the project read
//   (the host reads its settings and hands them over, and places its window)
//   Reshape  the output's kind and size: the pictures as loaded scaled to it
//   Start    the music, the speed, the engine, the sound effects' first starts
//   Frame    the objects stepped (by hand under a seed), the frame rendered,
//            the sounds that are due
//   Close    the music and sounds stopped, the engine and project gone, the
//            unpacked files and the private folder removed
// It knows no window, toolkit or audio library: the sounds go to a
// TSceneAudio, the frames to whatever the host shows them with.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/TAnimEngine.h"
#include "platform/TBitmap32.h"
#include "platform/TClock.h"
#include "platform/TNotifier.h"
#include "platform/TRandom.h"
#include "project/TProject.h"
#include "scene/TSceneAudio.h"
#include "scene/TSoundSchedule.h"
#include "startup/TProjectExtractor.h"

namespace velmora {

// How the frame meets its output.
enum class TOutputKind {
  okPicture,     // the engine's frame as it is (the dialog's preview, bench)
  okFullScreen,  // a screen: scaled to it with Stretch, black around the frame
  okWindowed,    // a window: scaled once to the picture's own size, each frame
                 // stretched over the whole window
};

// What the user's settings (or the tool's options) ask of the scene.
struct TSceneSettings {
  std::optional<int32_t> Speed;  // none: the project's own
  bool Stretch = true;
  bool Proportional = false;
  bool Sound = true;
  bool Music = true;
  bool ShowClock = false;
  uint8_t ClockPos = 1;
};

// A frame as shown: this bitmap unscaled at (X, Y), black everywhere else.
struct TPresentation {
  const TBitmap32* Bitmap = nullptr;
  int X = 0;
  int Y = 0;
};

class TSceneRunner {
public:
  // A frame at most every 32 ms: the next one starts this long after the last.
  static constexpr uint32_t FramePeriodMs = 32;
  // The name of the project file "/P" unpacks, alone, into the private folder.
  static constexpr const char* PreviewFileName = "~ZQTemp.ZQP";

  struct TOptions {
    // Ticks and the clock face's time; it must outlive the runner (default:
    // the system clock).
    const TClock* Clock = nullptr;
    // Every generator seeded from this number and the objects stepped by hand
    // on Clock, which the host then advances: the same frames every run.
    // Without one, each generator seeds from the system clock.
    std::optional<uint32_t> Seed;
    // Threads of the wave pass; every count gives the same frames.
    int Threads = 1;
    // Where the objects' messages go, from the end of Open on (what goes
    // wrong while the container is unpacked and read is not theirs to tell:
    // their stored paths are the author's own until the unpacked files
    // replace them).
    TNotifier Notifier;
    // The sound; none plays the scene silently.
    TSceneAudio* Audio = nullptr;
    // The private folder: named after this program file (default: the
    // running executable's), under this folder (default: the system's).
    std::string ProgramFileName;
    std::string TempFolder;
    // The saver reads the music keys of the header; the dialog and tools not.
    bool ReadMusicKeys = true;
    // A bare project file plays too, its pictures found beside it (the tools).
    bool AcceptProjectFile = false;
    // A project that does not read in full, or a container that names none,
    // is an error of Open (the tools); the saver plays what there is.
    bool RequireWholeProject = false;
  };

  explicit TSceneRunner(TOptions Options);
  // Closes quietly what is still open.
  ~TSceneRunner();
  TSceneRunner(const TSceneRunner&) = delete;
  TSceneRunner& operator=(const TSceneRunner&) = delete;

  // Unpacks the saver file and reads its project. Throws std::runtime_error
  // naming the file: it does not open, holds no saver (or, with
  // AcceptProjectFile, is neither), or cannot be unpacked (nothing is then
  // left behind). A project that reads only in part is kept, its problem in
  // LoadError(), unless RequireWholeProject.
  void Open(const std::string& FileName);
  // "/P": only the project of the saver file, through a file in the private
  // folder that exists only meanwhile. Throws as Open does.
  void OpenProjectOnly(const std::string& FileName);

  // The settings the next Reshape and Start follow.
  void SetSettings(const TSceneSettings& Settings);
  const TSceneSettings& Settings() const { return FSettings; }
  // The speed from now on (the next Start hands it to the engine).
  void SetSpeed(int32_t Percent);

  // The output's kind and size. Full screen: with Stretch, the project is
  // scaled to the size, always from the pictures as loaded; a running engine
  // starts again at the new size. Windowed: the first call scales the
  // project to the picture's own size (with Stretch); every call sizes the
  // window's bitmap. Picture: nothing is scaled.
  void Reshape(TOutputKind Kind, int Width, int Height);
  // Starts the music (when on and the header names it), sets the speed,
  // starts the engine (the clock only full screen), then loads the sound
  // effects (when on) and starts those due at once. False when the host
  // closed during a sound's start. Again: the engine starts anew.
  bool Start();

  // One frame: the objects stepped to the clock (under a seed), the frame
  // rendered, then the sounds that are due started. False when the host
  // closed during a sound's start. Throws what the rendering throws.
  bool Frame();
  // Milliseconds to wait before the next frame: the rest of the frame period
  // since the last frame began (0 when it took longer).
  uint32_t RestOfPeriod() const;

  // The frame as the host shows it: full screen the engine's frame at its
  // offset, windowed the frame stretched into the window's bitmap at (0, 0).
  TPresentation Presentation();
  // The whole output as shown: full screen with its black border, windowed
  // the window's bitmap, a picture the frame itself.
  const TBitmap32& Screen();
  // The rectangles of the output that may differ from the last frame shown,
  // in output coordinates, clipped to it, a few at most (many small ones are
  // merged into bands of rows, since a host sends each one to the screen on
  // its own): the whole output for the first frame after Start or Reshape
  // and for a window (its frame is stretched).
  const std::vector<TRect>& Damage() const { return FDamage; }

  // Full screen, where the frame covers the output unscaled (Stretch, or a
  // picture of the output's size): the frames can be composed straight in the
  // output's memory (RenderInto).
  bool FrameIsOutput() const;
  // Whether the memory the engine renders into is going away.
  enum class TMemoryFate { mfStays, mfGone };
  // The engine composes the frames from now on straight in Memory, the
  // output's Width x Height words, rows back to back (a window surface's
  // pixels), when FrameIsOutput(); the frame so far is copied there. nullptr
  // (or an output the frame does not cover): back into memory of the
  // engine's own, the frame copied out of the old memory, which must still
  // be there; mfGone when it is not (the engine then starts again). The
  // memory must stay until the next call, a Reshape, or Close.
  void RenderInto(TColor32* Memory, TMemoryFate OldMemory = TMemoryFate::mfStays);
  bool RendersIntoOutput() const { return FEngine && FEngine->RendersIntoForeignMemory(); }

  // Stops the music and sounds, deletes the sound and project files, ends the
  // engine and the project. The unpacked pictures and the folder stay until
  // CleanUp.
  void Stop();
  // Stop, then CleanUp.
  bool Close();
  // Removes every unpacked file and the private folder (also while playing:
  // what the scene shows is in memory). False with the message in Error()
  // when the folder stays (a file is left in it).
  bool CleanUp();
  const std::string& Error() const { return FError; }

  bool IsOpen() const { return FProject != nullptr; }
  bool Started() const { return FEngine != nullptr; }
  TProject& Project() { return *FProject; }
  TAnimEngine& Engine() { return *FEngine; }
  const std::string& LoadError() const;
  // The header's music keys (the saver's defaults), after Open.
  bool HeaderMusic() const;
  int32_t MusicVolume() const;
  const std::string& MusicFile() const;
  const std::string& ExtractDir() const;
  // The unpacked project file; empty for a bare project file or a header
  // that names none.
  const std::string& ProjectFile() const;

private:
  void MakeProject();
  void OpenContainer(const std::string& FileName);
  void OpenProjectFile(const std::string& FileName);
  void KeepUnscaled();
  void ScaleToOutput();
  void StartEngine();
  void StartSounds();
  bool UpdateSounds();
  void TakeDamage();
  void MergeDamage();
  int64_t Ticks64();

  TOptions FOptions;
  const TClock& FClock;
  TSceneSettings FSettings;
  std::atomic<bool> FTellObjects{false};
  TRandom FObjectSeeds;
  TRandom FRandom;
  std::unique_ptr<TProject> FProject;
  std::unique_ptr<TProjectExtractor> FExtractor;
  std::unique_ptr<TAnimEngine> FEngine;
  std::unique_ptr<TSoundSchedule> FSlots;
  std::string FError;

  TOutputKind FKind = TOutputKind::okPicture;
  int FWidth = 0;
  int FHeight = 0;
  bool FScaledOnce = false;
  // The project's pictures and wave fields before scaling, to scale them
  // again when a full screen output changes its size.
  bool FKeptUnscaled = false;
  TBitmap32 FUnscaledBackground;
  TBitmap32 FUnscaledMask;
  std::array<TWaveParam, TProject::WaveCount> FUnscaledWaves{};
  TBitmap32 FScreen;
  std::vector<TRect> FDamage;
  bool FDamageAll = true;
  // Many small rectangles (flakes, drops) merged into one per band of rows.
  std::vector<TRect> FBands;

  uint32_t FFrameStart = 0;
  uint32_t FLastTicks = 0;
  int64_t FTicks64 = 0;
};

}  // namespace velmora
