/*
 * Places the settings file beside the executable and moves the settings between that file and the
 * fields. Both ways of reading end in ReadFromDocument, which holds the default of each key.
 * Writing goes through TIniFileEditor, so other content of the file survives.
 */
#include "startup/TSettings.h"

#include <cstdio>

#include "os/FileAccess.h"
#include "os/OwnPath.h"
#include "startup/TIniFileEditor.h"

namespace velmora {

std::string TSettings::SettingsFileName(const std::string& ExecutablePath) {
  const size_t slash = ExecutablePath.find_last_of(PathSeparators());
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = ExecutablePath.find_last_of('.');
  // A leading "." marks a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) return ExecutablePath + ".ini";
  return ExecutablePath.substr(0, dot) + ".ini";
}

void TSettings::ReadFromFile(const std::string& FileName, bool MusicDefault) {
  // Through the system's own opening, which takes the UTF-8 name on every
  // system (the standard stream would read it in the ANSI code page on Windows).
  std::string text;
  // A file that does not open leaves the text empty, so the defaults apply and no error is raised.
  if (std::FILE* file = OpenFileForReading(FileName)) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  ReadFromDocument(TIniDocument(text), MusicDefault);
}

void TSettings::ReadFromDocument(const TIniDocument& Document, bool MusicDefault) {
  Speed = Document.ReadInteger(Section, "Speed", 100);
  Stretch = Document.ReadBool(Section, "Stretch", true);
  Proportional = Document.ReadBool(Section, "Proportional", false);
  Sound = Document.ReadBool(Section, "Sound", true);
  Music = Document.ReadBool(Section, "Music", MusicDefault);
  ShowClock = Document.ReadBool(Section, "ShowClock", false);
  ClockPosValue = Document.ReadInteger(Section, "ClockPos", 1);
  // Only the low byte is kept: 257 becomes 1 and -1 becomes 255. ClockPosValue still holds the
  // number as read.
  ClockPos = static_cast<uint8_t>(ClockPosValue & 0xFF);
}

// The clock position written is the ClockIndex passed in, not the ClockPos or ClockPosValue
// fields.
void TSettings::WriteToFile(const std::string& FileName, int32_t ClockIndex) const {
  auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
  TIniFileEditor::WriteKeys(FileName, Section,
                            {{"Speed", std::to_string(Speed)},
                             {"Stretch", flag(Stretch)},
                             {"Proportional", flag(Proportional)},
                             {"Sound", flag(Sound)},
                             {"Music", flag(Music)},
                             {"ClockPos", std::to_string(ClockIndex)},
                             {"ShowClock", flag(ShowClock)}});
}

}  // namespace velmora
