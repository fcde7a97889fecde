#pragma once
// The object list of a project: owns its objects, builds them from the
// definition text, and hands each one the services it uses (notifier, clock,
// seed source, images folder, manual stepping).
//
// Manual stepping (render tool, tests): SetManualStepping(true, startTicks)
// before the objects are started makes Start resume no worker and no GIF
// painter; the objects then read a stepping clock of the list's own, which
// starts at startTicks. AdvanceTo(ticks) moves that clock on the 5 ms grid
// up to ticks, and at each step ticks every running object (under its lock)
// and advances its GIF animation to that time: the same Tick and frame
// composition as the threads, on the caller's thread, deterministic.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/TAnimObject.h"
#include "objects/TPictureBudget.h"

namespace velmora {

class TAnimObjects {
public:
  TAnimObjects();
  ~TAnimObjects();
  TAnimObjects(const TAnimObjects&) = delete;
  TAnimObjects& operator=(const TAnimObjects&) = delete;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TAnimObject& operator[](int32_t i) const { return *Items[static_cast<size_t>(i)]; }

  // Appends the object (Index := its position) and hands it the services.
  void Add(std::unique_ptr<TAnimObject> object);
  // Frees every object in list order (each stops and ends its worker first).
  void Clear();
  // Clear, then builds the objects that the (UTF-8) definition text describes.
  void LoadFromText(const std::string& utf8Text);

  // Services, set before LoadFromText (they also reach objects already in the list).
  void SetNotifier(TNotifier notifier);
  void SetClock(const TClock& clock);
  void SetSeedSource(TSeedSource source);
  void SetImagesFolder(std::string folder);

  // The memory all object pictures of this list may take together.
  TPictureBudget& PictureBudget() { return FPictureBudget; }

  void SetManualStepping(bool on, uint32_t startTicks = 0);
  bool ManualStepping() const { return FManualStepping; }
  void AdvanceTo(uint32_t ticks);
  // The stepping clock's time (the last 5 ms step reached).
  uint32_t ManualTicks() const { return FStepClock.Ticks(); }

  std::vector<std::unique_ptr<TAnimObject>> Items;

  static constexpr int MaxObjectNumber = 100;
  static constexpr uint32_t StepMs = 5;

private:
  void Equip(TAnimObject& object);
  const TClock& ObjectClock() const;

  // The destructor clears the list first, so the budget outlives every object.
  TPictureBudget FPictureBudget;
  TNotifier FNotifier;
  const TClock* FClock;
  TSeedSource FSeedSource;
  std::string FImagesFolder;
  bool FManualStepping = false;
  TManualClock FStepClock;
};

}  // namespace velmora
