#pragma once
// The settings of an object with a picture, as its definition section
// stores them after the keys every object has.
#include <cstdint>
#include <string>

#include "objects/TKeyTable.h"

namespace velmora {

// The kinds of objects with a picture, as bits of a key's kinds.
enum TPictureKind : uint8_t { pkAnimation = 1, pkStill = 2 };

struct TPictureSettings {
  std::string FileName;  // "Filename", resolved to a file as it is read
  bool Transparent = false;
  uint8_t TransparentType = 0;
  int32_t TransparentColor = 0;  // 0x00BBGGRR; negative: a system colour
  int32_t AnimSpeed = 0;         // animations only
  bool RefreshFrame = false;     // animations only

  // The keys after "ObjType" and "Filename", in the stored order of an
  // animation (a still picture has no "AnimSpeed" and "RefreshFrame").
  static const TKeyTable<TPictureSettings>& Keys();
  // The transparency type a definition without one has: 1 (the corner's
  // colour) for a still picture other than PNG, else 0.
  static int32_t DefaultTransparentType(const TPictureSettings& values, uint8_t kind);
};

}  // namespace velmora
