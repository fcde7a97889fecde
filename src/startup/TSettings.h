#pragma once
// The user's settings of one saver: an ini file beside the executable, named
// after it, section "Config". The saver reads it at start; the configuration
// dialog reads it and writes it back.
#include <cstdint>
#include <string>

#include "platform/TIniDocument.h"

namespace velmora {

class TSettings {
public:
  static constexpr const char* Section = "Config";

  // The executable's folder and name up to its last "." followed by ".ini".
  // A name without a "." (usual on Linux) keeps the whole name: "Sea" uses
  // "Sea.ini", never a bare ".ini" that every such program would share; so
  // does a hidden ".Sea" (".Sea.ini").
  static std::string SettingsFileName(const std::string& ExecutablePath);

  // Reads the seven keys in the order "Speed", "Stretch", "Proportional",
  // "Sound", "Music", "ShowClock", "ClockPos". A missing file, section or key,
  // or a value that is not an integer, gives that key's default; MusicDefault
  // is the default of "Music" (the saver passes the header's value).
  void ReadFromFile(const std::string& FileName, bool MusicDefault);
  void ReadFromDocument(const TIniDocument& Document, bool MusicDefault);

  // Writes the seven keys in the order "Speed", "Stretch", "Proportional",
  // "Sound", "Music", "ClockPos", "ShowClock", each replacing its line in the
  // section or added to it; everything else in the file stays. ClockIndex is
  // written as "ClockPos": the dialog's selected corner, -1 when none is. The
  // file is replaced in one rename; throws std::runtime_error("Unable to
  // write to " + FileName) when that is refused.
  void WriteToFile(const std::string& FileName, int32_t ClockIndex) const;

  int32_t Speed = 100;
  bool Stretch = true;
  bool Proportional = false;
  bool Sound = true;
  bool Music = true;
  bool ShowClock = false;
  // "ClockPos": the saver takes its low 8 bits (ClockPos), the dialog the
  // whole value (ClockPosValue), which selects a corner only from 0 to 3.
  uint8_t ClockPos = 1;
  int32_t ClockPosValue = 1;
};

}  // namespace velmora
