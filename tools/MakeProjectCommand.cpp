// velmora-tool make-project SCENE.ini --out FILE.zqp: a project file from a
// scene description (see docs/scene-ini.md for its keys).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Commands.h"
#include "TArgCursor.h"
#include "TSceneFile.h"
#include "os/TSignalHold.h"
#include "project/AreaMask.h"

using namespace velmora;
using namespace velmora::tools;

namespace {

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool make-project SCENE.ini --out FILE.zqp\n"
      "\n"
      "Writes a project file from the scene description SCENE.ini (UTF-8): the\n"
      "background picture, the mask painted in the six layer colours, the wave\n"
      "layers, weather, sounds and objects. Paths in SCENE.ini are relative to its\n"
      "folder. An existing FILE.zqp is replaced only when the new one is complete.\n"
      "\n"
      "  --out FILE.zqp   the project file to write\n"
      "  --help           this text\n",
      out);
}

}  // namespace

// The first problem found stops the argument loop and is the one reported; the checks for missing
// names run only when there is none.
int RunMakeProject(const std::vector<std::string>& args) {
  std::string scene, out;
  TArgCursor arg(args);
  std::string problem;
  while (problem.empty() && arg.Next()) {
    if (arg.IsHelp()) {
      Usage(stdout);
      return 0;
    }
    if (arg.Is("--out")) {
      auto v = arg.Value();
      // An empty name is refused here, so an empty out later can only mean that --out was not
      // given. When it is given twice, the last one wins.
      if (!v || v->empty()) problem = "--out needs a file name";
      else out = *v;
    } else {
      problem = arg.TakeFile(scene);
    }
  }
  if (problem.empty() && scene.empty()) problem = "SCENE.ini is missing";
  if (problem.empty() && out.empty()) problem = "--out is missing";
  if (!problem.empty()) return UsageError("make-project", problem, Usage);
  try {
    const TSceneFile sceneFile(scene, out, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    const TFileWriter& project = sceneFile.Project();
    {
      // The inner block ends the hold right after Save, so the counting below runs without it.
      const TSignalHold hold;  // the temporary file goes whatever signal comes
      project.Save(out);
    }
    int layers = 0;
    TBitmap32 mask;
    // The summary is taken from the project just saved, not from the scene description, so it
    // reports what was written.
    DecodeAreaMask(project.MaskCode, mask);
    const auto counts = CountLayerPixels(mask);
    // Index 0 is left out of the water layers. Layers in use are counted, not pixels: counts of
    // 500, 20, 0, 7 give 2.
    for (size_t n = 1; n < counts.size(); ++n) layers += counts[n] > 0 ? 1 : 0;
    int sounds = 0;
    for (const SoundSlot& s : project.Sounds) sounds += s.SoundFile.empty() ? 0 : 1;
    size_t objects = 0;
    // Counts each place where the text "ObjType=" occurs, resuming one character after the last
    // match.
    for (size_t at = project.ObjectsText.find("ObjType="); at != std::string::npos;
         at = project.ObjectsText.find("ObjType=", at + 1))
      ++objects;
    std::printf("wrote %s: %d x %d, %d water layer(s), %zu object(s), %d sound(s)\n", out.c_str(), mask.Width(),
                mask.Height(), layers, objects, sounds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool make-project: %s\n", e.what());
    return 1;
  }
}
