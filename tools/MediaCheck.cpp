#include "MediaCheck.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/PictureLoader.h"
#include "platform/PngReader.h"
#include "platform/PngWriter.h"
#include "platform/TGifImage.h"

namespace fs = std::filesystem;

namespace velmora::tools {

namespace {

std::string Quoted(const fs::path& file) { return "\"" + file.string() + "\""; }

// The first bytes of a file (fewer when it is shorter).
std::vector<uint8_t> Head(const fs::path& file, size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

bool HasAt(const std::vector<uint8_t>& bytes, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  return bytes.size() >= at + n && std::memcmp(bytes.data() + at, text, n) == 0;
}

// Whether the file is a standard MIDI file (it starts with "MThd"); for one,
// problem tells what is wrong unless the header chunk holds at least 6 bytes
// and names at least one track, and as many "MTrk" chunks fit in the file.
bool IsMidiFile(const fs::path& file, std::string& problem) {
  if (!HasAt(Head(file, 4), 0, "MThd")) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  if (bytes.size() < 14 || be32(4) < 6) {
    problem = "a MIDI file whose header is cut short";
    return true;
  }
  const unsigned tracks = unsigned(bytes[10]) << 8 | bytes[11];
  size_t at = 8 + size_t(be32(4));
  unsigned found = 0;
  while (at + 8 <= bytes.size()) {
    const size_t length = be32(at + 4);
    if (length > bytes.size() - at - 8) {
      problem = "a MIDI file cut short in a chunk";
      return true;
    }
    if (HasAt(bytes, at, "MTrk")) ++found;
    at += 8 + length;
  }
  if (tracks == 0 || found < tracks) problem = "a MIDI file with " + std::to_string(found) + " of its " +
                                               std::to_string(tracks) + " track(s)";
  return true;
}

// Tracker modules by their signatures: XM, S3M, IT, and the four-letter tags
// of MOD files at byte 1080.
bool IsTrackerModule(const fs::path& file) {
  const std::vector<uint8_t> bytes = Head(file, 1084);
  if (HasAt(bytes, 0, "Extended Module: ") || HasAt(bytes, 44, "SCRM") || HasAt(bytes, 0, "IMPM")) return true;
  for (const char* tag : {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN", "CD81", "OKTA", "16CN", "32CN"})
    if (HasAt(bytes, 1080, tag)) return true;
  return false;
}

struct TSoundFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// Stderr goes nowhere while it lives: the MP3 decoder under libsndfile prints
// its own warnings ("Xing stream size off..."), which say nothing to a user.
class TQuietStderr {
public:
  TQuietStderr() {
    std::fflush(stderr);
    FSaved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (FSaved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~TQuietStderr() {
    std::fflush(stderr);
    if (FSaved < 0) return;
    ::dup2(FSaved, STDERR_FILENO);
    ::close(FSaved);
  }
  TQuietStderr(const TQuietStderr&) = delete;
  TQuietStderr& operator=(const TQuietStderr&) = delete;

private:
  int FSaved = -1;
};

}  // namespace

void CheckObjectPicture(const fs::path& file, TObjectPicture kind) {
  if (kind == TObjectPicture::Animation) {
    // The reader's message names the file.
    const TGifImage image = TGifImage::ReadFromFile(file.string());
    if (image.Frames.empty()) throw std::runtime_error("the animation " + Quoted(file) + " holds no frame");
    return;
  }
  const TBitmap32 picture = LoadPictureFile(file.string());  // its message names the file
  if (PictureFormatOf(file.string()) == TPictureFormat::Png) ReadPngFile(file.string());
}

void CheckSoundFile(const fs::path& file) {
  std::string problem;
  if (IsMidiFile(file, problem)) {
    if (!problem.empty()) throw std::runtime_error("the sound " + Quoted(file) + ": it does not decode: " + problem);
    return;
  }
  if (IsTrackerModule(file)) return;
  std::string reason;
  {
    const TQuietStderr quiet;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, TSoundFileCloser> sound(sf_open(file.string().c_str(), SFM_READ, &info));
    if (!sound) {
      if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
        reason = "it is not a sound file that can be played (WAV, AIFF, OGG, Opus, MP3, FLAC, MIDI or MOD)";
      else
        reason = std::string("it does not decode: ") + sf_strerror(nullptr);
    } else {
      // Every frame is decoded: a file damaged inside fails here.
      std::array<float, 4096> buffer;
      const sf_count_t frames = sf_count_t(buffer.size()) / std::max(1, info.channels);
      sf_count_t total = 0;
      for (sf_count_t got; (got = sf_readf_float(sound.get(), buffer.data(), frames)) > 0;) total += got;
      if (sf_error(sound.get()) != SF_ERR_NO_ERROR)
        reason = std::string("it does not decode: ") + sf_strerror(sound.get());
      else if (total == 0)
        reason = "it holds no sound";
    }
  }
  if (!reason.empty()) throw std::runtime_error("the sound " + Quoted(file) + ": " + reason);
}

std::optional<std::vector<uint8_t>> TransparencyAsAlpha(const fs::path& file) {
  if (PictureFormatOf(file.string()) != TPictureFormat::Png) return std::nullopt;
  const TPngPicture png = ReadPngFile(file.string());
  if (!png.HasAlpha || png.HasAlphaChannel) return std::nullopt;
  TBitmap32 picture;
  picture.Assign(png.Picture);
  TColor32* pixels = picture.Bits();
  const size_t count = size_t(picture.Width()) * size_t(picture.Height());
  for (size_t i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | TColor32(png.AlphaData[i]) << 24;
  return PngBytes(picture, TPngAlpha::Keep);
}

}  // namespace velmora::tools
