// velmora-tool extract SAVER --out DIR [--force]: a saver taken apart into DIR:
// its project, its sounds and object pictures under the names the project
// gives them, its music, and a SCENE.ini with the background and the mask
// from which make-project and pack make the saver again.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Commands.h"
#include "TArgCursor.h"
#include "TSceneWriter.h"
#include "objects/TGifObject.h"
#include "objects/TImgObject.h"
#include "platform/Cp1252.h"
#include "platform/PathNames.h"
#include "platform/PngWriter.h"
#include "os/TAtomicFile.h"
#include "platform/TIniDocument.h"
#include "os/TSignalHold.h"
#include "project/AreaMask.h"
#include "project/TFileLoader.h"
#include "project/TFileWriter.h"
#include "startup/ResourceContainer.h"
#include "startup/THeaderFile.h"
#include "startup/TempFolders.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::tools;

namespace {

using TBytes = std::vector<uint8_t>;

constexpr char SceneFileName[] = "SCENE.ini";
constexpr char BackgroundFileName[] = "background.jpg";
constexpr char ThumbnailFileName[] = "thumbnail.jpg";
constexpr char MaskFileName[] = "mask.png";
constexpr int MaxObjectNumber = 100;

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool extract SAVER --out DIR [--force]\n"
      "\n"
      "Takes SAVER apart into DIR (created when missing): the project file, its\n"
      "sounds and object pictures under the names the project gives them, the\n"
      "music, and SCENE.ini with background.jpg and mask.png, from which\n"
      "make-project and pack make the same saver again. Names from the saver are\n"
      "reduced to bare file names. Nothing is written when the saver is damaged.\n"
      "An existing file is replaced only with --force.\n"
      "\n"
      "  --out DIR   the folder for the files\n"
      "  --force     replace files that exist\n"
      "  --help      this text\n",
      out);
}

// Every resource of the container, read whole. A container shorter than its
// size fields say is refused, naming the resource that is cut short.
std::vector<TBytes> ReadResources(const std::string& saver, int64_t offset, int32_t count, THeaderFile& header) {
  std::ifstream in(saver, std::ios::binary);
  std::error_code ec;
  const uintmax_t fileSize = fs::file_size(saver, ec);
  if (!in || ec) throw std::runtime_error("cannot read \"" + saver + "\"");
  auto name = [&](int32_t k) {
    const std::string res = k == 1 ? std::string(THeaderFile::FileName) : header.Res(k - 1);
    return "resource " + std::to_string(k) + (res.empty() ? "" : " (\"" + res + "\")");
  };
  std::vector<TBytes> resources;
  int64_t at = offset + 4;
  for (int32_t k = 1; k <= count; ++k) {
    uint8_t field[4] = {};
    in.seekg(at);
    if (!in.read(reinterpret_cast<char*>(field), 4))
      throw std::runtime_error("\"" + saver + "\" is cut short: the file ends before the size of " + name(k) +
                               ": nothing was written");
    const int32_t size = int32_t(uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 |
                                 uint32_t(field[3]) << 24);
    at += 4;
    if (size < 0)
      throw std::runtime_error("\"" + saver + "\" is damaged: " + name(k) + " has the size " + std::to_string(size) +
                               ": nothing was written");
    const int64_t there = std::max<int64_t>(0, int64_t(fileSize) - at);
    if (size > there)
      throw std::runtime_error("\"" + saver + "\" is cut short: " + name(k) + " should hold " +
                               std::to_string(size) + " bytes but the file ends after " + std::to_string(there) +
                               ": nothing was written");
    TBytes bytes(size_t(size), 0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
      throw std::runtime_error("cannot read " + name(k) + " of \"" + saver + "\"");
    at += size;
    if (k == 1) header = THeaderFile::FromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    resources.push_back(std::move(bytes));
  }
  return resources;
}

// Where pack looks for a name the project stores: relative to the project's
// folder, a Windows path by its bare name.
std::string PackLookupName(const std::string& stored) {
  const bool windows = stored.find('\\') != std::string::npos || (stored.size() >= 2 && stored[1] == ':');
  return fs::path(windows ? BareFileName(stored) : stored).lexically_normal().string();
}

// A name for a file the project refers to: the bare name of what it stores,
// or the name the saver unpacks it under when that is no usable name.
std::string DesiredName(const std::string& storedUtf8, const std::string& unpackedName) {
  const std::string bare = BareFileName(storedUtf8);
  return IsBareFileName(bare) ? bare : unpackedName;
}

// A path as a shell word: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:=@").find(c) != std::string_view::npos;
  });
  if (plain) return path;
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// One file to be written into DIR.
struct TOutput {
  std::string Name;
  const TBytes* Bytes = nullptr;  // the bytes, or
  TBytes Own;                     // bytes of its own
  TBitmap32 Png;                  // a picture written as PNG
};

// The names of DIR's files, each given once: a name already given to other
// bytes gets a number ("splash-2.wav"); the same bytes share it.
class TNames {
public:
  // The name given, and whether a file must be written for it.
  std::pair<std::string, bool> Claim(const std::string& desired, const TBytes* bytes) {
    const fs::path p(desired);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    std::string name = desired;
    for (int n = 2;; ++n) {
      const auto found = FTaken.find(name);
      if (found == FTaken.end()) break;
      if (bytes && found->second && *found->second == *bytes) return {name, false};
      name = (stem.empty() ? desired : stem) + "-" + std::to_string(n) + (stem.empty() ? "" : ext);
    }
    FTaken[name] = bytes;
    return {name, true};
  }

private:
  std::map<std::string, const TBytes*> FTaken;
};

// The mask as a picture in the layer colours (black for dry land).
TBitmap32 MaskPicture(const TBitmap32& mask) {
  TBitmap32 picture(mask.Width(), mask.Height());
  const int64_t total = mask.Empty() ? 0 : int64_t(mask.Width()) * mask.Height();
  const TColor32* in = mask.Bits();
  TColor32* out = picture.Bits();
  // The layer words are colours in the Windows order $00BBGGRR.
  for (int64_t i = 0; i < total; ++i) out[i] = WinColorToColor32(in[i]);
  return picture;
}

// The objects as the player builds them from the project's text: object i
// reads the section of its own position.
std::vector<std::unique_ptr<TAnimImgObject>> LoadObjects(const std::string& objectsText) {
  const std::string utf8 = Cp1252ToUtf8(objectsText);
  const TIniDocument document(utf8);
  std::vector<std::unique_ptr<TAnimImgObject>> objects;
  for (int n = 0; n <= MaxObjectNumber; ++n) {
    const std::string type = document.ReadString("Obj" + std::to_string(n), "ObjType", "");
    std::unique_ptr<TAnimImgObject> object;
    if (type == "GIF") object = std::make_unique<TGifObject>();
    else if (type == "IMG") object = std::make_unique<TImgObject>();
    else continue;
    object->Index = int32_t(objects.size());
    object->ReadDefinition(utf8);
    objects.push_back(std::move(object));
  }
  return objects;
}

// Loads a project held in memory: the loader reads files, so it is given one
// that lives in memory only (nothing is written to any disk).
void LoadProject(TFileLoader& project, const TBytes& bytes) {
  struct TMemoryFile {
    int Descriptor = ::memfd_create("project", MFD_CLOEXEC);
    ~TMemoryFile() {
      if (Descriptor >= 0) ::close(Descriptor);
    }
  } file;
  auto fail = [] { throw std::runtime_error(std::string("cannot hold it in memory: ") + std::strerror(errno)); };
  if (file.Descriptor < 0) fail();
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.Descriptor, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail();
    done += size_t(n);
  }
  project.Load("/proc/self/fd/" + std::to_string(file.Descriptor));
}

// A file written into the scratch folder; a failure names the file in DIR.
void WriteScratch(const TOutput& o, const std::string& scratch, const std::string& target) {
  const std::string path = scratch + o.Name;
  try {
    if (!o.Png.Empty()) {
      WritePng(o.Png, path);
      return;
    }
    TAtomicFile file(path, TFileAccess::faShared);
    file.Write(o.Bytes ? *o.Bytes : o.Own);
    file.Commit();
  } catch (const std::exception& e) {
    std::string message = e.what();
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + target.size()))
      message.replace(at, path.size(), target);
    throw std::runtime_error(message);
  }
}

int Extract(const std::string& saver, const std::string& outDir, bool force) {
  int64_t offset = 0;
  int32_t count = 0;
  if (fs::is_directory(saver)) throw std::runtime_error("\"" + saver + "\" is a folder; a saver file is expected");
  if (!FindContainer(saver, offset, count)) throw std::runtime_error("\"" + saver + "\" holds no resource container");
  THeaderFile header;
  const std::vector<TBytes> resources = ReadResources(saver, offset, count, header);

  const int32_t listed = header.ResCount();
  if (listed <= 0) throw std::runtime_error("the header of \"" + saver + "\" lists no resources");
  const int32_t named = std::min(listed, count);
  std::vector<std::string> unpacked;
  std::set<std::string> seen;
  for (int32_t i = 0; i < named; ++i) {
    const std::string name = header.Res(i);
    if (!IsBareFileName(name))
      throw std::runtime_error("resource " + std::to_string(i + 1) + " has the name \"" + name +
                               "\", which is not a bare file name: nothing was written");
    if (!seen.insert(name).second)
      throw std::runtime_error("the name \"" + name + "\" is given to two resources: nothing was written");
    unpacked.push_back(name);
  }
  if (named < 2) throw std::runtime_error("\"" + saver + "\" holds no project: nothing was written");

  // The project, read as the player reads it.
  TFileLoader project;
  try {
    LoadProject(project, resources[1]);
  } catch (const std::exception& e) {
    throw std::runtime_error("the project \"" + unpacked[1] + "\" of \"" + saver + "\" cannot be read: " + e.what() +
                             ": nothing was written");
  }
  TBitmap32 mask;
  try {
    project.GetMask(mask);
  } catch (const std::exception& e) {
    throw std::runtime_error("the project \"" + unpacked[1] + "\" of \"" + saver + "\" is damaged: its area mask: " +
                             e.what() + ": nothing was written");
  }
  TSceneWriter scene(project);
  std::vector<std::unique_ptr<TAnimImgObject>> objects = LoadObjects(project.ObjectsText);
  std::array<SoundSlot, TFileLoader::SoundSlotCount> slots;
  project.GetSounds(slots);

  // What each name of the header holds, as the player derives the names.
  enum class TKind { Sound, Object, Music };
  struct TUse {
    TKind Kind;
    size_t Index;
    std::string Stored;  // UTF-8
  };
  std::map<std::string, TUse> uses;
  for (size_t i = 0; i < scene.SoundCount(); ++i) {
    const std::string stored = Cp1252ToUtf8(slots[i].SoundFile);
    uses.emplace("sound" + std::to_string(i) + FileExtension(stored), TUse{TKind::Sound, i, stored});
  }
  const TIniDocument objectsDocument(Cp1252ToUtf8(project.ObjectsText));
  std::vector<std::string> objectStored;
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string stored = objectsDocument.ReadString("Obj" + std::to_string(i), "Filename", "");
    objectStored.push_back(stored);
    uses.emplace("obj" + std::to_string(i) + FileExtension(stored), TUse{TKind::Object, i, stored});
  }
  if (header.Music())
    uses.emplace("music" + FileExtension(header.MusicFile()), TUse{TKind::Music, 0, header.MusicFile()});

  // Names in DIR: the header and the project as the saver names them, the
  // scene's own files, then every other resource.
  TNames names;
  std::vector<TOutput> outputs;
  outputs.push_back({names.Claim(unpacked[0], &resources[0]).first, &resources[0], {}, {}});
  const size_t projectOutput = outputs.size();
  outputs.push_back({names.Claim(unpacked[1], &resources[1]).first, &resources[1], {}, {}});
  const std::string sceneName = names.Claim(SceneFileName, nullptr).first;

  std::vector<std::string> soundNames(scene.SoundCount()), objectNames(objects.size());
  std::string musicName;
  bool rewrite = false;  // the project must name the files as they are written
  for (int32_t k = 3; k <= named; ++k) {
    const TBytes& bytes = resources[size_t(k - 1)];
    const std::string& res = unpacked[size_t(k - 1)];
    const auto use = uses.find(res);
    const std::string desired = use != uses.end() ? DesiredName(use->second.Stored, res) : res;
    const auto [name, write] = names.Claim(desired, &bytes);
    if (write) outputs.push_back({name, &bytes, {}, {}});
    if (use == uses.end()) continue;
    const TUse& u = use->second;
    if (u.Kind == TKind::Sound) soundNames[u.Index] = name;
    if (u.Kind == TKind::Object) objectNames[u.Index] = name;
    if (u.Kind == TKind::Music) musicName = name;
    if (u.Kind != TKind::Music && PackLookupName(u.Stored) != name) rewrite = true;
  }

  // The pictures of the scene: the stored JPEGs as they are (make-project
  // keeps a JPEG byte for byte), the mask as a lossless PNG.
  std::vector<std::string> notes;
  std::string backgroundName, thumbnailName, maskName;
  if (!project.BackgroundJpeg().empty()) {
    backgroundName = names.Claim(BackgroundFileName, nullptr).first;
    outputs.push_back({backgroundName, &project.BackgroundJpeg(), {}, {}});
  }
  // A thumbnail that does not decode is left to make-project to make anew.
  bool thumbnailDecodes = !project.ThumbnailJpeg().empty();
  try {
    TBitmap32 thumbnail;
    if (thumbnailDecodes) project.GetThumbnail(thumbnail);
  } catch (const std::exception&) {
    thumbnailDecodes = false;
  }
  if (thumbnailDecodes) {
    thumbnailName = names.Claim(ThumbnailFileName, nullptr).first;
    outputs.push_back({thumbnailName, &project.ThumbnailJpeg(), {}, {}});
  }
  const auto layerPixels = CountLayerPixels(mask);
  if (std::any_of(layerPixels.begin() + 1, layerPixels.end(), [](int64_t n) { return n > 0; })) {
    maskName = names.Claim(MaskFileName, nullptr).first;
    outputs.push_back({maskName, nullptr, {}, MaskPicture(mask)});
  }

  // The objects as they write themselves, naming their pictures as written.
  std::string objectsText;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objectNames[i].empty()) {
      notes.push_back("object " + std::to_string(i) + " (Obj" + std::to_string(i) + "): its picture \"" +
                      objectStored[i] + "\" is not in the saver");
      objectNames[i] = objectStored[i];
    }
    objects[i]->SetPictureFileName(objectNames[i]);
    const std::string definition = objects[i]->WriteDefinition();
    objectsText += definition;
    scene.AddObject(Cp1252ToUtf8(definition));
  }
  for (size_t i = 0; i < soundNames.size(); ++i) {
    if (soundNames[i].empty()) {
      notes.push_back("sound slot " + std::to_string(i + 1) + ": its file \"" + Cp1252ToUtf8(slots[i].SoundFile) +
                      "\" is not in the saver");
      soundNames[i] = Cp1252ToUtf8(slots[i].SoundFile);
    }
    scene.SetSoundFile(i, soundNames[i]);
  }

  // The project file names its files as they lie in DIR, so that pack finds
  // them; it keeps its bytes when it already does.
  if (rewrite) {
    TFileWriter writer;
    writer.Title = project.Title;
    writer.Description = project.Description;
    writer.ThumbnailJpeg = project.ThumbnailJpeg();
    writer.BackgroundJpeg = project.BackgroundJpeg();
    project.GetWaves(writer.Waves);
    writer.MaskCode = project.MaskCode;
    writer.LegacySound = project.LegacySound;
    project.GetWeather(writer.Weather);
    writer.Sounds = slots;
    for (size_t i = 0; i < soundNames.size(); ++i) writer.Sounds[i].SoundFile = Utf8ToCp1252(soundNames[i]);
    writer.ObjectsText = objectsText;
    writer.BuildText = project.BuildText;
    outputs[projectOutput].Bytes = nullptr;
    outputs[projectOutput].Own = writer.Bytes();
  }

  // How to make the saver again.
  const std::string stem = fs::path(saver).stem().string();
  const fs::path dir(outDir);
  // The two commands, with the files taken from the given folder.
  auto remake = [&](const fs::path& folder) -> std::array<std::string, 2> {
    const std::string projectFile = ShellWord((folder / (stem + ".zqp")).string());
    std::string pack = "velmora-tool pack " + projectFile + " --out " + ShellWord((folder / (stem + ".scr")).string());
    if (!musicName.empty())
      pack += " --music " + ShellWord((folder / musicName).string()) + " --music-volume " +
              std::to_string(header.MusicVolume());
    pack += " --sound-volume " + std::to_string(header.SoundVolume());
    return {"velmora-tool make-project " + ShellWord((folder / sceneName).string()) + " --out " + projectFile, pack};
  };
  const std::array<std::string, 2> commands = remake(dir);
  if (!backgroundName.empty()) {
    scene.AddComment("Taken from \"" + fs::path(saver).filename().string() +
                     "\" by velmora-tool extract. To make it again, in this folder:");
    for (const std::string& command : remake(fs::path())) scene.AddComment("  " + command);
    scene.SetPictures(backgroundName, thumbnailName, maskName);
    const std::string text = scene.Text();
    outputs.push_back({sceneName, nullptr, TBytes(text.begin(), text.end()), {}});
  } else {
    notes.push_back("the project holds no background picture: no " + std::string(SceneFileName) + " was written");
  }

  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec || !fs::is_directory(outDir))
    throw std::runtime_error("cannot make the folder \"" + outDir + "\"" + (ec ? ": " + ec.message() : ""));
  for (const TOutput& o : outputs) {
    const fs::path target = dir / o.Name;
    if (!force && fs::exists(fs::symlink_status(target)))
      throw std::runtime_error("\"" + target.string() + "\" exists (--force replaces it): nothing was written");
    if (force && fs::is_directory(fs::symlink_status(target)))
      throw std::runtime_error("\"" + target.string() + "\" is a folder: nothing was written");
  }
  const TSignalHold hold;  // declared first: released after the scratch folder is gone
  // Everything is written into a scratch folder inside DIR first, then
  // renamed into place: a full disk leaves DIR as it was.
  const TFreshTempFolder scratch(outDir);
  for (const TOutput& o : outputs) WriteScratch(o, scratch.Path(), (dir / o.Name).string());
  // Renaming replaces a link planted in DIR rather than writing through it.
  for (size_t i = 0; i < outputs.size(); ++i) {
    const fs::path target = dir / outputs[i].Name;
    std::error_code renamed;
    fs::rename(scratch.Path() + outputs[i].Name, target, renamed);
    if (renamed) {
      for (size_t k = 0; k < i; ++k) fs::remove(dir / outputs[k].Name, ec);
      throw std::runtime_error("cannot write \"" + target.string() + "\": " + renamed.message());
    }
  }
  for (const TOutput& o : outputs) {
    const fs::path target = dir / o.Name;
    std::printf("wrote %s (%lld bytes)\n", target.string().c_str(),
                static_cast<long long>(fs::file_size(target, ec)));
  }
  if (listed > count)
    std::printf("the header lists %d resources but the container holds %d: the others were not written\n", listed,
                count);
  for (int32_t k = listed; k < count; ++k)
    std::printf("resource %d (%zu bytes) has no name in the header: not written\n", k + 1,
                resources[size_t(k)].size());
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  if (!backgroundName.empty()) std::printf("to make it again:\n  %s\n  %s\n", commands[0].c_str(), commands[1].c_str());
  return 0;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args) {
  std::string saver, out;
  bool force = false;
  std::string problem;
  TArgCursor arg(args);
  while (problem.empty() && arg.Next()) {
    if (arg.IsHelp()) {
      Usage(stdout);
      return 0;
    }
    if (arg.Is("--out")) {
      auto v = arg.Value();
      if (!v || v->empty()) problem = "--out needs a folder";
      else out = *v;
    } else if (arg.Is("--force")) {
      force = true;
    } else {
      problem = arg.TakeFile(saver);
    }
  }
  if (problem.empty() && saver.empty()) problem = "SAVER is missing";
  if (problem.empty() && out.empty()) problem = "--out is missing";
  if (!problem.empty()) return UsageError("extract", problem, Usage);
  try {
    return Extract(saver, out, force);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool extract: %s\n", e.what());
    return 1;
  }
}
