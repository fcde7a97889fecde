// The settings file: read as the saver reads it, then written back by the
// dialog's writer into a copy of the same text, which must read back as the
// same settings whatever else the file holds.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "startup/TSettings.h"

namespace velmora::fuzz {

namespace {

bool SameSettings(const TSettings& a, const TSettings& b) {
  return a.Speed == b.Speed && a.Stretch == b.Stretch && a.Proportional == b.Proportional && a.Sound == b.Sound &&
         a.Music == b.Music && a.ShowClock == b.ShowClock && a.ClockPos == b.ClockPos;
}

}  // namespace

int FuzzSettings(const uint8_t* data, size_t size) {
  const TMemoryFile input(data, size);
  TSettings read;
  read.ReadFromFile(input.Path(), true);

  const std::string copy = WriteScratchFile("settings.ini", data, size);
  read.WriteToFile(copy, read.ClockPos);
  TSettings again;
  again.ReadFromFile(copy, !read.Music);
  if (!SameSettings(read, again)) __builtin_trap();
  return 0;
}

}  // namespace velmora::fuzz
