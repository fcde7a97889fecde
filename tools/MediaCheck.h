#pragma once
// What make-project and pack check before a file goes into a project or a
// saver: that a picture or a sound decodes, so that a saver never shows an
// empty object or stays silent for a file it could not read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::tools {

// The picture kinds an object shows: an animation (a GIF read frame by frame)
// or a still picture (PNG, JPEG, BMP or GIF by its extension).
enum class TObjectPicture { Animation, Still };

// Decodes the picture as the object of that kind reads it. Throws
// std::runtime_error naming the file and the reason.
void CheckObjectPicture(const std::filesystem::path& file, TObjectPicture kind);

// Decodes the sound to its end: WAV, AIFF, FLAC, Ogg Vorbis, Opus and MP3
// through libsndfile; MIDI files and tracker modules (MOD, XM, S3M, IT), which
// it does not read, by their headers. Throws std::runtime_error naming the
// file and the reason.
void CheckSoundFile(const std::filesystem::path& file);

// A still PNG whose transparency comes from a tRNS chunk (a palette with
// alpha entries or one transparent grey or RGB value) has no alpha channel,
// and objects take only an alpha channel as see-through. For such a file, the
// same picture as an 8-bit RGBA PNG with that transparency as its alpha;
// nothing for any other file.
std::optional<std::vector<uint8_t>> TransparencyAsAlpha(const std::filesystem::path& file);

}  // namespace velmora::tools
