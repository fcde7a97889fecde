#pragma once
// The settings of an object as its definition section stores them: read
// once from the definition and written back in the stored key order.
#include <cstdint>

#include "objects/TKeyTable.h"
#include "platform/TBitmap32.h"

namespace velmora {

// The motion kinds as definitions store them ("Motion"); 8 and any value
// above 9 leave the object where it is, as 0 does.
enum TMotionKind : uint8_t {
  mkNone = 0,
  mkWander = 1,
  mkBounce = 2,
  mkBounceLeftRight = 3,
  mkBounceUpDown = 4,
  mkCrossLeftRight = 5,
  mkCrossUpDown = 6,
  mkEllipse = 7,
  mkJitter = 9,
};

struct TObjectSettings {
  int32_t Width = 0;
  int32_t Height = 0;
  bool Scaled = false;  // every object read is drawn scaled to the output
  TRect MoveArea;
  int32_t WidthSize = 0;
  int32_t HeightSize = 0;
  int32_t StepSpeed = 100;  // "Speed"
  uint8_t InitialPos = 0;   // written, never read
  uint8_t InitialDir = 0;
  uint8_t PosLeftType = 0;
  uint8_t PosTopType = 0;
  int32_t PosLeft = 0;
  int32_t PosTop = 0;
  uint8_t ObjFacing = 0;
  int32_t Opacity = 0;
  int32_t DisplaySec = 0;
  uint8_t DisplayDurationType = 0;
  int32_t DisplayDurationSec = 0;
  int32_t DisplayDurationCycle = 0;
  uint8_t Motion = mkNone;  // a TMotionKind, kept as stored
  int32_t MotionSpeed = 0;
  uint8_t MotionAreaType = 0;
  bool DirFlip = false;
  bool Redisplay = false;
  int32_t RedisplayDelay = 0;
  int32_t RedisplayTimes = 0;
  bool ResetPos = false;
  bool RestrictArea = false;
  uint8_t OffScreenEdges = 0;  // "OffScreenOpt"
  uint8_t AppearEffect = 0;
  int32_t AppearEffectDur = 0;
  uint8_t DisappearEffect = 0;
  int32_t DisappearEffectDur = 0;

  // The keys every object has, in the stored order.
  static const TKeyTable<TObjectSettings>& Keys();
};

}  // namespace velmora
