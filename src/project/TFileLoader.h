#pragma once
// Reads a whole project file into its members. Create, Load, take the pieces
// with the getters, destroy. The strings are the 8-bit Windows-1252 text as
// stored; the pictures stay JPEG data until a getter decodes them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TBitmap32.h"
#include "project/AreaMask.h"
#include "project/CommonConst.h"
#include "project/SoundSlot.h"

namespace velmora {

class TFileLoader {
public:
  static constexpr int WaveCount = 8;
  static constexpr int SoundSlotCount = 8;
  static constexpr int WaveRecordSize = 32;
  static constexpr int WeatherRecordSize = 24;
  static constexpr int SoundSlotSize = 268;
  static constexpr int MaxTailWaveCount = 4;

  TFileLoader();

  // Reads the file. Throws std::runtime_error: "Incorrect Project File!" for a
  // wrong magic, otherwise a message naming the problem and the field. An error
  // inside the optional tail only ends the tail.
  void Load(const std::string& FileName);

  // Decode the pictures at full size; an empty JPEG block gives an empty
  // bitmap. Throw with the decoder's message on a bad picture.
  void GetThumbnail(TBitmap32& Bitmap) const;
  void GetBackground(TBitmap32& Bitmap) const;
  // Decodes MaskCode (see DecodeAreaMask).
  void GetMask(TBitmap32& Bitmap) const;
  void GetWaves(std::array<TWaveParam, WaveCount>& Records) const { Records = FWaves; }
  void GetWeather(TWeatherParam& Record) const { Record = FWeather; }
  // The slots with their names as stored (8-bit text).
  void GetSounds(std::array<SoundSlot, SoundSlotCount>& Slots) const { Slots = FSounds; }
  // The two pictures' JPEG data as stored (empty when the block is empty).
  const std::vector<uint8_t>& ThumbnailJpeg() const { return FThumbnailJpeg; }
  const std::vector<uint8_t>& BackgroundJpeg() const { return FBackgroundJpeg; }

  std::string Title;
  std::string Description;
  std::string LegacySound;
  std::string ObjectsText;
  std::string BuildText;
  TDynIntArray MaskCode;

  // Decoding of the fixed-size records, exposed for tests.
  static TWaveParam DecodeWaveRecord(const uint8_t* bytes);
  static TWeatherParam DecodeWeatherRecord(const uint8_t* bytes);
  static SoundSlot DecodeSoundSlot(const uint8_t* bytes);

private:
  void Reset();

  std::array<TWaveParam, WaveCount> FWaves{};
  TWeatherParam FWeather;
  std::array<SoundSlot, SoundSlotCount> FSounds{};
  std::vector<uint8_t> FThumbnailJpeg;
  std::vector<uint8_t> FBackgroundJpeg;
};

}  // namespace velmora
