#pragma once
// Writes a project file: the write side of TFileLoader, field by field in the
// order the loader reads them, always with the full tail (eight sound slots,
// objects text, build text and the four further wave records). Strings are
// 8-bit Windows-1252 text; the pictures are whole JPEG files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "project/AreaMask.h"
#include "project/CommonConst.h"
#include "project/SoundSlot.h"

namespace velmora {

class TFileWriter {
public:
  static constexpr int WaveCount = 8;
  static constexpr int SoundSlotCount = 8;
  static constexpr int MaxSoundFileLength = 255;

  TFileWriter();

  // The whole file. Throws std::runtime_error for a sound file name longer
  // than 255 bytes or a string or block beyond the int32 counts.
  std::vector<uint8_t> Bytes() const;
  // Writes Bytes() to the file through a temporary name and a rename.
  void Save(const std::string& FileName) const;

  std::string Title;
  std::string Description;
  std::vector<uint8_t> ThumbnailJpeg;
  std::vector<uint8_t> BackgroundJpeg;
  std::array<TWaveParam, WaveCount> Waves{};  // the reader defaults at creation
  TDynIntArray MaskCode = {0, 0};
  std::string LegacySound;
  TWeatherParam Weather;
  std::array<SoundSlot, SoundSlotCount> Sounds{};
  std::string ObjectsText;
  std::string BuildText;

  // The fixed-size records, the inverse of the loader's decoders.
  static void AppendWaveRecord(std::vector<uint8_t>& out, const TWaveParam& wave);
  static void AppendWeatherRecord(std::vector<uint8_t>& out, const TWeatherParam& weather);
  static void AppendSoundSlot(std::vector<uint8_t>& out, const SoundSlot& slot);
};

}  // namespace velmora
