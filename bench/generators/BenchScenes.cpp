// Writes the scenes the engine's measurements run on (by the tests' scene
// writer, with pictures made by ImageMagick):
//   velmora-bench-scenes waves FOLDER
//     the full-screen scene without objects once per wave choice, as
//     FOLDER/waves-NAME.zqp (what bench/wave-scenes.sh measures);
//   velmora-bench-scenes scene FOLDER [--saver] [--weather snow|rain] [--column-waves]
//     the full-screen scene with 20 objects, as FOLDER/scene.zqp (or, with
//     --saver, the same as a saver, FOLDER/scene.scr), for
//     `velmora-tool bench FOLDER/scene.zqp`.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SceneWriter.h"

namespace {

constexpr char Usage[] =
    "Usage: velmora-bench-scenes waves FOLDER\n"
    "       velmora-bench-scenes scene FOLDER [--saver] [--weather snow|rain] [--column-waves]\n"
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (args.size() < 2 || (args[0] != "waves" && args[0] != "scene")) return BadUsage("expected waves or scene, and a FOLDER");
  const std::string& folder = args[1];
  scenewriter::TSceneSpec spec{.Width = 1920, .Height = 1080, .Objects = 20};
  bool saver = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[0] != "scene") return BadUsage("waves takes no option: " + args[i]);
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
