/*
 * Reads a RIFF WAVE file into memory, accepting only PCM that a sound buffer can play. Load checks
 * the 12-byte header, then walks the chunks in file order: the format chunk fills in the fields,
 * unknown chunks are skipped, and the first data chunk ends the walk. The format must come before
 * the data, since the frame size is needed to cut the samples to whole frames. A running count of
 * the bytes left in the file bounds each chunk.
 */
#include "winaudio/TWaveFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "os/FileAccess.h"

namespace velmora {

namespace {

enum class TFormatTag : uint16_t {
  ftPcm = 0x0001,
  ftExtensible = 0xFFFE,  // the real format is the GUID that follows
};

// The tail that every format GUID of the WAVE_FORMAT_* family shares after
// its first two bytes (the tag): 0000-0010-8000-00aa00389b71.
constexpr std::array<uint8_t, 14> FormatGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, so a high top byte cannot overflow a signed int. The
// bytes 44 AC 00 00 give 44100.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Lets unique_ptr close the file on every way out of Load, including the throws.
struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

TWaveFile TWaveFile::Load(const std::string& FileName) {
  const auto fail = [&FileName](const std::string& what) { return std::runtime_error(FileName + ": " + what); };
  std::string error;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(FileName, &error));
  if (!file) throw fail("cannot be opened (" + error + ")");
  const TFileInfo info = OpenFileInfo(file.get());
  if (info.Kind != TFileKind::fkRegular) throw fail("not a regular file");
  int64_t left = info.Size;
  // Every read goes through here so that the count of bytes left stays in step with the file
  // position; a short read throws.
  const auto read = [&](void* to, size_t count) {
    if (std::fread(to, 1, count, file.get()) != count) throw fail("cannot be read");
    left -= int64_t(count);
  };

  uint8_t riff[12];
  if (left < 12) throw fail("not a RIFF WAVE file");
  read(riff, sizeof riff);
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    throw fail("not a RIFF WAVE file");

  TWaveFile wave;
  bool haveFormat = false;
  while (left >= 8) {
    uint8_t head[8];
    read(head, sizeof head);
    const uint32_t size = Le32(head + 4);
    // Chunks are padded to an even length, so a size of 5 takes 6 bytes. The 64-bit sum keeps the
    // largest odd size from wrapping to 0.
    const int64_t padded = int64_t(size) + (size & 1);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      // Sixteen bytes are the least that the fields below read, and the upper bound keeps a
      // damaged size from causing a huge allocation.
      if (size < 16 || size > 1024 || int64_t(size) > left) throw fail("damaged format chunk");
      std::vector<uint8_t> body(size);
      read(body.data(), size);
      uint16_t tag = Le16(&body[0]);
      if (tag == uint16_t(TFormatTag::ftExtensible)) {
        // The extensible form puts its GUID at bytes 24 to 39: two bytes of tag, then the
        // fourteen-byte tail compared here.
        if (size < 40 || !std::equal(FormatGuidTail.begin(), FormatGuidTail.end(), body.begin() + 26))
          throw fail("damaged format chunk");
        tag = Le16(&body[24]);
      }
      if (tag != uint16_t(TFormatTag::ftPcm)) throw fail("format " + std::to_string(tag) + " is not PCM");
      wave.FChannels = Le16(&body[2]);
      wave.FRate = Le32(&body[4]);
      wave.FBitsPerSample = Le16(&body[14]);
      if (wave.FChannels != 1 && wave.FChannels != 2)
        throw fail(std::to_string(wave.FChannels) + " channels: only mono or stereo");
      if (wave.FBitsPerSample != 8 && wave.FBitsPerSample != 16)
        throw fail(std::to_string(wave.FBitsPerSample) + "-bit samples: only 8 or 16");
      if (wave.FRate < MinRate || wave.FRate > MaxRate)
        throw fail(std::to_string(wave.FRate) + " samples per second: out of range");
      // The stored frame size must match the computed one, for example 2 channels * 16 bits / 8 =
      // 4.
      if (Le16(&body[12]) != wave.BlockAlign()) throw fail("damaged format chunk");
      haveFormat = true;
      // An odd-sized format chunk at the very end of the file may lack its pad byte.
      if (padded > size && left > 0) {
        if (!SeekFile(file.get(), 1, false)) throw fail("cannot be read");
        --left;
      }
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) throw fail("samples before the format chunk");
      // A file cut short keeps the whole frames it still holds.
      int64_t bytes = std::min<int64_t>(size, left);
      // With 10 bytes left of 16-bit stereo, 8 are kept, which is two frames.
      bytes -= bytes % wave.BlockAlign();
      if (bytes == 0) throw fail("no samples");
      if (bytes > MaxBytes) throw fail("too long for a sound buffer");
      wave.FSamples.resize(size_t(bytes));
      read(wave.FSamples.data(), size_t(bytes));
      return wave;
    } else {
      // A chunk that claims more than the file holds ends the walk, and the throw below reports
      // what was not found.
      if (padded > left) break;
      if (!SeekFile(file.get(), padded, false)) throw fail("cannot be read");
      left -= padded;
    }
  }
  throw fail(haveFormat ? "no samples" : "no format chunk");
}

}  // namespace velmora
