/*
 * Reads a project file front to back into memory and hands out its pieces afterwards. Load resets
 * the members, then takes the fields in file order from one forward stream, so the sequence of
 * reads is itself the file format and cannot be rearranged. An error in the head fails the load,
 * while one in the tail just ends the reading. Pictures and mask are kept in stored form and
 * decoded when their getters are called, so a bad picture shows up there and not in Load.
 */
#include "project/TFileLoader.h"

#include <stdexcept>
#include <utility>

#include "platform/ByteOrder.h"
#include "platform/JpegDecoder.h"
#include "project/TMyStream.h"

namespace velmora {

namespace {

// Runs one step of the reader and names the field in the message of any error.
template <class F>
void ReadField(const char* field, F&& step) {
  // The step's own message comes first and the field follows in brackets: a title cut short
  // reports "Read beyond end of file (title)".
  try {
    step();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) + " (" + field + ")");
  }
}

TBitmap32 DecodePicture(const std::vector<uint8_t>& jpeg, const char* what) {
  if (jpeg.empty()) return TBitmap32();
  try {
    return DecodeJpeg(jpeg.data(), jpeg.size());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(what) + ": " + e.what());
  }
}

}  // namespace

TFileLoader::TFileLoader() { Reset(); }

void TFileLoader::Reset() {
  // Waves start from the reader defaults rather than zeros, so records 4 to 7 of a file without a
  // tail have amplitude 6 and wave switched on.
  FWaves.fill(TWaveParam::ReaderDefaults());
  FWeather = TWeatherParam();
  FSounds.fill(SoundSlot());
  FThumbnailJpeg.clear();
  FBackgroundJpeg.clear();
  MaskCode.clear();
  Title.clear();
  Description.clear();
  LegacySound.clear();
  ObjectsText.clear();
  BuildText.clear();
}

// Reads as far as byte 29, so b must point to a whole 32-byte record. Bytes 19, 28, 30 and 31 are
// passed over, and any nonzero flag byte counts as true.
TWaveParam TFileLoader::DecodeWaveRecord(const uint8_t* b) {
  TWaveParam p;
  p.Amplitude = ReadLeInt32(b + 0);
  p.Frequency = ReadLeInt32(b + 4);
  p.WaveSpeed = ReadLeInt32(b + 8);
  p.Direction = ReadLeInt32(b + 12);
  p.HorzShift = b[16] != 0;
  p.WaveOn = b[17] != 0;
  p.Perspective = b[18] != 0;
  p.WaveLength = ReadLeInt32(b + 20);
  p.Jitter = ReadLeInt32(b + 24);
  p.Reflection = b[29] != 0;
  return p;
}

// Six integers fill the 24 bytes exactly. No range is checked here; SpeedEntry, for one, clamps
// its index itself.
TWeatherParam TFileLoader::DecodeWeatherRecord(const uint8_t* b) {
  TWeatherParam w;
  w.Kind = ReadLeInt32(b + 0);
  w.Count = ReadLeInt32(b + 4);
  w.SpeedIndex = ReadLeInt32(b + 8);
  w.SizeOrAngle = ReadLeInt32(b + 12);
  w.DropLength = ReadLeInt32(b + 16);
  w.Opacity = ReadLeInt32(b + 20);
  return w;
}

// One length byte, a 255-byte name area and three integers make 268 bytes. The integers start at
// 256 however short the name is, and name bytes beyond the length are ignored.
SoundSlot TFileLoader::DecodeSoundSlot(const uint8_t* b) {
  SoundSlot s;
  s.SoundFile.assign(reinterpret_cast<const char*>(b + 1), b[0]);  // L <= 255 always fits
  s.PlayMode = ReadLeInt32(b + 256);
  s.Interval1 = ReadLeInt32(b + 260);
  s.Interval2 = ReadLeInt32(b + 264);
  return s;
}

// An exception from the head leaves the fields read so far in place, so the members form a
// complete project only after Load returns.
void TFileLoader::Load(const std::string& FileName) {
  Reset();
  TMyStream stream(FileName);

  std::string magic;
  ReadField("magic", [&] { magic = stream.ReadMagic(); });
  if (magic != ProjectMagic) throw std::runtime_error("Incorrect Project File!");

  ReadField("title", [&] { Title = stream.ReadString(); });
  ReadField("description", [&] { Description = stream.ReadString(); });
  // The inner ReadInt is evaluated before the outer call starts, so the length is consumed ahead
  // of the bytes it counts.
  ReadField("thumbnail", [&] { stream.ReadToStream(FThumbnailJpeg, stream.ReadInt()); });
  // The count is read only to move past it: four records are taken from the head whatever it says.
  ReadField("wave count", [&] { stream.ReadInt(); });
  ReadField("wave records", [&] {
    uint8_t record[WaveRecordSize];
    for (int i = 0; i < 4; ++i) {
      stream.ReadBlock(record, WaveRecordSize);
      FWaves[static_cast<size_t>(i)] = DecodeWaveRecord(record);
    }
  });
  ReadField("area mask", [&] {
    const int32_t n = stream.ReadInt();
    if (n < 0)
      throw std::runtime_error("the project is damaged: its area mask has a negative length " + std::to_string(n));
    // The product is formed in 64 bits, since 4 x N leaves int32 once N exceeds 536870911.
    if (int64_t(n) * 4 > stream.Size() - stream.Position())
      throw std::runtime_error("the project is damaged: its area mask of " + std::to_string(n) +
                               " numbers runs past the end of the file");
    // One block read of 4 x N bytes, checked against the file before allocating.
    std::vector<uint8_t> bytes;
    stream.ReadToStream(bytes, int64_t(n) * 4);
    MaskCode.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < MaskCode.size(); ++i) MaskCode[i] = ReadLeInt32(bytes.data() + 4 * i);
  });
  ReadField("background", [&] { stream.ReadToStream(FBackgroundJpeg, stream.ReadInt()); });
  ReadField("legacy sound", [&] { LegacySound = stream.ReadString(); });
  ReadField("weather record", [&] {
    uint8_t record[WeatherRecordSize];
    stream.ReadBlock(record, WeatherRecordSize);
    FWeather = DecodeWeatherRecord(record);
  });

  // The optional tail: older files end before it, and whatever it cannot read
  // keeps its start value. Any error simply ends it.
  try {
    // In a file that ends here the slots are skipped and the ReadString below throws into the
    // catch, which is how a load without a tail finishes normally.
    if (!stream.AtEnd()) {
      uint8_t slot[SoundSlotSize];
      for (auto& s : FSounds) {
        stream.ReadBlock(slot, SoundSlotSize);
        // A slot is assigned only after all its bytes arrived, so a file cut inside one leaves
        // that slot empty and the earlier ones filled.
        s = DecodeSoundSlot(slot);
      }
    }
    ObjectsText = stream.ReadString();
    BuildText = stream.ReadString();
    const int32_t k = stream.ReadInt();
    uint8_t record[WaveRecordSize];
    // There is room for four further records; a larger count reads those four.
    for (int32_t i = 0; i < k && i < MaxTailWaveCount; ++i) {
      stream.ReadBlock(record, WaveRecordSize);
      // Tail record 0 lands at index 4, the record of mask layer 5.
      FWaves[static_cast<size_t>(4 + i)] = DecodeWaveRecord(record);
    }
  } catch (const std::exception&) {
  }
}

void TFileLoader::GetThumbnail(TBitmap32& Bitmap) const { Bitmap = DecodePicture(FThumbnailJpeg, "Thumbnail"); }

void TFileLoader::GetBackground(TBitmap32& Bitmap) const {
  Bitmap = DecodePicture(FBackgroundJpeg, "Background");
}

void TFileLoader::GetMask(TBitmap32& Bitmap) const { DecodeAreaMask(MaskCode, Bitmap); }

}  // namespace velmora
