#pragma once
// A small forward reader over one open file, in units of one byte. Every read
// either delivers all the bytes asked for or throws std::runtime_error; a count
// is checked against what is left in the file before anything is allocated.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class TMyStream {
public:
  // Opens an existing file for reading; throws when it cannot.
  explicit TMyStream(const std::string& FileName);

  // Exactly Count bytes into Buffer.
  void ReadBlock(void* Buffer, int64_t Count);
  // A little-endian signed 32-bit integer.
  int32_t ReadInt();
  // The first 8 bytes as they stand.
  std::string ReadMagic();
  // Replaces Stream by the next Count bytes.
  void ReadToStream(std::vector<uint8_t>& Stream, int64_t Count);
  // An int32 byte count and that many bytes of 8-bit text.
  std::string ReadString();

  int64_t Position() const { return FPosition; }
  int64_t Size() const { return FSize; }
  bool AtEnd() const { return FPosition >= FSize; }

private:
  // Throws unless Count bytes are left.
  void CheckCount(int64_t Count) const;

  struct TCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, TCloser> FFile;
  int64_t FPosition = 0;
  int64_t FSize = 0;
};

}  // namespace velmora
