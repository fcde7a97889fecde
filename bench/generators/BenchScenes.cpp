// Writes the scenes the engine's measurements run on (by the tests' scene
// writer, with pictures made by ImageMagick):
//   velmora-bench-scenes waves FOLDER
//     the full-screen scene without objects once per wave choice, as
//     FOLDER/waves-NAME.zqp (what bench/wave-scenes.sh measures);
//   velmora-bench-scenes scene FOLDER [--saver] [--weather snow|rain] [--column-waves]
//     the full-screen scene with 20 objects, as FOLDER/scene.zqp (or, with
//     --saver, the same as a saver, FOLDER/scene.scr), for
//     `velmora-tool bench FOLDER/scene.zqp`;
//   velmora-bench-scenes savers FOLDER
//     the savers scripts/measure-saver.sh plays: real copies of the player
//     with a container appended, at 1920 x 1080: still.scr (a still picture:
//     no water, no objects, no weather), waves.scr (six wave layers) and
//     objects-snow.scr (six wave layers, 20 moving objects and snow).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SceneWriter.h"
#include "saver/SaverFiles.h"

namespace {

constexpr char Usage[] =
    "Usage: velmora-bench-scenes waves FOLDER\n"
    "       velmora-bench-scenes scene FOLDER [--saver] [--weather snow|rain] [--column-waves]\n"
    "       velmora-bench-scenes savers FOLDER\n"
    "Writes the full-screen scenes of the measurements into FOLDER.\n";

int BadUsage(const std::string& problem) {
  std::fprintf(stderr, "velmora-bench-scenes: %s\n%s", problem.c_str(), Usage);
  return 2;
}

void WriteWaveScenes(const std::string& folder) {
  for (const scenewriter::TNamedChoice& choice : scenewriter::BenchWaveChoices()) {
    scenewriter::TSceneSpec spec{.Width = 1920, .Height = 1080, .Objects = 0, .ColumnWaves = choice.ColumnWaves};
    spec.Waves = choice.Waves;
    spec.ReusePictures = true;  // one background for all of them
    const std::string path =
        scenewriter::WriteSceneProject(folder, spec, std::string("waves-") + choice.Name + ".zqp");
    std::printf("wrote %s\n", path.c_str());
  }
}

// The scene writer's saver with the player's own bytes in front of its container.
void WithPlayer(const std::string& standIn, const std::string& path) {
  const std::vector<uint8_t> scene = testsupport::ReadBytes(standIn);
  const std::string prefix = "MZ stand-in executable\n";
  std::vector<uint8_t> bytes = testsupport::ReadBytes(VELMORA_PLAYER);
  bytes.insert(bytes.end(), scene.begin() + long(prefix.size()), scene.end());
  testsupport::WriteBytes(path, bytes);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
}

void WriteSavers(const std::string& folder) {
  saverfiles::TSaverSpec still;
  still.Title = "Still 1920x1080";
  still.Background = saverfiles::Picture(folder, 1920, 1080);
  saverfiles::WriteSaver(folder + "/still.scr", still);

  scenewriter::TSceneSpec waves{.Width = 1920, .Height = 1080, .Objects = 0};
  WithPlayer(scenewriter::WriteSceneSaver(folder, waves), folder + "/waves.scr");

  scenewriter::TSceneSpec busy = waves;
  busy.Objects = 20;
  busy.WeatherKind = 1;
  busy.WeatherCount = 300;
  WithPlayer(scenewriter::WriteSceneSaver(folder, busy), folder + "/objects-snow.scr");
  std::printf("still.scr, waves.scr and objects-snow.scr written to %s\n", folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (args.size() < 2 || (args[0] != "waves" && args[0] != "scene" && args[0] != "savers"))
    return BadUsage("expected waves, scene or savers, and a FOLDER");
  const std::string& folder = args[1];
  scenewriter::TSceneSpec spec{.Width = 1920, .Height = 1080, .Objects = 20};
  bool saver = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[0] != "scene") return BadUsage(args[0] + " takes no option: " + args[i]);
    if (args[i] == "--saver") {
      saver = true;
    } else if (args[i] == "--column-waves") {
      spec.ColumnWaves = true;
    } else if (args[i] == "--weather") {
      if (i + 1 == args.size() || (args[i + 1] != "snow" && args[i + 1] != "rain"))
        return BadUsage("--weather takes snow or rain");
      spec.WeatherKind = args[++i] == "snow" ? 1 : 2;
    } else {
      return BadUsage("unknown option: " + args[i]);
    }
  }
  try {
    std::filesystem::create_directories(folder);
    if (args[0] == "waves") {
      WriteWaveScenes(folder);
    } else if (args[0] == "savers") {
      WriteSavers(folder);
    } else {
      const std::string path =
          saver ? scenewriter::WriteSceneSaver(folder, spec) : scenewriter::WriteSceneProject(folder, spec);
      std::printf("wrote %s\n", path.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-bench-scenes: %s: %s\n", folder.c_str(), e.what());
    return 1;
  }
  return 0;
}
