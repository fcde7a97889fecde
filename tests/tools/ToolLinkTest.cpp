#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

// velmora-tool renders, measures and packs scenes without a window or a sound
// device: it loads neither the mixer, nor X11, nor the toolkit itself.
TEST(ToolLinkTest, TheToolNeedsNoWindowAudioOrToolkitLibrary) {
  const testsupport::CommandResult r = testsupport::Run("readelf -d '" + testsupport::ToolPath() + "'");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  ASSERT_NE(r.Output.find("(NEEDED)"), std::string::npos) << r.Output;
  for (const char* library : {"libSDL2_mixer", "libX11", "libgtk", "libgtkmm"})
    EXPECT_EQ(r.Output.find(std::string("[") + library), std::string::npos) << library << " in\n" << r.Output;
}

}  // namespace
