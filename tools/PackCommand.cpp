// velmora-tool pack PROJECT.zqp --out NAME.scr [...]: a saver made of a copy
// of the engine with a resource container appended: the header, the project
// (its bytes unchanged), the sounds of the leading sound slots, the objects'
// pictures and the music, named as the unpacking names them.
#include <array>
#include <cstdio>
#include <memory>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Commands.h"
#include "ProgramFolder.h"
#include "MediaCheck.h"
#include "TArgCursor.h"
#include "scene/ProjectFolder.h"
#include "os/TSignalHold.h"
#include "platform/Cp1252.h"
#include "platform/PathNames.h"
#include "os/TAtomicFile.h"
#include "platform/TIniDocument.h"
#include "project/TFileLoader.h"
#include "startup/ResourceContainer.h"
#include "startup/TContainerWriter.h"
#include "startup/THeaderFile.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::tools;

namespace {

constexpr char EngineName[] = "StandAloneScr.exe";
constexpr char StrippedEngineName[] = "StandAloneScr.stripped";
constexpr char ProjectResourceName[] = "ZQTemp.zqp";

struct TPackOptions {
  std::string Project;
  std::string Out;
  std::string Engine;
  std::string Music;
  int32_t MusicVolume = 100;
  int32_t SoundVolume = 100;
  bool Exe = false;
};

// What a packed file must decode as.
enum class TPackedKind { Sound, Animation, Still };

// One file that goes into the container, and the name it is unpacked under.
struct TPackedFile {
  std::string What;  // for messages: "sound slot 1", "object 0 (Obj0)", "music"
  std::string Stored;
  fs::path Path;
  std::string Name;
  TPackedKind Kind = TPackedKind::Sound;
};

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool pack PROJECT.zqp --out NAME.scr [--engine PATH] [--music FILE]\n"
      "                         [--music-volume N] [--sound-volume N] [--exe]\n"
      "\n"
      "Makes a saver: a copy of the engine without its debug information (default: the\n"
      "StandAloneScr.stripped beside velmora-tool, else the installed engine in\n"
      "../lib/velmora/) with the project, its sounds, its object pictures and the music\n"
      "appended. The files the project names are taken relative to the project's\n"
      "folder; a Windows path is looked for by its bare name there. --exe also\n"
      "writes NAME.exe, the copy that plays in a window.\n"
      "\n"
      "  --out NAME.scr       the saver to write\n"
      "  --engine PATH        the engine to copy, as it is\n"
      "  --music FILE         music to play with the saver\n"
      "  --music-volume N     its volume, 0 to 100 (default 100)\n"
      "  --sound-volume N     the volume of the project's sounds, 0 to 100 (default 100)\n"
      "  --exe                also write NAME.exe\n"
      "  --help               this text\n",
      out);
}

std::string Parse(const std::vector<std::string>& args, TPackOptions& o, bool& help) {
  TArgCursor arg(args);
  while (arg.Next()) {
    if (arg.IsHelp()) {
      help = true;
      return {};
    }
    if (arg.Is("--out") || arg.Is("--engine") || arg.Is("--music")) {
      std::string& target = arg.Is("--out") ? o.Out : arg.Is("--engine") ? o.Engine : o.Music;
      const std::string option = arg.Is("--out") ? "--out" : arg.Is("--engine") ? "--engine" : "--music";
      auto v = arg.Value();
      if (!v || v->empty()) return option + " needs a file name";
      target = *v;
    } else if (arg.Is("--music-volume") || arg.Is("--sound-volume")) {
      const bool music = arg.Is("--music-volume");
      auto v = arg.Number(0, 100);
      if (!v) return std::string(music ? "--music-volume" : "--sound-volume") + " needs a number from 0 to 100";
      (music ? o.MusicVolume : o.SoundVolume) = static_cast<int32_t>(*v);
    } else if (arg.Is("--exe")) {
      o.Exe = true;
    } else if (std::string error = arg.TakeFile(o.Project); !error.empty()) {
      return error;
    }
  }
  if (o.Project.empty()) return "PROJECT.zqp is missing";
  if (o.Out.empty()) return "--out is missing";
  return {};
}

// The sounds and pictures a project names, in container order.
std::vector<TPackedFile> ProjectFiles(const TFileLoader& loader, const fs::path& projectFolder) {
  std::vector<TPackedFile> files;
  std::array<SoundSlot, TFileLoader::SoundSlotCount> slots;
  loader.GetSounds(slots);
  // The leading used slots only: the player renames and plays no others.
  for (size_t i = 0; i < slots.size() && !slots[i].SoundFile.empty(); ++i) {
    const std::string stored = Cp1252ToUtf8(slots[i].SoundFile);
    files.push_back({"sound slot " + std::to_string(i + 1), stored, LocateProjectFile(stored, projectFolder),
                     "sound" + std::to_string(i) + FileExtension(stored), TPackedKind::Sound});
  }
  // The objects in the order the player's walk builds them; object i reads
  // the section of its own position.
  const TIniDocument objects(Cp1252ToUtf8(loader.ObjectsText));
  int index = 0;
  for (int n = 0; n <= 100; ++n) {
    const std::string type = objects.ReadString("Obj" + std::to_string(n), "ObjType", "");
    if (type != "GIF" && type != "IMG") continue;
    const std::string section = "Obj" + std::to_string(index);
    const std::string stored = objects.ReadString(section, "Filename", "");
    if (stored.empty()) throw std::runtime_error("object " + std::to_string(index) + " (" + section + ") names no picture");
    files.push_back({"object " + std::to_string(index) + " (" + section + ")", stored,
                     LocateProjectFile(stored, projectFolder), "obj" + std::to_string(index) + FileExtension(stored),
                     type == "GIF" ? TPackedKind::Animation : TPackedKind::Still});
    ++index;
  }
  return files;
}

// The engine without debug information: the build's stripped copy beside the
// tool, else the installed engine (installed stripped).
fs::path DefaultEngine() {
  const fs::path here = ProgramFolder();
  for (const fs::path& place : {here / StrippedEngineName, here.parent_path() / "lib" / "velmora" / EngineName})
    if (fs::is_regular_file(place)) return place;
  return here / StrippedEngineName;
}

// NAME.exe beside NAME.scr (or NAME with .exe in place of its extension).
std::string ExeName(const std::string& out) {
  fs::path p(out);
  p.replace_extension(".exe");
  if (p.string() == out) throw std::runtime_error("--exe: the output \"" + out + "\" is already the .exe copy");
  return p.string();
}

int Pack(const TPackOptions& o) {
  const fs::path projectFolder = fs::absolute(fs::path(o.Project)).parent_path();
  TFileLoader loader;
  try {
    loader.Load(o.Project);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot read the project \"" + o.Project + "\": " + e.what());
  }

  std::vector<TPackedFile> files = ProjectFiles(loader, projectFolder);
  if (!o.Music.empty())
    files.push_back({"music", o.Music, fs::path(o.Music), "music" + FileExtension(fs::path(o.Music).filename().string())});
  for (const TPackedFile& f : files) {
    std::error_code ec;
    if (!fs::is_regular_file(f.Path, ec))
      throw std::runtime_error("the file of " + f.What + ", \"" + f.Stored + "\", was not found (looked for \"" +
                               f.Path.string() + "\")");
  }
  // Every file decodes as what it is for, or the saver would show or play nothing.
  for (const TPackedFile& f : files) {
    try {
      if (f.Kind == TPackedKind::Sound)
        CheckSoundFile(f.Path);
      else
        CheckObjectPicture(f.Path, f.Kind == TPackedKind::Animation ? TObjectPicture::Animation : TObjectPicture::Still);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(f.What + ": " + e.what());
    }
  }

  const std::string engine = o.Engine.empty() ? DefaultEngine().string() : o.Engine;
  if (!fs::is_regular_file(engine)) throw std::runtime_error("the engine \"" + engine + "\" was not found");
  int64_t offset = 0;
  int32_t count = 0;
  if (FindContainer(engine, offset, count))
    throw std::runtime_error("the engine \"" + engine + "\" already holds a container: give the bare engine");

  THeaderContent header;
  header.Res = {THeaderFile::FileName, ProjectResourceName};
  for (const TPackedFile& f : files) header.Res.push_back(f.Name);
  header.Music = !o.Music.empty();
  header.MusicFile = o.Music.empty() ? "" : fs::path(o.Music).filename().string();
  header.MusicVolume = o.MusicVolume;
  header.SoundVolume = o.SoundVolume;
  std::array<SoundSlot, TFileLoader::SoundSlotCount> slots;
  loader.GetSounds(slots);
  header.Sound = !slots[0].SoundFile.empty();
  const std::string headerText = WriteHeaderText(header);

  TContainerWriter container;
  container.AddBytes(std::vector<uint8_t>(headerText.begin(), headerText.end()));
  container.AddFile(o.Project);
  std::vector<std::string> notes;
  for (const TPackedFile& f : files) {
    // A still PNG made see-through by a tRNS chunk is stored with an alpha
    // channel: the objects take only an alpha channel as transparency.
    std::optional<std::vector<uint8_t>> withAlpha;
    if (f.Kind == TPackedKind::Still) withAlpha = TransparencyAsAlpha(f.Path);
    if (withAlpha) {
      container.AddBytes(std::move(*withAlpha));
      notes.push_back(f.What + ": \"" + f.Path.string() +
                      "\" is transparent through a tRNS chunk; stored as RGBA with that transparency as alpha");
    } else {
      container.AddFile(f.Path.string());
    }
  }

  std::vector<std::string> outputs = {o.Out};
  if (o.Exe) outputs.push_back(ExeName(o.Out));
  {
    // Every output is complete before any is renamed into place; a failure
    // or a signal leaves none behind.
    const TSignalHold hold;
    std::vector<std::unique_ptr<TAtomicFile>> written;
    for (const std::string& out : outputs) {
      written.push_back(std::make_unique<TAtomicFile>(out, TFileAccess::faProgram));
      written.back()->WriteFile(engine);
      container.WriteTo(*written.back());
    }
    for (size_t i = 0; i < written.size(); ++i) {
      try {
        written[i]->Commit();
      } catch (...) {
        for (size_t k = 0; k < i; ++k) fs::remove(outputs[k]);
        throw;
      }
    }
  }
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  for (const std::string& out : outputs) std::printf("wrote %s\n", out.c_str());
  for (size_t i = 0; i < header.Res.size(); ++i)
    std::printf("  resource %zu: %s%s\n", i + 1, header.Res[i].c_str(),
                i >= 2 ? (" <- " + files[i - 2].Path.string()).c_str() : "");
  return 0;
}

}  // namespace

int RunPack(const std::vector<std::string>& args) {
  TPackOptions options;
  bool help = false;
  const std::string problem = Parse(args, options, help);
  if (help) {
    Usage(stdout);
    return 0;
  }
  if (!problem.empty()) return UsageError("pack", problem, Usage);
  try {
    return Pack(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool pack: %s\n", e.what());
    return 1;
  }
}
