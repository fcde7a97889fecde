#pragma once
// A RIFF WAVE file of PCM samples as a sound buffer takes it: 8- or 16-bit,
// mono or stereo, any rate a buffer plays. Chunks other than the format and
// the samples are skipped; a file cut short keeps its whole sample frames.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class TWaveFile {
public:
  // The rates a sound buffer plays, samples per second.
  static constexpr uint32_t MinRate = 100;
  static constexpr uint32_t MaxRate = 200000;
  // The most sample bytes one buffer holds.
  static constexpr uint32_t MaxBytes = 0x0FFFFFFF;

  // Reads FileName; throws std::runtime_error "<file>: <what is wrong>" when
  // it is missing, unreadable, or not such a file.
  static TWaveFile Load(const std::string& FileName);

  uint16_t Channels() const { return FChannels; }
  uint32_t Rate() const { return FRate; }
  uint16_t BitsPerSample() const { return FBitsPerSample; }
  uint16_t BlockAlign() const { return uint16_t(FChannels * FBitsPerSample / 8); }
  // The sample frames, as stored (8-bit unsigned or 16-bit signed, interleaved).
  const std::vector<uint8_t>& Samples() const { return FSamples; }

private:
  uint16_t FChannels = 0;
  uint32_t FRate = 0;
  uint16_t FBitsPerSample = 0;
  std::vector<uint8_t> FSamples;
};

}  // namespace velmora
