/*
 * Drives the settings dialog's logic on real files: a saver and its ini live in one temporary
 * folder, and a second is handed to the logic for its own temporary files, which must be gone
 * after Close(). Each test builds a TConfigLogic and calls Open(), whose empty string means
 * success and whose other results are error texts, before it looks at Controls(). From there the
 * tests follow settings back to disk, run the preview, or open a saver that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "saver/SaverFiles.h"
#include "scene/TConfigLogic.h"

using namespace velmora;

namespace {

// The dialog's logic without any toolkit: what a stored file shows, what OK
// writes back, and the preview's frames.
class ConfigLogicTest : public ::testing::Test {
protected:
  // Each call writes the saver again but only names Harbour.ini, so a test that needs stored
  // settings writes that file itself before Open().
  TConfigLogic::TOptions Options() {
    saverfiles::TSaverSpec spec;
    spec.Title = "Harbour";
    spec.Background = saverfiles::Picture(dir.Path().string(), 64, 48);
    return {saverfiles::WriteSaver(dir / "Harbour.scr", spec), dir / "Harbour.ini", "ConfigLogicTest",
            temp.Path().string()};
  }

  testsupport::TempDir dir;
  testsupport::TempDir temp;
};

TEST_F(ConfigLogicTest, StoredSettingsShowAndGoBackAsTheyWere) {
  struct Case {
    const char* Stored;
    int Position;
    int ClockIndex;
    bool MoveBar;
    const char* SpeedWritten;
  };
  // The stored speed survives unless the bar moves: 33 shows at position 2 yet goes back as 33,
  // while moving the bar from 10 to 14 turns 100 into 180.
  const Case cases[] = {
      {"Speed=33\r\nClockPos=2\r\n", 2, 2, false, "Speed=33"},      // a speed the table lacks stays
      {"Speed=33\r\nClockPos=258\r\n", 2, -1, false, "Speed=33"},   // no corner selected
      {"Speed=100\r\n", 10, 1, true, "Speed=180"},                 // the moved bar's speed
      {"", 10, 1, false, "Speed=100"},                             // defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    const TConfigLogic::TOptions options = Options();
    testsupport::WriteText(options.SettingsFile, std::string("[Config]\r\n") + c.Stored);
    TConfigLogic logic(options);
    ASSERT_EQ(logic.Open(), "");
    EXPECT_EQ(logic.Title(), "Harbour");
    EXPECT_EQ(logic.Controls().SpeedPosition, c.Position);
    EXPECT_EQ(logic.Controls().ClockIndex, c.ClockIndex);
    TConfigLogic::TControls controls = logic.Controls();
    if (c.MoveBar) {
      controls.SpeedPosition = 14;
      logic.SpeedChanged(controls.SpeedPosition);
      EXPECT_EQ(logic.ProjectSpeed(), 180);
    }
    logic.WriteSettings(controls);
    const std::string written = testsupport::ReadText(options.SettingsFile);
    // The line end belongs to the search, so Speed=33 is not found inside a longer number such as
    // Speed=330.
    EXPECT_NE(written.find(std::string(c.SpeedWritten) + "\r\n"), std::string::npos) << written;
    logic.Close();
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
  }
}

TEST_F(ConfigLogicTest, ThePreviewPlaysUntilTheBarMoves) {
  TConfigLogic logic(Options());
  ASSERT_EQ(logic.Open(), "");
  TBitmap32 preview(TConfigLogic::PreviewWidth, TConfigLogic::PreviewHeight);
  logic.DrawStill(preview);
  const TColor32 still = preview.Pixel(120, 90);
  EXPECT_NE(still, 0xFFFFFFFFu) << "the background covers the picture";
  logic.SetPreview(true);
  ASSERT_TRUE(logic.PreviewOn());
  // Wiping the still picture first makes the pixel compared below come from PreviewFrame, not from
  // DrawStill.
  preview.Fill(0);
  const uint32_t next = logic.PreviewFrame(preview);
  EXPECT_GE(next, 1u);
  EXPECT_LE(next, 32u);
  EXPECT_EQ(preview.Pixel(120, 90), still) << "a still scene's frame is its background";
  logic.SpeedChanged(3);
  EXPECT_FALSE(logic.PreviewOn());
}

TEST_F(ConfigLogicTest, AFileThatDoesNotUnpackIsNamedAndTheSettingsStillShow) {
  TConfigLogic::TOptions options = Options();
  options.ContainerFile = dir / "missing.scr";
  testsupport::WriteText(options.SettingsFile, "[Config]\r\nSpeed=50\r\n");
  TConfigLogic logic(options);
  const std::string error = logic.Open();
  EXPECT_NE(error.find(options.ContainerFile), std::string::npos) << error;
  EXPECT_EQ(logic.Controls().SpeedPosition, 4);
  EXPECT_EQ(logic.Title(), "");
}

}  // namespace
