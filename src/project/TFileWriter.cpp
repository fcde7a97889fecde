/*
 * Builds a complete project file in memory and then saves it in one go. Small helpers append
 * little-endian integers, flags and length-prefixed data to one growing byte vector, and Bytes
 * calls them in the order in which TFileLoader::Load reads. There are no field tags, so a change
 * to the order or to a record's size has to be made in both classes together.
 */
#include "project/TFileWriter.h"

#include <limits>
#include <stdexcept>

#include "os/TAtomicFile.h"

namespace velmora {

namespace {

constexpr int32_t HeadWaveCount = 4;  // written as 4, always followed by four records

// Shifting the unsigned form keeps negative values well defined: 258 is written as 02 01 00 00 and
// -1 as four FF bytes.
void AppendInt(std::vector<uint8_t>& out, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// A size above 2147483647 would be read back as a negative length, so it is refused before the
// cast.
int32_t CountOf(size_t size, const char* what) {
  if (size > size_t(std::numeric_limits<int32_t>::max()))
    throw std::runtime_error(std::string(what) + " is too long for a project file");
  return static_cast<int32_t>(size);
}

void AppendString(std::vector<uint8_t>& out, const std::string& text, const char* what) {
  AppendInt(out, CountOf(text.size(), what));
  out.insert(out.end(), text.begin(), text.end());
}

void AppendBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& block, const char* what) {
  AppendInt(out, CountOf(block.size(), what));
  out.insert(out.end(), block.begin(), block.end());
}

void AppendFlag(std::vector<uint8_t>& out, bool flag) { out.push_back(flag ? 1 : 0); }

}  // namespace

TFileWriter::TFileWriter() { Waves.fill(TWaveParam::ReaderDefaults()); }

void TFileWriter::AppendWaveRecord(std::vector<uint8_t>& out, const TWaveParam& w) {
  AppendInt(out, w.Amplitude);
  AppendInt(out, w.Frequency);
  AppendInt(out, w.WaveSpeed);
  AppendInt(out, w.Direction);
  AppendFlag(out, w.HorzShift);
  AppendFlag(out, w.WaveOn);
  AppendFlag(out, w.Perspective);
  // This filler puts WaveLength at offset 20, and the one after Jitter puts Reflection at 29,
  // where DecodeWaveRecord looks for them; the last two complete the 32 bytes.
  out.push_back(0);  // reserved
  AppendInt(out, w.WaveLength);
  AppendInt(out, w.Jitter);
  out.push_back(0);  // reserved
  AppendFlag(out, w.Reflection);
  out.push_back(0);  // reserved
  out.push_back(0);
}

// The order of this list is the record layout that DecodeWeatherRecord expects.
void TFileWriter::AppendWeatherRecord(std::vector<uint8_t>& out, const TWeatherParam& w) {
  for (int32_t v : {w.Kind, w.Count, w.SpeedIndex, w.SizeOrAngle, w.DropLength, w.Opacity}) AppendInt(out, v);
}

void TFileWriter::AppendSoundSlot(std::vector<uint8_t>& out, const SoundSlot& slot) {
  // Checked before anything is appended, so a refused name leaves out unchanged. The limit is what
  // the single length byte can hold.
  if (slot.SoundFile.size() > size_t(MaxSoundFileLength))
    throw std::runtime_error("the sound file name \"" + slot.SoundFile + "\" is longer than 255 bytes");
  out.push_back(static_cast<uint8_t>(slot.SoundFile.size()));
  out.insert(out.end(), slot.SoundFile.begin(), slot.SoundFile.end());
  // A 5-byte name is followed by 250 zeros, so PlayMode always starts at offset 256 of the slot.
  out.insert(out.end(), size_t(MaxSoundFileLength) - slot.SoundFile.size(), uint8_t(0));
  AppendInt(out, slot.PlayMode);
  AppendInt(out, slot.Interval1);
  AppendInt(out, slot.Interval2);
}

std::vector<uint8_t> TFileWriter::Bytes() const {
  // Only the eight characters are copied; the array's terminating NUL stays out of the file.
  std::vector<uint8_t> out(ProjectMagic, ProjectMagic + 8);
  // The reserve is an estimate that saves reallocations; the vector still grows if the other
  // fields need more.
  out.reserve(BackgroundJpeg.size() + ThumbnailJpeg.size() + MaskCode.size() * 4 + ObjectsText.size() + 4096);
  AppendString(out, Title, "the title");
  AppendString(out, Description, "the description");
  AppendBlock(out, ThumbnailJpeg, "the thumbnail");
  AppendInt(out, HeadWaveCount);
  for (int i = 0; i < HeadWaveCount; ++i) AppendWaveRecord(out, Waves[size_t(i)]);
  // This count is in integers, not bytes: the default mask {0, 0} is written as 2, 0, 0.
  AppendInt(out, CountOf(MaskCode.size(), "the area mask"));
  for (int32_t v : MaskCode) AppendInt(out, v);
  AppendBlock(out, BackgroundJpeg, "the background");
  AppendString(out, LegacySound, "the legacy sound");
  AppendWeatherRecord(out, Weather);
  // The tail.
  for (const SoundSlot& slot : Sounds) AppendSoundSlot(out, slot);
  AppendString(out, ObjectsText, "the objects text");
  AppendString(out, BuildText, "the build text");
  // 8 - 4 = 4 further records, as many as the loader has room for in its tail.
  AppendInt(out, WaveCount - HeadWaveCount);
  for (int i = HeadWaveCount; i < WaveCount; ++i) AppendWaveRecord(out, Waves[size_t(i)]);
  return out;
}

void TFileWriter::Save(const std::string& FileName) const {
  // The bytes are built before the target is opened, so a name or block that is too long throws
  // before any file work begins.
  const std::vector<uint8_t> bytes = Bytes();
  TAtomicFile file(FileName);
  file.Write(bytes);
  file.Commit();
}

}  // namespace velmora
