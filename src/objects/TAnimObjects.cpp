/*
 * Objects enter the list through Add, which numbers and equips them; the setters then pass later
 * changes on to the objects already held. Objects keep the address of the clock they are given and
 * a seed function bound to this list, so none may outlive it. In manual stepping they share the
 * list's step clock, which AdvanceTo drives.
 */
#include "objects/TAnimObjects.h"

#include "objects/ObjectFolders.h"
#include "objects/TAnimImgObject.h"
#include "objects/TGifObject.h"
#include "objects/TImgObject.h"
#include "platform/TIniDocument.h"

namespace velmora {

TAnimObjects::TAnimObjects()
    : FClock(&TSystemClock::Instance()), FSeedSource(&TRandom::ClockSeed), FImagesFolder(SharedFolder() + "images/") {}

TAnimObjects::~TAnimObjects() { Clear(); }

const TClock& TAnimObjects::ObjectClock() const {
  return FManualStepping ? static_cast<const TClock&>(FStepClock) : *FClock;
}

void TAnimObjects::Equip(TAnimObject& object) {
  object.SetNotifier(FNotifier);
  object.SetClock(ObjectClock());
  // Every object draws its seeds from the list's one source (the render
  // tool's source is a sequence: copies would give every object the same).
  object.SetSeedSource([this] { return FSeedSource ? FSeedSource() : TRandom::ClockSeed(); });
  object.SetImagesFolder(FImagesFolder);
  object.SetManualStepping(FManualStepping);
  if (auto* picture = dynamic_cast<TAnimImgObject*>(&object)) picture->SetPictureBudget(&FPictureBudget);
}

void TAnimObjects::Add(std::unique_ptr<TAnimObject> object) {
  object->Index = Count();
  Equip(*object);
  Items.push_back(std::move(object));
}

void TAnimObjects::Clear() {
  for (auto& object : Items) object.reset();
  Items.clear();
}

void TAnimObjects::LoadFromText(const std::string& utf8Text) {
  Clear();
  TIniDocument document(utf8Text);
  for (int n = 0; n <= MaxObjectNumber; ++n) {
    const std::string section = "Obj" + std::to_string(n);
    if (document.ReadString(section, "ObjType", "") == "GIF") {
      auto gif = std::make_unique<TGifObject>();
      // The reference is taken before the move empties gif. Reading waits until after Add, so the
      // object already has its Index and services.
      TGifObject& added = *gif;
      Add(std::move(gif));
      added.ReadDefinition(utf8Text);
    }
    if (document.ReadString(section, "ObjType", "") == "IMG") {
      auto img = std::make_unique<TImgObject>();
      TImgObject& added = *img;
      Add(std::move(img));
      added.ReadDefinition(utf8Text);
    }
  }
}

void TAnimObjects::SetNotifier(TNotifier notifier) {
  FNotifier = std::move(notifier);
  for (auto& object : Items) object->SetNotifier(FNotifier);
}

void TAnimObjects::SetClock(const TClock& clock) {
  FClock = &clock;
  // During manual stepping this hands out the step clock again; the new clock reaches the objects
  // once stepping is switched off.
  for (auto& object : Items) object->SetClock(ObjectClock());
}

// No pass over Items is needed: each object's seed function reads FSeedSource when called.
void TAnimObjects::SetSeedSource(TSeedSource source) { FSeedSource = std::move(source); }

void TAnimObjects::SetImagesFolder(std::string folder) {
  FImagesFolder = std::move(folder);
  for (auto& object : Items) object->SetImagesFolder(FImagesFolder);
}

void TAnimObjects::SetManualStepping(bool on, uint32_t startTicks) {
  FManualStepping = on;
  FStepClock.SetTicks(startTicks);
  for (auto& object : Items) {
    object->SetManualStepping(on);
    object->SetClock(ObjectClock());
  }
}

void TAnimObjects::AdvanceTo(uint32_t ticks) {
  if (!FManualStepping) return;
  // The signed difference survives wraparound of the tick count, and a target behind the clock
  // gives no step. From 100 to 112 it steps to 105 and 110; the remaining 2 ms wait for a later
  // call.
  while (int32_t(ticks - FStepClock.Ticks()) >= int32_t(StepMs)) {
    FStepClock.Advance(StepMs);
    const uint32_t now = FStepClock.Ticks();
    for (auto& object : Items) {
      if (!object->Running()) continue;
      object->LockedTick();
      object->AdvanceAnimation(now);
    }
  }
}

}  // namespace velmora
