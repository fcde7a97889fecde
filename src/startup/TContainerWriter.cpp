/*
 * Writes a resource container from byte blocks and files, in the order they were added. AddBytes
 * and AddFile only queue entries; WriteTo emits the marker, the count, and then each size followed
 * by its data. Queued files are read only at that point, so they must still exist then.
 */
#include "startup/TContainerWriter.h"

#include "startup/ResourceContainer.h"

#include <limits>
#include <stdexcept>

#include "os/FileAccess.h"

namespace velmora {

namespace {

void WriteInt(TAtomicFile& file, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  // The shifts give little-endian order on any machine: 258 becomes 2, 1, 0, 0.
  const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  file.Write(bytes, 4);
}

int64_t FileSize(const std::string& path) {
  const TFileInfo info = PathInfo(path);
  if (info.Kind == TFileKind::fkMissing || info.Kind == TFileKind::fkFailed)
    throw std::runtime_error("cannot read \"" + path + "\": " + info.Error);
  if (info.Kind != TFileKind::fkRegular) throw std::runtime_error("cannot read \"" + path + "\": not a regular file");
  return info.Size;
}

}  // namespace

std::string TContainerWriter::RaisedMarker() {
  std::string raised;
  for (const char* c = MarkerText; *c; ++c) raised += static_cast<char>(*c + 1);
  return raised;
}

void TContainerWriter::AddBytes(std::vector<uint8_t> bytes) { FResources.push_back({std::move(bytes), {}}); }

void TContainerWriter::AddFile(std::string path) { FResources.push_back({{}, std::move(path)}); }

void TContainerWriter::WriteTo(TAtomicFile& file) const {
  file.Write(RaisedMarker());
  WriteInt(file, static_cast<int32_t>(FResources.size()));
  for (const TResource& r : FResources) {
    // An empty path marks an entry as bytes, so AddFile with an empty path yields a resource of
    // size 0.
    if (r.Path.empty()) {
      WriteInt(file, static_cast<int32_t>(r.Bytes.size()));
      file.Write(r.Bytes);
      continue;
    }
    const int64_t size = FileSize(r.Path);
    if (size > std::numeric_limits<int32_t>::max())
      throw std::runtime_error("\"" + r.Path + "\" is too large for a container (2 GB or more)");
    WriteInt(file, static_cast<int32_t>(size));
    const int64_t before = file.Size();
    file.WriteFile(r.Path);
    // The size field is already written, so a file that grew or shrank meanwhile would put every
    // later resource at the wrong offset.
    if (file.Size() - before != size) throw std::runtime_error("\"" + r.Path + "\" changed while it was copied");
  }
}

}  // namespace velmora
