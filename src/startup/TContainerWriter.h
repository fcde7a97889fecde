#pragma once
// Writes a resource container: the raised marker, the resource count, then
// each resource as a 32-bit little-endian size and its bytes, in the order
// the resources were added (resource 1 is the header, 2 the project).
#include <cstdint>
#include <string>
#include <vector>

#include "os/TAtomicFile.h"

namespace velmora {

class TContainerWriter {
public:
  void AddBytes(std::vector<uint8_t> bytes);
  // A file whose bytes are copied when the container is written.
  void AddFile(std::string path);
  int Count() const { return static_cast<int>(FResources.size()); }

  // Appends the container to the file. Throws std::runtime_error naming a
  // resource file that cannot be read, is 2 GB or larger, or changed its size
  // while it was copied.
  void WriteTo(TAtomicFile& file) const;

  // The marker as it stands in a container: each character of the plain
  // marker text plus one (made at run time, so no program holds it).
  static std::string RaisedMarker();

private:
  struct TResource {
    std::vector<uint8_t> Bytes;
    std::string Path;  // empty: Bytes
  };
  std::vector<TResource> FResources;
};

}  // namespace velmora
