/*
 * Assembles a complete project file in memory from plain structs whose defaults already form a
 * file with empty texts and pictures. A test changes the fields it cares about and calls Bytes,
 * which appends every part in file order through the AppendTo methods and the length-prefixed
 * helpers. MakeJpeg supplies real picture data for the blocks.
 */
#pragma once
// Writes project files byte by byte for tests, field by field in file order,
// independently of the reader: every field is an explicit value here.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "TestSupport.h"

namespace testsupport {

// One record takes 32 bytes. The constant zeros appended between the fields hold the later ones in
// place: WaveLength starts at offset 20 and Reflection sits at 29.
struct WaveRecordBytes {
  int32_t Amplitude = 6, Frequency = 17, WaveSpeed = 15, Direction = 1;
  uint8_t HorzShift = 0, WaveOn = 1, Perspective = 1;
  int32_t WaveLength = 360, Jitter = 0;
  uint8_t Reflection = 0;

  void AppendTo(std::vector<uint8_t>& out) const {
    AppendInt32(out, Amplitude);
    AppendInt32(out, Frequency);
    AppendInt32(out, WaveSpeed);
    AppendInt32(out, Direction);
    out.push_back(HorzShift);
    out.push_back(WaveOn);
    out.push_back(Perspective);
    out.push_back(0);
    AppendInt32(out, WaveLength);
    AppendInt32(out, Jitter);
    out.push_back(0);
    out.push_back(Reflection);
    out.push_back(0);
    out.push_back(0);
  }
};

// A slot always takes 268 bytes: a length byte, 255 bytes of zero-padded name and three 4-byte
// numbers. The name must fit in 255 bytes, as its length is stored in a single byte.
struct SoundSlotBytes {
  std::string SoundFile;  // 8-bit, at most 255 bytes
  int32_t PlayMode = 0, Interval1 = 0, Interval2 = 0;

  void AppendTo(std::vector<uint8_t>& out) const {
    out.push_back(static_cast<uint8_t>(SoundFile.size()));
    std::string padded = SoundFile;
    padded.resize(255, '\0');
    out.insert(out.end(), padded.begin(), padded.end());
    AppendInt32(out, PlayMode);
    AppendInt32(out, Interval1);
    AppendInt32(out, Interval2);
  }
};

inline void AppendString(std::vector<uint8_t>& out, const std::string& s) {
  AppendInt32(out, static_cast<int32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

inline void AppendBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& b) {
  AppendInt32(out, static_cast<int32_t>(b.size()));
  out.insert(out.end(), b.begin(), b.end());
}

struct ProjectFileBytes {
  std::string Magic = "ZQ060697";
  std::string Title, Description;  // 8-bit text
  std::vector<uint8_t> Thumbnail;
  // Written as given and not derived from Waves, so a test can state a count that differs from the
  // four records that follow. TailWaveCount is likewise independent of TailWaves.
  int32_t WaveCountField = 4;
  std::array<WaveRecordBytes, 4> Waves{};
  std::vector<int32_t> MaskCode = {0, 0};
  std::vector<uint8_t> Background;
  std::string LegacySound;
  std::array<int32_t, 6> Weather = {0, 0, 0, 0, 0, 0};
  // The optional tail.
  bool WithTail = true;
  std::array<SoundSlotBytes, 8> Sounds{};
  std::string ObjectsText, BuildText;
  int32_t TailWaveCount = 4;
  std::vector<WaveRecordBytes> TailWaves = std::vector<WaveRecordBytes>(4);

  // With the defaults the part before the tail is 196 bytes: 8 for Magic, 128 for the waves, 24
  // for Weather, 8 for the mask values and 28 for seven counts and lengths. The tail adds 2284.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(Magic.begin(), Magic.end());
    AppendString(out, Title);
    AppendString(out, Description);
    AppendBlock(out, Thumbnail);
    AppendInt32(out, WaveCountField);
    for (const auto& w : Waves) w.AppendTo(out);
    AppendInt32(out, static_cast<int32_t>(MaskCode.size()));
    for (int32_t v : MaskCode) AppendInt32(out, v);
    AppendBlock(out, Background);
    AppendString(out, LegacySound);
    for (int32_t v : Weather) AppendInt32(out, v);
    // Ends the file right after Weather, giving the short form without a tail.
    if (!WithTail) return out;
    for (const auto& s : Sounds) s.AppendTo(out);
    AppendString(out, ObjectsText);
    AppendString(out, BuildText);
    AppendInt32(out, TailWaveCount);
    for (const auto& w : TailWaves) w.AppendTo(out);
    return out;
  }
};

// A JPEG of one colour made by ImageMagick.
inline std::vector<uint8_t> MakeJpeg(const std::string& folder, int width, int height,
                                     const std::string& color = "#3366CC") {
  // The name carries only the size, so a second picture of the same size in another colour
  // replaces the first file; the bytes already returned are unaffected.
  std::string path = folder + "/pic-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
  CommandResult r = Run("/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " 'xc:" + color + "' -quality 90 '" + path + "' 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error("convert failed: " + r.Output);
  return ReadBytes(path);
}

}  // namespace testsupport
