#include "platform/PictureFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "os/FileAccess.h"

namespace velmora {
namespace {
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
}  // namespace

std::vector<uint8_t> ReadPictureFile(const std::string& path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw PictureFileError(path, std::strerror(errno));
  const TFileInfo info = OpenFileInfo(file.get());
  if (info.Kind == TFileKind::fkFailed) throw PictureFileError(path, info.Error);
  if (info.Kind != TFileKind::fkRegular) throw PictureFileError(path, "not a regular file");
  const int64_t size = info.Size;
  if (size > MaxPictureFileBytes) throw PictureFileError(path, "file too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    throw PictureFileError(path, "read error");
  return bytes;
}

}  // namespace velmora
