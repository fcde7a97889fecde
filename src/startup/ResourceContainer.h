#pragma once
// The resource container appended to a saver file: a raised marker, a resource
// count, then each resource as a 32-bit little-endian size and its bytes.
// Resources are numbered from 1; resource 1 is the header, resource 2 the project.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The marker in front of a container; the file stores every byte of it raised by one.
inline constexpr char MarkerText[] = "{ZQRESROURCE}";

// Searches the file from its start, in pieces of up to 1 MiB, for the first
// occurrence of the raised marker. When found, returns true with DataOffset
// (the file offset just past the marker, where the resource count is stored)
// and ResourceCount. When not found, or the file cannot be read, returns false
// and leaves both outputs untouched.
bool FindContainer(const std::string& FileName, int64_t& DataOffset, int32_t& ResourceCount);

// Writes resource k to Names[k - 1], for k up to the smaller of the resource
// count and the number of names. An existing output is cut to zero length.
// An empty name, or an output that cannot be created, skips that resource by
// its size, so the later resources still land in their own files. A container
// shorter than its sizes say gives short (or empty) outputs. Writes nothing
// when the file holds no container. Outputs are created with mode 0600 and are
// never written through a symbolic link.
// Every write is checked, the close included: when an output cannot take all
// of its bytes (a full disk, say), that output is removed and
// std::runtime_error "cannot write "PATH": REASON" is thrown; the outputs
// written before it stay, for the caller to remove. A read error of the file
// throws "cannot read "FILE": REASON".
void ExtractResources(const std::string& FileName, const std::vector<std::string>& Names);

// The first resource the file holds fewer bytes of than its size field says
// (or whose size field is cut off), described as "resource K holds N of its S
// bytes" (or "the size of resource K is cut off"); empty when the container
// is whole or there is none.
std::string FindCutResource(const std::string& FileName);

// The stored size of each resource, in order, as far as the file holds the
// size fields (at most the resource count). Empty when there is no container.
std::vector<int64_t> ReadResourceSizes(const std::string& FileName);

}  // namespace velmora
