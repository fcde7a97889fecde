#pragma once
// An animated object of a scene: its position in design pixels, its motion
// kind, its display schedule and its fades. The object's worker calls Tick
// about every 5 ms while the object is started; the engine draws the object
// under the object's lock.
//
// Threads: Start, Stop, construction and destruction run on the owning
// thread and must never be called while that thread holds the object's lock.
// Tick runs on the worker (or, in manual stepping, on the caller) with the
// lock held; the engine holds the lock while it reads the members and draws.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/TBitmap32.h"
#include "platform/TClock.h"
#include "platform/TIniDocument.h"
#include "platform/TNotifier.h"
#include "platform/TRandom.h"
#include "objects/TObjectSettings.h"

namespace velmora {

class TObjectThread;

// Gives a fresh seed for an object's generator (at construction and at every
// Initialize). The real program takes it from the clock.
using TSeedSource = std::function<uint32_t()>;

// The range of an object's position, computed by Initialize.
struct TMotionBounds {
  int32_t MinX = 0;
  int32_t MinY = 0;
  int32_t MaxX = 0;
  int32_t MaxY = 0;
};

// Guard for an object's lock: `TObjectGuard guard(object.Lock());`.
using TObjectGuard = std::lock_guard<std::mutex>;

class TAnimObject {
public:
  TAnimObject();
  virtual ~TAnimObject();
  TAnimObject(const TAnimObject&) = delete;
  TAnimObject& operator=(const TAnimObject&) = delete;

  // ---- Virtual operations ----
  // Prepares position, bounds, schedule and directions for a new run.
  virtual void Initialize();
  // Pauses the worker between two ticks (a tick under way completes first).
  virtual void Stop();
  // The definition text of this object's own section, built from its state,
  // in Windows-1252 with CR LF line ends. Takes the object's lock.
  virtual std::string WriteDefinition();
  // Loads the (UTF-8) text into Definition and reads the common keys.
  virtual void ReadCommonKeys(const std::string& text);
  // "GIF" or "IMG"; empty for a plain object.
  virtual const char* ObjType() const { return ""; }
  // The file of the object's picture; none for an object without a picture.
  virtual std::optional<std::string> PictureFileName() const { return std::nullopt; }
  // Names another file for the picture (an unpacked copy, say); an object
  // without a picture ignores it.
  virtual void SetPictureFileName(const std::string&) {}

  // ---- Operations ----
  // Stop, Initialize, resume the worker, Running := true.
  void Start();
  void ResetMotion();
  void MoveStep();
  // One step of schedule, fades, motion and mirroring. Does not lock; the
  // worker and the manual stepping call LockedTick.
  void Tick();
  void LockedTick();
  void SetX(double value);
  void SetY(double value);
  int32_t DrawLeft() const;
  int32_t DrawTop() const;
  // The destination rectangle of the picture (DrawLeft, DrawTop to the scaled size).
  TRect DrawRect() const;
  // Draws the object onto the target when it is displayed, as the engine's
  // object pass does: the caller holds Lock(). Objects without a picture
  // draw nothing.
  virtual void Draw(TBitmap32& target);
  // Advances a GIF animation to the given clock time when the objects are
  // stepped manually (no painter thread); nothing for other objects. Takes
  // the object's lock itself.
  virtual void AdvanceAnimation(uint32_t now);
  // The master alpha of Picture (opacity, changed by the fades).
  uint8_t MasterAlpha() const { return Picture.MasterAlpha(); }
  // The opacity as a master alpha: Round(Opacity x 2550 / 100), kept in 0..255.
  uint8_t OpacityAlpha() const;

  // The object's lock: held around Tick, the GIF painter's frame writes and
  // the engine's reading and drawing of the object.
  std::mutex& Lock() const { return FLock; }

  // ---- Injection (set before Start; the list sets them when it adds the object) ----
  void SetClock(const TClock& clock) { FClock = &clock; }
  const TClock& Clock() const { return *FClock; }
  void SetSeedSource(TSeedSource source) { FSeedSource = std::move(source); }
  void SetNotifier(TNotifier notifier) { FNotifier = std::move(notifier); }
  // The folder that names without a usable path are looked for in, with a
  // trailing "/" (default: SharedFolder() + "images/").
  void SetImagesFolder(std::string folder) { FImagesFolder = std::move(folder); }
  const std::string& ImagesFolder() const { return FImagesFolder; }
  // Manual stepping: Start does not resume the worker (nor a GIF painter);
  // the owner calls LockedTick and AdvanceAnimation on its own thread.
  void SetManualStepping(bool on) { FManualStepping = on; }
  bool ManualStepping() const { return FManualStepping; }
  TRandom& Random() { return FRandom; }

  // The definition section of this object: "Obj" + Index.
  std::string SectionName() const;
  // What the info report shows of the object: its number, kind, picture
  // file, picture settings (null where its kind has none) and settings.
  std::vector<TReportedKey> ReportedKeys() const;

  // ---- Members ----
  // The settings read from the definition.
  TObjectSettings Settings;
  double X = 0;
  double Y = 0;
  int32_t StepCount = 0;
  double BounceX = 0;
  int32_t DirX = 0;
  double BounceY = 0;
  int32_t DirY = 0;
  int32_t WanderRangeX = 500;
  int32_t WanderRangeY = 1000;
  int32_t DesignWidth = 0;
  int32_t DesignHeight = 0;
  double ScaleX = 0;
  double ScaleY = 0;
  std::unique_ptr<TObjectThread> Thread;
  TMotionBounds Bounds;
  int32_t OutputWidth = 0;
  int32_t OutputHeight = 0;
  int32_t PicWidth = 0;
  int32_t PicHeight = 0;
  TBitmap32 MirrorPicture;
  TBitmap32 Picture;
  int32_t Index = 0;
  bool Mirrored = false;
  bool Displayed = false;
  bool Running = false;
  double WanderX = 0;
  double WanderY = 0;
  int32_t WanderDirX = 0;
  int32_t WanderDirY = 0;
  int32_t WanderStep = 0;
  int32_t WanderSteps = 0;
  int32_t StartTick = 0;
  int32_t InitDirX = 0;
  int32_t InitDirY = 0;
  bool OffScreen = false;
  int32_t CurrentDelay = 0;
  int32_t LastDrawLeft = 0;
  int32_t LastDrawTop = 0;
  TIniDocument Definition;

protected:
  // Writes the common keys into Definition (after clearing it).
  void WriteCommonKeys();
  // Appends the picture settings to the report; an object without a
  // picture reports them null.
  virtual void ReportPictureKeys(std::vector<TReportedKey>& keys) const;
  // The definition document as text, one section ended by an empty line.
  std::string DefinitionText() const;
  // Sets the master alpha of Picture and MirrorPicture.
  virtual void SetMasterAlpha(uint8_t alpha);
  // Stops the worker for good and waits for it (idempotent); every final
  // class calls it first in its destructor, before its pictures go.
  void EndWorker();
  const TNotifier& Notifier() const { return FNotifier; }
  uint32_t NextSeed() const;

private:
  void FadeOut(int64_t e, int64_t end);
  void FadeIn(int64_t e, int64_t begin);
  // One kind of motion: the position update of a shown tick, and which
  // coordinates leaving the screen is checked on.
  struct TMotionRule {
    void (TAnimObject::*Move)();
    bool BounceXLeaves;  // the bouncing X, through the left or right edge
    bool BounceYLeaves;  // the bouncing Y, through the top or bottom edge
    bool WanderLeaves;   // the wandering position, at each new wander leg
  };
  static const TMotionRule& MotionRule(uint8_t motion);
  void MoveByMotion();
  void MoveStill();
  void MoveWander();
  void MoveBounce();
  void MoveBounceX();
  void MoveBounceY();
  void MoveCrossX();
  void MoveCrossY();
  void MoveEllipse();
  void MoveJitter();
  void UpdateMirroring(int32_t oldLeft);
  void SetStartTick(uint32_t now);
  bool HorizontalOffScreen(double x, int32_t dir) const;
  bool VerticalOffScreen(double y, int32_t dir) const;

  mutable std::mutex FLock;
  const TClock* FClock;
  TSeedSource FSeedSource;
  TNotifier FNotifier;
  std::string FImagesFolder;
  TRandom FRandom;
  bool FManualStepping = false;
};

}  // namespace velmora
