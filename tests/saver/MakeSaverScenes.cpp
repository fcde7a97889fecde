// Writes the savers that scripts/measure-saver.sh plays: real copies of the
// player with a container appended, at 1920 x 1080.
//   still.scr        a still picture: no water, no objects, no weather
//   waves.scr        six wave layers, no objects, no weather
//   objects-snow.scr six wave layers, 20 moving objects and snow
#include <cstdio>
#include <string>

#include "SaverFiles.h"
#include "SceneWriter.h"

namespace {

// The scene writer's saver with the player's own bytes in front of its container.
void WithPlayer(const std::string& standIn, const std::string& path) {
  std::vector<uint8_t> scene = testsupport::ReadBytes(standIn);
  const std::string prefix = "MZ stand-in executable\n";
  std::vector<uint8_t> bytes = testsupport::ReadBytes(VELMORA_PLAYER);
  bytes.insert(bytes.end(), scene.begin() + long(prefix.size()), scene.end());
  testsupport::WriteBytes(path, bytes);
  saverfiles::Shell("chmod 755 " + saverfiles::Quote(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_saver_scenes FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    saverfiles::TSaverSpec still;
    still.Title = "Still 1920x1080";
    still.Background = saverfiles::Picture(folder, 1920, 1080);
    saverfiles::WriteSaver(folder + "/still.scr", still);

    scenewriter::TSceneSpec waves;
    waves.Width = 1920;
    waves.Height = 1080;
    waves.Objects = 0;
    WithPlayer(scenewriter::WriteSceneSaver(folder, waves), folder + "/waves.scr");

    scenewriter::TSceneSpec busy = waves;
    busy.Objects = 20;
    busy.WeatherKind = 1;
    busy.WeatherCount = 300;
    WithPlayer(scenewriter::WriteSceneSaver(folder, busy), folder + "/objects-snow.scr");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_saver_scenes: %s\n", e.what());
    return 1;
  }
  std::printf("still.scr, waves.scr and objects-snow.scr written to %s\n", folder.c_str());
  return 0;
}
