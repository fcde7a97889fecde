#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "TestSupport.h"
#include "startup/ResourceContainer.h"

using namespace velmora;
using namespace testsupport;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Filler(size_t n, uint8_t value = 'x') { return Bytes(n, value); }

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

}  // namespace

struct FindCase {
  const char* Name;
  Bytes Prefix;
};

class ContainerSearch : public ::testing::TestWithParam<FindCase> {};

// Wherever the container stands, the search reports the offset just past the
// marker and the stored count.
TEST_P(ContainerSearch, FindsTheContainerAfterThePrefix) {
  TempDir dir;
  const Bytes& prefix = GetParam().Prefix;
  WriteBytes(dir / "saver.scr", Concat(prefix, MakeContainer({Bytes{1, 2, 3}, Bytes{4}})));
  int64_t offset = -1;
  int32_t count = -1;
  ASSERT_TRUE(FindContainer(dir / "saver.scr", offset, count));
  EXPECT_EQ(offset, static_cast<int64_t>(prefix.size()) + 13);
  EXPECT_EQ(count, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, ContainerSearch,
    ::testing::Values(
        FindCase{"AtStart", {}},
        FindCase{"AfterPlainBytes", Filler(5000)},
        // The marker straddles the first two 1001-byte reads.
        FindCase{"StraddlingBlocks", Filler(995)},
        FindCase{"EndingOnBlockEdge", Filler(1001 - 13)},
        // The plain marker text (as the executable stores it) is not the container.
        FindCase{"AfterPlainMarkerText", Concat(Bytes{'{', 'Z', 'Q', 'R', 'E', 'S', 'R', 'O', 'U', 'R', 'C', 'E', '}'},
                                                Filler(10))},
        // A raised first marker byte right before the container: the byte that
        // breaks the partial match is tried again as a start.
        FindCase{"AfterRaisedBrace", Bytes{'|'}},
        FindCase{"AfterPartialMarker", RaisedMarkerPrefix(7)},
        FindCase{"AfterPartialMarkerAcrossBlocks", Concat(Filler(997), RaisedMarkerPrefix(12))},
        // The file is searched in pieces of 1 MiB: a marker across the first
        // two, and a false start ending right at the edge of the first.
        FindCase{"StraddlingPieces", Filler((size_t(1) << 20) - 6)},
        FindCase{"AfterPartialMarkerAtPieceEdge", Concat(Filler((size_t(1) << 20) - 12), RaisedMarkerPrefix(12))},
        FindCase{"AfterRaisedBytesOnly", Filler(3000, '|')}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ContainerSearch, NoContainerLeavesTheOutputsUnset) {
  TempDir dir;
  Bytes almost = Concat(Filler(100), RaisedMarkerPrefix(12));
  WriteBytes(dir / "plain.exe", almost);
  int64_t offset = 77;
  int32_t count = 78;
  EXPECT_FALSE(FindContainer(dir / "plain.exe", offset, count));
  EXPECT_FALSE(FindContainer(dir / "missing.exe", offset, count));
  EXPECT_EQ(offset, 77);
  EXPECT_EQ(count, 78);
  ExtractResources(dir / "plain.exe", {dir / "out1"});
  EXPECT_FALSE(Exists(dir / "out1"));
}

// The worked size of a two-resource container: 136 + 226,910 bytes.
TEST(ContainerExtract, WritesEachResourceToItsName) {
  TempDir dir;
  Bytes header = Filler(136, 'h');
  Bytes project = Filler(226910, 'p');
  Bytes container = MakeContainer({header, project});
  EXPECT_EQ(container.size(), 227071u);
  WriteBytes(dir / "saver.scr", Concat(Filler(3000), container));

  EXPECT_EQ(ReadResourceSizes(dir / "saver.scr"), (std::vector<int64_t>{136, 226910}));
  ExtractResources(dir / "saver.scr", {dir / "a", dir / "b", dir / "c"});
  EXPECT_EQ(ReadBytes(dir / "a"), header);
  EXPECT_EQ(ReadBytes(dir / "b"), project);
  EXPECT_FALSE(Exists(dir / "c"));

  ExtractResources(dir / "saver.scr", {dir / "only"});
  EXPECT_EQ(ReadBytes(dir / "only"), header);
}

TEST(ContainerExtract, ZeroResourcesOrNoNamesWriteNothing) {
  TempDir dir;
  WriteBytes(dir / "empty.scr", MakeContainer({}));
  ExtractResources(dir / "empty.scr", {dir / "a"});
  EXPECT_FALSE(Exists(dir / "a"));
  WriteBytes(dir / "two.scr", MakeContainer({Bytes{1}, Bytes{2}}));
  ExtractResources(dir / "two.scr", {});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // the two inputs
}

// A size larger than what is left gives a short output and empty later outputs,
// without allocating the claimed size.
TEST(ContainerExtract, SizesBeyondTheFileGiveShortOutputs) {
  TempDir dir;
  Bytes container = MakeContainer({Bytes{1, 2, 3}});
  // Claim 2 GB for resource 1 and three resources in all.
  container[13] = 3;
  container[17] = 0xFF, container[18] = 0xFF, container[19] = 0xFF, container[20] = 0x7F;
  WriteBytes(dir / "short.scr", container);
  ExtractResources(dir / "short.scr", {dir / "a", dir / "b", dir / "c"});
  EXPECT_EQ(ReadBytes(dir / "a"), (Bytes{1, 2, 3}));
  EXPECT_TRUE(ReadBytes(dir / "b").empty());
  EXPECT_TRUE(ReadBytes(dir / "c").empty());
  EXPECT_EQ(ReadResourceSizes(dir / "short.scr"), (std::vector<int64_t>{0x7FFFFFFF}));

  // A negative size counts as empty; the next size follows right after it.
  Bytes negative = MakeContainer({Bytes{}, Bytes{9, 8}});
  negative[17] = 0xFF, negative[18] = 0xFF, negative[19] = 0xFF, negative[20] = 0xFF;
  WriteBytes(dir / "negative.scr", negative);
  ExtractResources(dir / "negative.scr", {dir / "n1", dir / "n2"});
  EXPECT_TRUE(ReadBytes(dir / "n1").empty());
  EXPECT_EQ(ReadBytes(dir / "n2"), (Bytes{9, 8}));
}

// An output that cannot be created (or is deliberately skipped with an empty
// name) does not shift the later resources: each still gets its own bytes.
TEST(ContainerExtract, AnUncreatableOutputIsSkippedBySize) {
  TempDir dir;
  Bytes r1 = Filler(2500, 'a'), r2 = Filler(1700, 'b'), r3 = Filler(10, 'c');
  WriteBytes(dir / "saver.scr", MakeContainer({r1, r2, r3}));

  ExtractResources(dir / "saver.scr", {dir / "no-such-folder/h", dir / "p", dir / "m"});
  EXPECT_EQ(ReadBytes(dir / "p"), r2);
  EXPECT_EQ(ReadBytes(dir / "m"), r3);

  ExtractResources(dir / "saver.scr", {"", dir / "project-only"});
  EXPECT_EQ(ReadBytes(dir / "project-only"), r2);
}

TEST(ContainerExtract, CutsExistingOutputsAndNeverWritesThroughALink) {
  TempDir dir;
  WriteBytes(dir / "saver.scr", MakeContainer({Bytes{1}, Bytes{2}}));
  WriteBytes(dir / "a", Filler(100));
  WriteBytes(dir / "victim", Bytes{42});
  std::filesystem::create_symlink(dir / "victim", dir / "b");
  ExtractResources(dir / "saver.scr", {dir / "a", dir / "b"});
  EXPECT_EQ(ReadBytes(dir / "a"), (Bytes{1}));
  EXPECT_EQ(ReadBytes(dir / "victim"), (Bytes{42}));
}

// A device that is always full (writes fail with ENOSPC): a small resource
// fails when the output is closed (its bytes wait in the buffer until then),
// a large one at a write. Either names the output and the reason, the later
// resources are not written, the earlier ones stay, and a device at the
// output's name is never removed.
TEST(ContainerExtract, AFullOutputIsAnErrorNamingTheFile) {
  for (const size_t size : {size_t(10), size_t(50000)}) {
    TempDir dir;
    WriteBytes(dir / "saver.scr", MakeContainer({Filler(300, 'h'), Filler(size, 'p'), Filler(5, 'm')}));
    try {
      ExtractResources(dir / "saver.scr", {dir / "h", "/dev/full", dir / "m"});
      ADD_FAILURE() << "a full output was taken for success (" << size << " bytes)";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write \"/dev/full\": No space left on device") << size;
    }
    EXPECT_TRUE(Exists("/dev/full"));
    EXPECT_EQ(ReadBytes(dir / "h"), Filler(300, 'h'));
    EXPECT_FALSE(Exists(dir / "m")) << size;
  }
}

TEST(ContainerExtract, FindsTheResourceThatIsCutShort) {
  TempDir dir;
  const Bytes whole = MakeContainer({Filler(40, 'h'), Filler(3000, 'p'), Filler(7, 's')});
  struct Case {
    size_t Keep;  // bytes of the container kept
    std::string Cut;
  } cases[] = {
      {whole.size(), ""},
      {whole.size() - 1, "resource 3 holds 6 of its 7 bytes"},
      {13 + 4 + 4 + 40 + 4 + 1000, "resource 2 holds 1000 of its 3000 bytes"},
      {13 + 4 + 4 + 40 + 2, "the size of resource 2 is cut off"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "saver.scr", Concat(Filler(500, 'E'), Bytes(whole.begin(), whole.begin() + long(c.Keep))));
    EXPECT_EQ(FindCutResource(dir / "saver.scr"), c.Cut) << c.Keep;
  }
  WriteBytes(dir / "plain.exe", Filler(500, 'E'));
  EXPECT_EQ(FindCutResource(dir / "plain.exe"), "");
}
