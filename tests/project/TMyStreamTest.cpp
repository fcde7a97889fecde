#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "project/TMyStream.h"

using namespace testsupport;
using velmora::TMyStream;

// Reads exactly what is there; a missing file and a folder are errors that
// say so (Windows refuses to open a folder at all, where Linux opens it).
TEST(TMyStream, ReadsExactlyOrThrows) {
  TempDir dir;
  WriteBytes(dir / "f", {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 'a'});
  TMyStream s(dir / "f");
  EXPECT_EQ(s.Size(), 9);
  EXPECT_EQ(s.ReadInt(), 1);
  EXPECT_EQ(s.ReadInt(), -2);
  EXPECT_THROW(s.ReadInt(), std::runtime_error);
  EXPECT_THROW(TMyStream(dir / "missing"), std::runtime_error);
  try {
    TMyStream folder(Utf8Of(dir.Path()));
    ADD_FAILURE() << "a folder opened as a file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("it is a folder, not a file"), std::string::npos) << e.what();
  }
}
