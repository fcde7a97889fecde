/*
 * Checks how stored file names split into folder, bare name and extension, whichever separator
 * they use, and that the program's own folder and bare name join back into its full path.
 */
#include <gtest/gtest.h>

#include <string>

#include "os/OwnPath.h"
#include "platform/PathNames.h"

using namespace velmora;

TEST(PathNames, BareNamesFoldersAndExtensionsOfStoredNames) {
  struct Case { const char* name; const char* bare; const char* folder; const char* extension; };
  // A drive colon ends a folder as a slash does, and a dot inside a folder name starts no
  // extension: "a.b\\c" gives "c" with an empty extension.
  for (const Case& c : {Case{"C:\\a\\b.gif", "b.gif", "C:\\a\\", ".gif"}, Case{"C:b.gif", "b.gif", "C:", ".gif"},
                        Case{"/x/y.png", "y.png", "/x/", ".png"}, Case{"plain", "plain", "", ""},
                        Case{"a.b\\c", "c", "a.b\\", ""}, Case{"dir.x/pic.Png", "pic.Png", "dir.x/", ".Png"},
                        Case{"folder\\", "", "folder\\", ""}}) {
    EXPECT_EQ(BareFileName(c.name), c.bare) << c.name;
    EXPECT_EQ(FileFolder(c.name), c.folder) << c.name;
    EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
  }
}

// The program's own folder, ended by the system's separator ("\\" on Windows,
// whose paths have no "/" to find).
TEST(PathNames, ExeFolderIsTheProgramsFolderAndUpperAsciiLeavesOtherBytes) {
  const std::string folder = ExeFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(std::string(PathSeparators()).find(folder.back()), std::string::npos) << folder;
  // This holds only because the folder keeps its closing separator.
  EXPECT_EQ(folder + BareFileName(ExecutablePath()), ExecutablePath());
  EXPECT_EQ(UpperAscii("abz-\xC3\xA9Q"), "ABZ-\xC3\xA9Q");
}
