/*
 * Writes a loaded project out as scene text, the ini form that TSceneFile reads. The constructor
 * takes the texts, waves, weather and sounds from the project and turns its Windows-1252 strings
 * into UTF-8. The caller then supplies picture names, object sections, comments and, where wanted,
 * other sound names. Text puts it all together without changing anything, so it sees only what was
 * set before the call.
 */
#include "TSceneWriter.h"

#include <map>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/TIniDocument.h"
#include "project/CommaText.h"

namespace velmora::tools {

namespace {

// The weather kinds the scene names; any other stored kind is written as its number.
const std::map<int32_t, const char*> WeatherKindNames = {{wkNone, "none"}, {wkSnow, "snow"}, {wkRain, "rain"}};

// The keys of a build section, in the order make-project writes them.
struct TBuildKey {
  const char* Name;
  bool Flag;  // 0 or 1
};
constexpr TBuildKey BuildKeys[] = {{"Filename", false}, {"MusicFile", false}, {"Music", true}, {"Sound", true}};

// A value on one line: line breaks inside a stored text become spaces.
std::string OneLine(std::string text) {
  // Each character is replaced by itself, so "\r\n" becomes two spaces. A break left in a value
  // would begin a new ini line, to be read as a key or a section.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Leaves "\n" as the only line ending, which also lets Text trim the end of a definition by
// looking for that one character.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

TSceneWriter::TSceneWriter(const TFileLoader& project)
    : FTitle(Cp1252ToUtf8(project.Title)),
      FDescription(Cp1252ToUtf8(project.Description)),
      FBuildText(Cp1252ToUtf8(project.BuildText)) {
  project.GetWaves(FWaves);
  project.GetWeather(FWeather);
  project.GetSounds(FSounds);
  // The player plays the slots up to the first one without a file.
  while (FSoundCount < FSounds.size() && !FSounds[FSoundCount].SoundFile.empty()) ++FSoundCount;
  // The project's own names are the starting values; SetSoundFile can replace them.
  for (size_t i = 0; i < FSoundCount; ++i) FSoundFiles[i] = Cp1252ToUtf8(FSounds[i].SoundFile);
}

// Kept to one line because Text puts "; " only before the start of each comment.
void TSceneWriter::AddComment(const std::string& line) { FComments.push_back(OneLine(line)); }

// An empty thumbnail or mask name leaves its key out of the scene, while Background is written in
// any case.
void TSceneWriter::SetPictures(const std::string& background, const std::string& thumbnail,
                               const std::string& mask) {
  FBackground = background;
  FThumbnail = thumbnail;
  FMask = mask;
}

// Slots count from 0, so slot 0 is [Sound1]. A slot past the playable ones is ignored, as Text
// does not write it.
void TSceneWriter::SetSoundFile(size_t slot, const std::string& name) {
  if (slot < FSoundCount) FSoundFiles[slot] = name;
}

// The definition is a whole section with its header line. Text writes the sections in the order
// they were added and does not renumber them.
void TSceneWriter::AddObject(const std::string& definition) { FObjects.push_back(definition); }

std::string TSceneWriter::Text() const {
  std::ostringstream out;
  for (const std::string& line : FComments) out << "; " << line << "\n";

  out << "[Scene]\n";
  out << "Title=" << OneLine(FTitle) << "\n";
  out << "Description=" << OneLine(FDescription) << "\n";
  out << "Background=" << FBackground << "\n";
  if (!FThumbnail.empty()) out << "Thumbnail=" << FThumbnail << "\n";
  if (!FMask.empty()) out << "Mask=" << FMask << "\n";

  for (size_t n = 0; n < FWaves.size(); ++n) {
    const TWaveParam& w = FWaves[n];
    out << "\n[Layer" << n + 1 << "]\n";
    out << "Amplitude=" << w.Amplitude << "\n";
    out << "Frequency=" << w.Frequency << "\n";
    out << "WaveSpeed=" << w.WaveSpeed << "\n";
    out << "Direction=" << w.Direction << "\n";
    // The cast makes a flag print as a digit whatever type it is stored in.
    out << "HorzShift=" << int(w.HorzShift) << "\n";
    out << "WaveOn=" << int(w.WaveOn) << "\n";
    out << "Perspective=" << int(w.Perspective) << "\n";
    out << "WaveLength=" << w.WaveLength << "\n";
    out << "Jitter=" << w.Jitter << "\n";
    out << "Reflection=" << int(w.Reflection) << "\n";
  }

  out << "\n[Weather]\n";
  const auto kind = WeatherKindNames.find(FWeather.Kind);
  if (kind != WeatherKindNames.end()) out << "Kind=" << kind->second << "\n";
  else out << "Kind=" << FWeather.Kind << "\n";
  out << "Count=" << FWeather.Count << "\n";
  out << "SpeedIndex=" << FWeather.SpeedIndex << "\n";
  out << "SizeOrAngle=" << FWeather.SizeOrAngle << "\n";
  out << "DropLength=" << FWeather.DropLength << "\n";
  out << "Opacity=" << FWeather.Opacity << "\n";

  for (size_t i = 0; i < FSoundCount; ++i) {
    const SoundSlot& s = FSounds[i];
    out << "\n[Sound" << i + 1 << "]\n";
    out << "File=" << FSoundFiles[i] << "\n";
    out << "PlayMode=" << s.PlayMode << "\n";
    out << "Interval1=" << s.Interval1 << "\n";
    out << "Interval2=" << s.Interval2 << "\n";
  }

  for (const std::string& definition : FObjects) {
    // Trailing line ends are dropped and a single one is added back, so the sections stay one
    // empty line apart however a definition ends.
    std::string section = WithoutCarriageReturns(definition);
    while (!section.empty() && section.back() == '\n') section.pop_back();
    out << "\n" << section << "\n";
  }

  // The build notes as the project keeps them: lines of an ini text.
  std::string buildLines;
  for (const std::string& line : SplitCommaText(FBuildText)) buildLines += line + "\n";
  // Parsing the notes again, rather than copying them, lets only the keys in BuildKeys through and
  // leaves absent sections and keys absent.
  const TIniDocument build(buildLines);
  for (const char* section : {"BuildScr", "BuildExe"}) {
    if (!build.SectionExists(section)) continue;
    out << "\n[" << section << "]\n";
    for (const TBuildKey& key : BuildKeys) {
      if (!build.ValueExists(section, key.Name)) continue;
      // Any number but 0 becomes 1, since TSceneFile accepts only 0 or 1 here: a stored -1 is
      // written as 1.
      if (key.Flag) out << key.Name << "=" << (build.ReadInteger(section, key.Name, 0) != 0 ? 1 : 0) << "\n";
      else out << key.Name << "=" << OneLine(build.ReadString(section, key.Name, "")) << "\n";
    }
  }
  return out.str();
}

}  // namespace velmora::tools
