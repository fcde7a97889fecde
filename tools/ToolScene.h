#pragma once
// How the tool's commands open a scene: on a virtual clock with every
// generator seeded from one number, a saver or a bare project file, which
// must read in full, unpacked into a folder of this run's own.
#include <cstdint>

#include "platform/TClock.h"
#include "scene/TSceneRunner.h"

namespace velmora::tools {

TSceneRunner::TOptions ToolSceneOptions(const TClock& Clock, uint32_t Seed, int Threads = 1);

}  // namespace velmora::tools
