// velmora-tool info [--json] FILE: what a project file or a saver file holds.
//
// FILE is a bare project file, or any file with an appended resource container
// (a built saver, or a container alone). A container's header (resource 1) and
// project (resource 2) are unpacked into a fresh private folder under TMPDIR
// (else /tmp), which is removed again before the tool returns.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Commands.h"
#include "scene/ProjectFolder.h"
#include "JsonValue.h"
#include "TArgCursor.h"
#include "os/TSignalHold.h"
#include "objects/TAnimObjects.h"
#include "project/AreaMask.h"
#include "project/TProject.h"
#include "startup/ResourceContainer.h"
#include "startup/THeaderFile.h"
#include "startup/TempFolders.h"

using namespace velmora;
using velmora::tools::UsageError;

namespace {

// More "Res" entries than this are not listed: no real saver comes near it.
constexpr int32_t MaxListedResources = 4096;

// Filled by Info in two steps: FindContainer sets the offset and the count, ReadResourceSizes the
// sizes. Info goes by the length of ResourceSizes, not by ResourceCount, to decide whether a
// header and a project can be read.
struct TContainerFacts {
  int64_t DataOffset = 0;
  int32_t ResourceCount = 0;
  std::vector<int64_t> ResourceSizes;
};

// Empty when the file can be opened and read; else the reason.
std::string CannotReadReason(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st{};
  std::string reason;
  // A folder opens read-only without an error, so it has to be caught here and is given the text
  // of EISDIR. The text is copied into reason before close, which may change errno.
  if (::fstat(fd, &st) != 0)
    reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    reason = std::strerror(EISDIR);
  ::close(fd);
  return reason;
}

// A TMPDIR that is set but empty counts as unset.
std::string TempParent() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

// Gives width, then height: a 640 by 480 picture becomes [640, 480].
TJson Size(const TBitmap32& b) { return TJson::TArray{b.Width(), b.Height()}; }

TJson ContainerJson(const TContainerFacts& c) {
  TJson::TArray sizes;
  for (int64_t s : c.ResourceSizes) sizes.emplace_back(s);
  return TJson::Object()
      .Add("DataOffset", c.DataOffset)
      .Add("ResourceCount", c.ResourceCount)
      .Add("ResourceSizes", std::move(sizes));
}

// ResCount is reported as the header states it, even where the list of names stops earlier: with a
// count of 5000, ResCount says 5000 and Res holds 4096 names. A count of zero or less gives an
// empty list.
TJson HeaderJson(const THeaderFile& h) {
  TJson::TArray names;
  const int32_t count = h.ResCount();
  for (int32_t i = 0; i < count && i < MaxListedResources; ++i) names.emplace_back(h.Res(i));
  return TJson::Object()
      .Add("ResCount", count)
      .Add("Res", std::move(names))
      .Add("Music", h.Music())
      .Add("MusicFile", h.MusicFile())
      .Add("MusicVolume", h.MusicVolume())
      .Add("SoundVolume", h.SoundVolume());
}

TJson WaveJson(const TWaveParam& w) {
  return TJson::Object()
      .Add("Amplitude", w.Amplitude)
      .Add("Frequency", w.Frequency)
      .Add("WaveSpeed", w.WaveSpeed)
      .Add("Direction", w.Direction)
      .Add("HorzShift", w.HorzShift)
      .Add("WaveOn", w.WaveOn)
      .Add("Perspective", w.Perspective)
      .Add("WaveLength", w.WaveLength)
      .Add("Jitter", w.Jitter)
      .Add("Reflection", w.Reflection);
}

TJson WeatherJson(const TWeatherParam& w) {
  return TJson::Object()
      .Add("Kind", w.Kind)
      .Add("Count", w.Count)
      .Add("SpeedIndex", w.SpeedIndex)
      .Add("SizeOrAngle", w.SizeOrAngle)
      .Add("DropLength", w.DropLength)
      .Add("Opacity", w.Opacity);
}

TJson SoundJson(const SoundSlot& s) {
  return TJson::Object()
      .Add("SoundFile", s.SoundFile)
      .Add("PlayMode", s.PlayMode)
      .Add("Interval1", s.Interval1)
      .Add("Interval2", s.Interval2);
}

// Turns the value into JSON by the type it holds at run time, one overload per type. A key without
// a value (monostate) becomes a default TJson, the same that Report gives for a missing container.
// A type added to TKeyValue that no overload accepts stops the build at std::visit.
TJson KeyJson(const TKeyValue& value) {
  struct TToJson {
    TJson operator()(std::monostate) const { return TJson(); }
    TJson operator()(bool v) const { return TJson(v); }
    TJson operator()(int64_t v) const { return TJson(v); }
    TJson operator()(const std::string& v) const { return TJson(v); }
    TJson operator()(const std::vector<int64_t>& v) const {
      TJson::TArray items;
      for (int64_t n : v) items.emplace_back(n);
      return TJson(std::move(items));
    }
  };
  return std::visit(TToJson(), value);
}

// The object itself chooses its keys and their order through ReportedKeys, so nothing here depends
// on the kind of object.
TJson ObjectJson(const TAnimObject& o) {
  TJson j = TJson::Object();
  for (const TReportedKey& key : o.ReportedKeys()) j.Add(key.Name, KeyJson(key.Value));
  return j;
}

TJson ExtraInfoJson(const TExtraInfo& e) {
  return TJson::Object()
      .Add("ExeFileName", e.ExeFileName)
      .Add("ExeSound", e.ExeSound)
      .Add("ExeMusicFile", e.ExeMusicFile)
      .Add("ExeMusic", e.ExeMusic)
      .Add("ScrFileName", e.ScrFileName)
      .Add("ScrMusicFile", e.ScrMusicFile)
      .Add("ScrMusic", e.ScrMusic)
      .Add("ScrSound", e.ScrSound);
}

// Builds the whole report even when loading failed, from whatever the project then holds. Error is
// left without text only if the project loaded and no error is set, so a saver that loads but is
// cut short shows Loaded as true together with an error text.
TJson Report(const std::string& file, const std::optional<TContainerFacts>& container,
             const std::optional<THeaderFile>& header, TProject& project, bool loaded, const std::string& error) {
  TJson::TArray layers;
  for (int64_t n : CountLayerPixels(project.AreaMask)) layers.emplace_back(n);
  TJson::TArray waves, sounds, objects;
  for (const TWaveParam& w : project.WaveParams) waves.push_back(WaveJson(w));
  for (const SoundSlot& s : project.Sounds) sounds.push_back(SoundJson(s));
  for (int32_t i = 0; i < project.Objects->Count(); ++i) objects.push_back(ObjectJson((*project.Objects)[i]));

  TJson j = TJson::Object();
  j.Add("File", file)
      .Add("Container", container ? ContainerJson(*container) : TJson())
      .Add("Header", header ? HeaderJson(*header) : TJson())
      .Add("Loaded", loaded)
      .Add("Error", loaded && error.empty() ? TJson() : TJson(error))
      .Add("Title", project.Title)
      .Add("Description", project.Description)
      .Add("Thumbnail", Size(project.Thumbnail))
      .Add("Background", Size(project.Background))
      .Add("AreaMask", Size(project.AreaMask))
      .Add("DesignWidth", project.DesignWidth)
      .Add("DesignHeight", project.DesignHeight)
      .Add("Speed", project.Speed)
      .Add("LayerPixels", std::move(layers))
      .Add("WaveParams", std::move(waves))
      .Add("Weather", WeatherJson(project.Weather))
      .Add("Sounds", std::move(sounds))
      .Add("SoundCount", project.SoundCount())
      .Add("Objects", std::move(objects))
      .Add("ExtraInfo", ExtraInfoJson(project.ExtraInfo));
  return j;
}

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool info [--json] FILE\n"
      "Prints what the project or saver FILE holds: title, sizes, waves, weather,\n"
      "sounds, objects, and for a saver its resource container. The exit status\n"
      "is 1 when the project cannot be read or the saver is cut short; the report\n"
      "still says what could be read, and the error.\n"
      "\n"
      "  --json   the same as one JSON object\n"
      "  --help   this text\n",
      out);
}

int BadUsage(const std::string& problem) { return UsageError("info", problem, Usage); }

// Prints the report to stdout whether or not the project loaded, and the error to stderr, so JSON
// on stdout is not mixed with messages. Returns 0 only for a loaded project without an error.
int Info(const std::string& file, bool json) {
  const std::string reason = CannotReadReason(file);
  if (!reason.empty()) {
    std::fprintf(stderr, "velmora-tool: cannot open %s: %s\n", file.c_str(), reason.c_str());
    return 1;
  }

  // The objects are read, never started: the only message they would give is
  // the new name of a picture not found under its stored one, and the
  // pictures of a project are looked for beside it once it is read.
  TProject project;
  std::optional<TContainerFacts> container;
  std::optional<THeaderFile> header;
  bool loaded = false;
  std::string error;

  TContainerFacts facts;
  if (FindContainer(file, facts.DataOffset, facts.ResourceCount)) {
    // The sizes must be in before facts is copied into container, because the report reads the
    // copy.
    facts.ResourceSizes = ReadResourceSizes(file);
    container = facts;
    const TSignalHold hold;  // declared first: released after the folder is removed
    // The folder lasts only to the end of this block, so the header and the project must both be
    // read inside it.
    const TFreshTempFolder folder(TempParent());
    const std::string headerFile = folder.Path() + THeaderFile::FileName;
    const std::string projectFile = folder.Path() + "project.zqp";
    // The paths are matched to resources by position: the header file first, then the project
    // file.
    ExtractResources(file, {headerFile, projectFile});
    // The number of sizes decides what is read. With none, neither file is; with one, the header
    // is read but loaded stays false and the error says there is no project; with two or more,
    // both are read.
    if (!facts.ResourceSizes.empty()) header = THeaderFile::FromFile(headerFile);
    if (facts.ResourceSizes.size() >= 2) {
      loaded = project.LoadFromFile(projectFile);
      // Not yet final: a cut resource found below replaces this text, and then even a project that
      // loaded ends with status 1.
      error = project.LoadError();
    } else {
      error = "The container holds no project file";
    }
    // What a cut-off saver lost explains whatever else went wrong.
    if (const std::string cut = FindCutResource(file); !cut.empty()) error = "the saver is cut short: " + cut;
  } else {
    loaded = project.LoadFromFile(file);
    error = project.LoadError();
    // Done only for a bare project, whose own folder can be searched. The scratch folder of a
    // saver receives just the header and the project.
    if (loaded) velmora::FindPicturesBesideProject(project, file);
  }

  const TJson report = Report(file, container, header, project, loaded, error);
  const std::string text = json ? report.Dump() + "\n" : report.Readable();
  // Written by length, so the text is never taken as a format string and a zero byte in it does
  // not end the output.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (loaded && error.empty()) return 0;
  std::fprintf(stderr, "velmora-tool info: %s: %s\n", file.c_str(), error.c_str());
  return 1;
}

}  // namespace

// Arguments are taken from left to right and the first decisive one wins: "--help --bogus" prints
// the help, while "--bogus --help" is a usage error.
int RunInfo(const std::vector<std::string>& args) {
  bool json = false;
  // Optional, so that an empty argument still counts as a FILE given and differs from none at all.
  std::optional<std::string> file;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    // A lone "-" is not an option here; it is taken as the name of a file.
    if (arg == "--json")
      json = true;
    else if (!arg.empty() && arg[0] == '-' && arg != "-")
      return BadUsage("unknown option " + arg);
    else if (file)
      return BadUsage("more than one FILE");
    else
      file = arg;
  }
  if (!file) return BadUsage("FILE is missing");
  // An exception thrown while unpacking or loading ends as one message and status 1, without a
  // report. Leaving Info this way still removes the scratch folder before the signal hold is
  // released.
  try {
    return Info(*file, json);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool: %s: %s\n", file->c_str(), e.what());
    return 1;
  }
}
