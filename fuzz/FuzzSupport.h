#pragma once
// What the fuzz targets share: inputs that readers want as files, kept in
// memory, and a private scratch folder in memory for what a reader unpacks.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::fuzz {

// An anonymous in-memory file holding one input; Path() opens it like any
// file. Nothing is left behind when the process ends, however it ends.
class TMemoryFile {
public:
  TMemoryFile(const uint8_t* data, size_t size);
  ~TMemoryFile();
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  const std::string& Path() const { return FPath; }

private:
  int FFd = -1;
  std::string FPath;
};

// A folder of this process under /dev/shm (memory), made at the first call and
// removed with everything in it when the process exits normally. Ends in "/".
const std::string& ScratchFolder();

// Writes bytes to a file in the scratch folder; returns its path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// The folder of the test fixtures (pictures the targets may use), ends in "/".
std::string FixtureFolder();

}  // namespace velmora::fuzz
