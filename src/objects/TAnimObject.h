#pragma once
// An animated object of a scene: its settings (read from its definition), the
// sizes of the scene and the output (set by the engine before a start), and
// its running state: position, motion, display schedule and fades. The
// object's worker ticks it about every 5 ms while the object is started; the
// engine draws the object under the object's lock.
//
// Threads: Start, Stop, construction and destruction run on the owning
// thread and must never be called while that thread holds the object's lock.
// A tick runs on the worker (or, in manual stepping, on the caller) with the
// lock held. The running state is reachable only through a TObjectGuard of
// the object, which holds its lock.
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
#include "objects/TObjectGuard.h"
#include "objects/TObjectSettings.h"
#include "objects/TObjectSizes.h"
#include "objects/TObjectState.h"

namespace velmora {

class TObjectThread;

// Gives a fresh seed for an object's generator (at construction and at every
// Initialize). The real program takes it from the clock.
using TSeedSource = std::function<uint32_t()>;

class TAnimObject {
public:
  TAnimObject();
  virtual ~TAnimObject();
  TAnimObject(const TAnimObject&) = delete;
  TAnimObject& operator=(const TAnimObject&) = delete;

  // ---- Virtual operations ----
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
  // Stop, Initialize (under the lock), resume the worker; Running() is then true.
  void Start();
  bool Running() const { return FRunning; }
  // One step of schedule, fades, motion and mirroring under the object's
  // lock: the worker and the manual stepping call it.
  void LockedTick();
  // The running state, for the holder of this object's lock.
  TObjectState& State(const TObjectGuard& guard);
  const TObjectState& State(const TObjectGuard& guard) const;
  // A copy of the running state, taken under the lock.
  TObjectState Snapshot() const;
  // Moves the picture's centre (design pixels) and notes where it is drawn.
  void SetX(const TObjectGuard& guard, double value);
  void SetY(const TObjectGuard& guard, double value);
  // Where the picture's top left corner is drawn on the output.
  int32_t DrawLeft(const TObjectGuard& guard) const;
  int32_t DrawTop(const TObjectGuard& guard) const;
  // The destination rectangle of the picture (DrawLeft, DrawTop to the scaled size).
  TRect DrawRect(const TObjectGuard& guard) const;
  // Draws the object onto the target when it is displayed, as the engine's
  // object pass does. Objects without a picture draw nothing.
  virtual void Draw(TBitmap32& target, const TObjectGuard& guard);
  // Advances a GIF animation to the given clock time when the objects are
  // stepped manually (no painter thread); nothing for other objects. Takes
  // the object's lock itself.
  virtual void AdvanceAnimation(uint32_t now);
  // The master alpha of Picture (opacity, changed by the fades).
  uint8_t MasterAlpha() const { return Picture.MasterAlpha(); }
  // The opacity as a master alpha: Round(Opacity x 2550 / 100), kept in 0..255.
  uint8_t OpacityAlpha() const;

  // The object's lock: held around a tick, the GIF painter's frame writes and
  // the engine's reading and drawing of the object (take it with a TObjectGuard).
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
  // The settings read from the definition; not changed by a run.
  TObjectSettings Settings;
  // The sizes of the scene and the output, set before a start.
  TObjectSizes Sizes;
  std::unique_ptr<TObjectThread> Thread;
  // The picture's size in its own pixels, set as it is loaded.
  int32_t PicWidth = 0;
  int32_t PicHeight = 0;
  TBitmap32 MirrorPicture;
  TBitmap32 Picture;
  int32_t Index = 0;
  TIniDocument Definition;

protected:
  // Prepares position, bounds, schedule and directions for a new run; Start
  // calls it with the lock held.
  virtual void Initialize(const TObjectGuard& guard);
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
  // The operations of a tick, with the lock held.
  void Tick();
  void ResetMotion();
  void MoveStep();
  void SetX(double value);
  void SetY(double value);
  int32_t DrawLeft() const;
  int32_t DrawTop() const;
  TRect DrawRect() const;
  // Throws when the guard holds another object's lock.
  void CheckGuard(const TObjectGuard& guard) const;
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
  TObjectState FState;
  bool FRunning = false;
  const TClock* FClock;
  TSeedSource FSeedSource;
  TNotifier FNotifier;
  std::string FImagesFolder;
  TRandom FRandom;
  bool FManualStepping = false;
};

}  // namespace velmora
