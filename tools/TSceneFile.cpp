/*
 * Turns an ini scene description into the contents of a project, collected in FProject, and throws
 * on the first problem it meets. The constructor does the whole job: it loads the text into
 * FDocument, checks the layout, the section and key names and the number ranges, and then runs one
 * reader for each topic. The readers depend on those checks having passed, but not on each other,
 * since each fills fields of its own. Values are fetched through Text, Integer, Flag and
 * ExistingFile, which report through Fail with the section and key. File names are resolved
 * against the scene's folder and stored relative to the project's.
 */
#include "TSceneFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "MediaCheck.h"
#include "objects/TGifObject.h"
#include "objects/TImgObject.h"
#include "platform/Cp1252.h"
#include "platform/JpegEncoder.h"
#include "platform/PictureLoader.h"
#include "platform/Resize.h"
#include "project/AreaMask.h"
#include "project/CommaText.h"

namespace fs = std::filesystem;

namespace velmora::tools {

namespace {

// The kinds of section a scene holds; numbered ones carry their number.
enum class TSectionKind { Scene, Layer, Weather, Sound, Object, Build, Unknown };

// Number is the layer, sound or object number as written in the section name. For Build it tells
// the two sections apart: 0 is BuildScr, 1 is BuildExe.
struct TSectionName {
  TSectionKind Kind = TSectionKind::Unknown;
  int Number = 0;
};

// First and Last are both allowed numbers: Obj0 and Obj100 pass, Layer0 does not.
struct TNumberedSection {
  const char* Prefix;
  TSectionKind Kind;
  int First;
  int Last;
};

constexpr TNumberedSection NumberedSections[] = {
    {"Layer", TSectionKind::Layer, 1, TFileWriter::WaveCount},
    {"Sound", TSectionKind::Sound, 1, TFileWriter::SoundSlotCount},
    {"Obj", TSectionKind::Object, 0, 100},
};

// The key sets hold lower-case names because KeyAllowed is asked with a key that went through
// Lower; an entry with a capital letter would never match.
const std::set<std::string> SceneKeys = {"title", "description", "background", "thumbnail", "mask", "designsize"};
const std::set<std::string> LayerKeys = {"amplitude", "frequency",   "wavespeed",  "direction", "horzshift",
                                         "waveon",    "perspective", "wavelength", "jitter",    "reflection"};
const std::set<std::string> WeatherKeys = {"kind", "count", "speedindex", "sizeorangle", "droplength", "opacity"};
const std::set<std::string> SoundKeys = {"file", "playmode", "interval1", "interval2"};
const std::set<std::string> BuildKeys = {"filename", "musicfile", "music", "sound"};

// Object keys as the objects write them ("Left", "Top" and "InitialPos" are
// written but never read; they are accepted and rewritten).
const std::set<std::string> ObjectStringKeys = {"objtype", "filename", "offscreenopt"};
// ReadObjects holds the values of these keys to 0..255, on top of any narrower range in KeyRanges.
const std::set<std::string> ObjectByteKeys = {"transparenttype", "initialdir",          "poslefttype",     "postoptype",          "objfacing",
                                              "displaydurationtype", "motion",          "motionareatype",
                                              "appeareffect",    "disappeareffect",     "initialpos"};
// This set only makes the names acceptable. ReadObjects treats a key as a whole number when it is
// in neither of the two sets above, so a new text key must go into ObjectStringKeys.
const std::set<std::string> ObjectIntegerKeys = {
    "animspeed",   "transparent",  "transparentcolor",     "refreshframe",         "left",
    "top",         "width",        "height",               "scaled",               "widthsize",
    "heightsize",  "movearearectleft", "movearearecttop",  "movearearectright",    "movearearectbottom",
    "speed",       "posleft",      "postop",               "opacity",              "displaysec",
    "displaydurationsec", "displaydurationcycle", "motionspeed", "dirflip",         "redisplay",
    "redisplaydelay", "redisplaytimes", "resetpos",        "restrictarea",         "appeareffectdur",
    "disappeareffectdur"};

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 characters in a name
// pass through untouched.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool IsObjectKey(const std::string& lowerKey) {
  return ObjectStringKeys.count(lowerKey) || ObjectByteKeys.count(lowerKey) ||
         ObjectIntegerKeys.count(lowerKey);
}

// Gives Unknown for any name it does not accept, which CheckSections turns into an error. "Layer8"
// becomes {Layer, 8}; "Layer9" is past Last, "Layer" has no digits and "Layer07" has a leading
// zero, so all three are Unknown.
TSectionName ClassifySection(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "scene") return {TSectionKind::Scene, 0};
  if (lower == "weather") return {TSectionKind::Weather, 0};
  if (lower == "buildscr") return {TSectionKind::Build, 0};
  if (lower == "buildexe") return {TSectionKind::Build, 1};
  for (const TNumberedSection& n : NumberedSections) {
    const std::string prefix = Lower(n.Prefix);
    if (lower.rfind(prefix, 0) != 0) continue;
    const std::string digits = lower.substr(prefix.size());
    // At most three digits get through, which keeps std::stoi below from overflowing. A break is
    // enough here, since no prefix in the table is the start of another.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) break;
    // Without this, "Obj1" and "Obj01" would be two spellings of one number, and the duplicate
    // test in CheckSections, which compares names as text, would not notice.
    if (digits.size() > 1 && digits[0] == '0') break;
    const int number = std::stoi(digits);
    if (number < n.First || number > n.Last) break;
    return {n.Kind, number};
  }
  return {};
}

bool KeyAllowed(TSectionKind kind, const std::string& lowerKey) {
  switch (kind) {
    case TSectionKind::Scene: return SceneKeys.count(lowerKey) > 0;
    case TSectionKind::Layer: return LayerKeys.count(lowerKey) > 0;
    case TSectionKind::Weather: return WeatherKeys.count(lowerKey) > 0;
    case TSectionKind::Sound: return SoundKeys.count(lowerKey) > 0;
    case TSectionKind::Object: return IsObjectKey(lowerKey);
    case TSectionKind::Build: return BuildKeys.count(lowerKey) > 0;
    case TSectionKind::Unknown: return false;
  }
  return false;
}

// The weather kinds by name, as well as by number.
const std::map<std::string, int32_t> WeatherKindNames = {{"none", 0}, {"snow", 1}, {"rain", 2}};

// The documented range of a key (docs/scene-ini.md); a key without one takes
// any 32-bit number.
struct TKeyRange {
  TSectionKind Kind;
  const char* Key;  // lower case
  int32_t Min;
  int32_t Max;
  // The default of -1 refuses nothing extra, because every row of the table has a Min of 0 and -1
  // is already below it.
  int32_t Gap = -1;  // a value inside Min..Max that means nothing
};

// CheckRanges looks keys up here by kind and lower-case name. Limits are inclusive, and a key that
// is not listed is not range-checked here.
constexpr TKeyRange KeyRanges[] = {
    {TSectionKind::Layer, "direction", 0, 5},
    {TSectionKind::Layer, "horzshift", 0, 1},
    {TSectionKind::Layer, "waveon", 0, 1},
    {TSectionKind::Layer, "perspective", 0, 1},
    {TSectionKind::Layer, "reflection", 0, 1},
    {TSectionKind::Weather, "kind", 0, 2},
    {TSectionKind::Weather, "speedindex", 0, 20},
    {TSectionKind::Weather, "opacity", 0, 10},
    {TSectionKind::Sound, "playmode", 0, 2},
    {TSectionKind::Build, "music", 0, 1},
    {TSectionKind::Build, "sound", 0, 1},
    {TSectionKind::Object, "transparent", 0, 1},
    {TSectionKind::Object, "transparenttype", 0, 2},
    {TSectionKind::Object, "refreshframe", 0, 1},
    {TSectionKind::Object, "poslefttype", 0, 5},
    {TSectionKind::Object, "postoptype", 0, 5},
    {TSectionKind::Object, "motion", 0, 9, 8},
    {TSectionKind::Object, "initialdir", 0, 8},
    {TSectionKind::Object, "motionareatype", 0, 1},
    {TSectionKind::Object, "restrictarea", 0, 1},
    {TSectionKind::Object, "objfacing", 0, 1},
    {TSectionKind::Object, "dirflip", 0, 1},
    {TSectionKind::Object, "opacity", 0, 10},
    {TSectionKind::Object, "displaydurationtype", 0, 2},
    {TSectionKind::Object, "redisplay", 0, 1},
    {TSectionKind::Object, "resetpos", 0, 1},
    {TSectionKind::Object, "appeareffect", 0, 1},
    {TSectionKind::Object, "disappeareffect", 0, 1},
};

// The wording with a gap is right only when Gap is Max - 1, as for "motion": 0, 9 and 8 give "0 to
// 7 or 9". A gap elsewhere would need another text.
std::string RangeText(const TKeyRange& r) {
  if (r.Gap >= 0) return std::to_string(r.Min) + " to " + std::to_string(r.Gap - 1) + " or " + std::to_string(r.Max);
  if (r.Max == r.Min + 1) return std::to_string(r.Min) + " or " + std::to_string(r.Max);
  return std::to_string(r.Min) + " to " + std::to_string(r.Max);
}

// The layer colours as a mask is painted in them, for messages.
constexpr char LayerColourNames[] = "#FF0000, #FF00FF, #0000FF, #00FFFF, #00FF00, #FFFF00";

std::string SizeText(const TBitmap32& b) { return std::to_string(b.Width()) + " x " + std::to_string(b.Height()); }

// Binary mode keeps the bytes exactly as they are on disk; ReadFileBytes uses this for JPEG data
// as well as the constructor for text.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read \"" + path + "\": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
  const std::string text = ReadWholeFile(path.string());
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Halves the picture while it is at least twice the target (each halving
// averages 2 x 2 pixels), then resizes bilinearly: a small copy without the
// aliasing of one bilinear step.
TBitmap32 ShrinkTo(const TBitmap32& picture, int width, int height) {
  TBitmap32 current;
  current.Assign(picture);
  // Both targets must be at least 1, since a target of 0 would satisfy this condition at every
  // size. For 1000 x 700 to 80 x 56 the steps are 500 x 350, 250 x 175 and 125 x 87; 125 is less
  // than 160, so the loop ends and the last resize goes from there to 80 x 56.
  while (current.Width() >= 2 * width && current.Height() >= 2 * height)
    current = ResizeBilinear(current, current.Width() / 2, current.Height() / 2);
  return ResizeBilinear(current, width, height);
}

}  // namespace

TSceneFile::TSceneFile(const std::string& scenePath, const std::string& projectPath, TProgress progress)
    : FScenePath(scenePath), FProgress(std::move(progress)) {
  std::error_code ec;
  // Tested before reading, so that a folder gets this message and not whatever opening it as a
  // stream would give.
  if (fs::is_directory(scenePath, ec)) Fail("", "", "this is a folder; a scene file such as SCENE.ini is expected");
  std::string text = ReadWholeFile(scenePath);
  // Left in place, the mark would stand before the "[" of a section header on the first line.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 byte order mark
  CheckLayout(text);
  FDocument.SetText(text);
  // Made absolute before the parent is taken: the parent of a bare "SCENE.ini" would be an empty
  // path, while this way it is the current folder.
  FSceneFolder = fs::absolute(fs::path(scenePath)).parent_path();
  FProjectFolder = fs::absolute(fs::path(projectPath)).parent_path();
  // Names come before ranges, so a misspelt or repeated key is reported as such before any of its
  // values are judged.
  CheckSections();
  CheckRanges();
  ReadText();
  ReadPictures();
  ReadLayers();
  ReadWeather();
  ReadSounds();
  ReadObjects();
  ReadBuild();
}

// Builds messages such as "SCENE.ini: [Layer1] Direction: 7 is outside its range, 0 to 5". An
// empty section or key is left out of the text, which is how problems of the whole file or of a
// whole section are reported.
void TSceneFile::Fail(const std::string& section, const std::string& key, const std::string& problem) const {
  std::string where = FScenePath + ":";
  if (!section.empty()) where += " [" + section + "]";
  if (!key.empty()) where += " " + key + ":";
  throw std::runtime_error(where + " " + problem);
}

// Accepts the text as soon as a line starts with "[", and leaves everything after it to the later
// checks. A text of nothing but blank lines and ";" comments reaches the last Fail.
void TSceneFile::CheckLayout(const std::string& text) const {
  const std::string expected =
      "this is not a scene description: a UTF-8 ini file with a [Scene] section is expected (docs/scene-ini.md)";
  // A zero byte does not occur in a text ini file, but does in most binary files and in UTF-16
  // text.
  if (text.find('\0') != std::string::npos) Fail("", "", expected);
  // The reader skips lines before the first section: a key there would be lost.
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string trimmed(TIniDocument::Trim(line));
    if (trimmed.empty() || trimmed[0] == ';') continue;
    if (trimmed[0] == '[') return;
    // A stray line without "=" suggests a different kind of file altogether; one with "=" looks
    // like a misplaced key, so it is quoted with its line number, counted from 1.
    if (trimmed.find('=') == std::string::npos) Fail("", "", expected);
    Fail("", "", "line " + std::to_string(number) + " \"" + trimmed +
                     "\" comes before the first section; every key belongs to a section such as [Scene]");
  }
  Fail("", "", expected);
}

// Parses only the keys that have a range. Other numbers are checked when a reader asks for them
// through Integer.
void TSceneFile::CheckRanges() const {
  for (const std::string& section : FDocument.Sections()) {
    const TSectionKind kind = ClassifySection(section).Kind;
    for (const auto& [key, value] : FDocument.SectionValues(section)) {
      const std::string lower = Lower(key);
      if (kind == TSectionKind::Weather && lower == "kind") {
        // A name such as "Rain" is accepted in any case and skips the number check, where Integer
        // would refuse it.
        if (WeatherKindNames.count(Lower(value))) continue;
        // Caught here so that the message lists the weather names; Integer would only say that the
        // value is not a whole number. A value that does parse goes on to the range 0..2 below.
        if (!TIniDocument::ParseInteger(value))
          Fail(section, key, "\"" + value + "\" is not a weather kind: none, snow or rain (or 0, 1, 2)");
      }
      for (const TKeyRange& range : KeyRanges) {
        if (range.Kind != kind || lower != range.Key) continue;
        const int32_t number = Integer(section, key, 0);
        if (number < range.Min || number > range.Max || number == range.Gap)
          Fail(section, key, std::to_string(number) + " is outside its range, " + RangeText(range));
      }
    }
  }
}

// Works in two passes, so an unknown or repeated section is reported before any key. Names are
// compared in lower case: [Weather] and [weather] count as the same section, and so do two
// spellings of a key.
void TSceneFile::CheckSections() {
  std::set<std::string> seen;
  for (const std::string& section : FDocument.Sections()) {
    const TSectionName name = ClassifySection(section);
    if (name.Kind == TSectionKind::Unknown)
      Fail(section, "", "unknown section (Scene, Layer1..Layer8, Weather, Sound1..Sound8, Obj0..Obj100, BuildScr, "
                        "BuildExe)");
    if (!seen.insert(Lower(section)).second) Fail(section, "", "the section is given twice");
  }
  for (const std::string& section : FDocument.Sections()) {
    const TSectionKind kind = ClassifySection(section).Kind;
    std::set<std::string> keys;
    for (const auto& [key, value] : FDocument.SectionValues(section)) {
      // An entry with an empty key carries the offending line in its value, which is what the
      // message quotes.
      if (key.empty()) Fail(section, "", "the line \"" + value + "\" is not of the form Key=Value");
      if (!KeyAllowed(kind, Lower(key))) Fail(section, key, "unknown key");
      if (!keys.insert(Lower(key)).second) Fail(section, key, "the key is given twice");
    }
  }
  if (!FDocument.SectionExists("Scene")) Fail("Scene", "", "the section is missing");
}

// Returns the value still in UTF-8, or an empty string when the key is missing. Callers that store
// it in the project convert it themselves.
std::string TSceneFile::Text(const std::string& section, const std::string& key) const {
  const std::string value = FDocument.ReadString(section, key, "");
  try {
    // The result is dropped on purpose: the call is made for its exception, raised when a
    // character has no place in Windows-1252, the encoding of the project's texts.
    Utf8ToCp1252Strict(value);
  } catch (const std::exception& e) {
    Fail(section, key, e.what());
  }
  return value;
}

// The default stands in for a missing key only. A key that is present but not a whole number is an
// error and never falls back to it.
int32_t TSceneFile::Integer(const std::string& section, const std::string& key, int32_t def) const {
  if (!FDocument.ValueExists(section, key)) return def;
  const std::string value = FDocument.ReadString(section, key, "");
  const std::optional<int32_t> number = TIniDocument::ParseInteger(value);
  if (!number) Fail(section, key, "\"" + value + "\" is not a whole number");
  return *number;
}

// Any number but 0 counts as true. The keys read through here are all limited to 0 or 1 by
// KeyRanges, so other numbers have been refused by then.
bool TSceneFile::Flag(const std::string& section, const std::string& key, bool def) const {
  return Integer(section, key, def ? 1 : 0) != 0;
}

// A missing key and an empty value end in the same error, so callers treat the file as required;
// for optional ones they test ValueExists first.
fs::path TSceneFile::ExistingFile(const std::string& section, const std::string& key) const {
  const std::string name = Text(section, key);
  if (name.empty()) Fail(section, key, "no file is named");
  fs::path path(name);
  if (path.is_relative()) path = FSceneFolder / path;
  std::error_code ec;
  // Asked before the regular-file test, which is also false for a folder and would claim that it
  // does not exist.
  if (fs::is_directory(path, ec)) Fail(section, key, "\"" + path.string() + "\" is a folder; a file is expected");
  if (!fs::is_regular_file(path, ec)) Fail(section, key, "the file \"" + path.string() + "\" does not exist");
  // Tidies the path as text, without asking the disk: "/a/scene/../pics/x.png" becomes
  // "/a/pics/x.png".
  return path.lexically_normal();
}

// With the project in /a/proj, the file /a/pics/x.png is stored as "../pics/x.png". The library
// resolves symbolic links in both paths first, and gives the file's own path when no relative one
// exists, as between two drives.
std::string TSceneFile::StoredName(const fs::path& file) const {
  std::error_code ec;
  fs::path relative = fs::proximate(file, FProjectFolder, ec);
  if (ec) relative = file;
  return relative.generic_string();
}

void TSceneFile::ReadText() {
  // Text has already refused characters outside Windows-1252, so nothing is lost in this
  // conversion.
  FProject.Title = Utf8ToCp1252(Text("Scene", "Title"));
  FProject.Description = Utf8ToCp1252(Text("Scene", "Description"));
}

// The order of the steps matters. The mask is compared with the background at its original size,
// then both are scaled together, and a thumbnail made from the background uses the scaled one.
void TSceneFile::ReadPictures() {
  // The background: a JPEG is kept byte for byte, anything else is encoded.
  const fs::path backgroundFile = ExistingFile("Scene", "Background");
  TBitmap32 background;
  try {
    background = LoadPictureFile(backgroundFile.string());
  } catch (const std::exception& e) {
    Fail("Scene", "Background", e.what());
  }
  // Starts as true for a JPEG file and is cleared when the picture is scaled, because the file's
  // bytes then no longer match it.
  bool keepJpeg = PictureFormatOf(backgroundFile.string()) == TPictureFormat::Jpeg;

  // The mask, painted in the layer colours over a picture of the same size.
  TBitmap32 mask;
  if (FDocument.ValueExists("Scene", "Mask")) {
    const fs::path maskFile = ExistingFile("Scene", "Mask");
    // Tested on the file's format before decoding, since the decoded pixels no longer tell how
    // they were compressed.
    if (PictureFormatOf(maskFile.string()) == TPictureFormat::Jpeg)
      Fail("Scene", "Mask",
           "the mask \"" + maskFile.string() +
               "\" is a JPEG, whose lossy compression shifts the layer colours; paint it as PNG, GIF or BMP");
    TBitmap32 picture;
    try {
      picture = LoadPictureFile(maskFile.string());
    } catch (const std::exception& e) {
      Fail("Scene", "Mask", e.what());
    }
    if (picture.Width() != background.Width() || picture.Height() != background.Height())
      Fail("Scene", "Mask",
           "the mask \"" + maskFile.string() + "\" is " + SizeText(picture) + " pixels but the background \"" +
               backgroundFile.string() + "\" is " + SizeText(background));
    mask = PictureToAreaMask(picture);
    const auto counts = CountLayerPixels(mask);
    // counts[0] is the number of pixels outside every layer; when it equals the whole area, no
    // layer would have anything to move. The product is taken in 64 bits so that a large picture
    // cannot overflow it.
    if (counts[0] == int64_t(mask.Width()) * mask.Height())
      Fail("Scene", "Mask",
           "the mask \"" + maskFile.string() + "\" has no pixel in any layer colour (" + LayerColourNames + ")");
  }

  // The design size: both pictures scaled to it when it differs.
  if (FDocument.ValueExists("Scene", "DesignSize")) {
    const std::string value = Text("Scene", "DesignSize");
    int width = 0, height = 0;
    char x = 0, rest = 0;
    // Exactly three conversions must succeed; the fourth one is there to catch trailing
    // characters. "1280x800" and "1280 x 800" give 3, "1280x800 px" gives 4 and "1280" gives 1, so
    // the last two are refused.
    if (std::sscanf(value.c_str(), "%d %c %d %c", &width, &x, &height, &rest) != 3 || (x != 'x' && x != 'X') ||
        width < 1 || height < 1 || width > 16384 || height > 16384)
      Fail("Scene", "DesignSize", "\"" + value + "\" is not a size such as 1280x800");
    if (width != background.Width() || height != background.Height()) {
      if (FProgress) FProgress("scaling the background from " + SizeText(background) + " to " + value);
      background = ResizeBilinear(background, width, height);
      // Takes the nearest pixel, not an average: mask values are layer codes, and blending two of
      // them could yield the code of a third layer.
      if (!mask.Empty()) mask = ResizeNearest(mask, width, height);
      keepJpeg = false;
    }
  }
  // Done after the scaling, so that a scene without a mask gets one in the background's final
  // size.
  if (mask.Empty()) mask.SetSize(background.Width(), background.Height());
  FProject.MaskCode = EncodeAreaMask(mask);
  FProject.BackgroundJpeg = keepJpeg ? ReadFileBytes(backgroundFile) : EncodeJpeg(background, JpegQuality);

  // The thumbnail: a picture of its own, or the background fitted into 80 x 60.
  if (FDocument.ValueExists("Scene", "Thumbnail")) {
    const fs::path thumbnailFile = ExistingFile("Scene", "Thumbnail");
    TBitmap32 thumbnail;
    try {
      thumbnail = LoadPictureFile(thumbnailFile.string());
    } catch (const std::exception& e) {
      Fail("Scene", "Thumbnail", e.what());
    }
    // A thumbnail from the scene keeps its own size; 80 x 60 applies only to one made from the
    // background. The picture is decoded above even when its bytes are copied, so an unreadable
    // file is still reported.
    FProject.ThumbnailJpeg = PictureFormatOf(thumbnailFile.string()) == TPictureFormat::Jpeg
                                 ? ReadFileBytes(thumbnailFile)
                                 : EncodeJpeg(thumbnail, JpegQuality);
  } else {
    // The smaller factor makes both sides fit: for 1280 x 800 the factors are 0.0625 and 0.075, so
    // the result is 80 x 50. A background smaller than the frame is enlarged.
    const double scale = std::min(double(ThumbnailWidth) / background.Width(),
                                  double(ThumbnailHeight) / background.Height());
    // The lower limit of 1 matters for extreme shapes: 16384 x 10 scales to 80 x 0.05, which would
    // round to a height of 0, and ShrinkTo needs at least 1.
    const int width = std::max(1, int(std::lround(background.Width() * scale)));
    const int height = std::max(1, int(std::lround(background.Height() * scale)));
    FProject.ThumbnailJpeg = EncodeJpeg(ShrinkTo(background, width, height), JpegQuality);
  }
}

void TSceneFile::ReadLayers() {
  for (int n = 1; n <= TFileWriter::WaveCount; ++n) {
    const std::string s = "Layer" + std::to_string(n);
    TWaveParam& w = FProject.Waves[size_t(n - 1)];
    // The record is set to its defaults first and each value then serves as its own fallback, so a
    // missing section, or one with only a few keys, leaves the other values at their defaults.
    w = TWaveParam::ReaderDefaults();
    w.Amplitude = Integer(s, "Amplitude", w.Amplitude);
    w.Frequency = Integer(s, "Frequency", w.Frequency);
    w.WaveSpeed = Integer(s, "WaveSpeed", w.WaveSpeed);
    w.Direction = Integer(s, "Direction", w.Direction);
    w.HorzShift = Flag(s, "HorzShift", w.HorzShift);
    w.WaveOn = Flag(s, "WaveOn", w.WaveOn);
    w.Perspective = Flag(s, "Perspective", w.Perspective);
    w.WaveLength = Integer(s, "WaveLength", w.WaveLength);
    w.Jitter = Integer(s, "Jitter", w.Jitter);
    w.Reflection = Flag(s, "Reflection", w.Reflection);
  }
}

void TSceneFile::ReadWeather() {
  const std::string s = "Weather";
  TWeatherParam& w = FProject.Weather;
  w = TWeatherParam();
  const std::string kind = Lower(FDocument.ReadString(s, "Kind", ""));
  const auto named = WeatherKindNames.find(kind);
  // The name is looked up first because Integer would refuse "snow". Without the key, nothing is
  // found and Integer returns 0, the number of "none".
  w.Kind = named != WeatherKindNames.end() ? named->second : Integer(s, "Kind", 0);
  w.Count = Integer(s, "Count", 0);
  w.SpeedIndex = Integer(s, "SpeedIndex", 0);
  w.SizeOrAngle = Integer(s, "SizeOrAngle", 0);
  w.DropLength = Integer(s, "DropLength", 0);
  w.Opacity = Integer(s, "Opacity", 0);
}

void TSceneFile::ReadSounds() {
  // The player plays the leading slots only: a gap would silence the rest.
  bool gap = false;
  for (int n = 1; n <= TFileWriter::SoundSlotCount; ++n) {
    const std::string s = "Sound" + std::to_string(n);
    if (!FDocument.SectionExists(s)) {
      gap = true;
      continue;
    }
    // With Sound1 and Sound3 given, slot 2 sets the flag and Sound3 is refused here. Missing
    // sections after the last sound do no harm.
    if (gap) Fail(s, "", "follows a missing sound section: the sounds are numbered from 1 without gaps");
    SoundSlot& slot = FProject.Sounds[size_t(n - 1)];
    try {
      CheckSoundFile(ExistingFile(s, "File"));
    } catch (const std::runtime_error& e) {
      Fail(s, "File", e.what());
    }
    slot.SoundFile = Utf8ToCp1252(StoredName(ExistingFile(s, "File")));
    // The limit applies to the Windows-1252 bytes, where a character takes one byte, not to the
    // longer UTF-8 form.
    if (slot.SoundFile.size() > size_t(TFileWriter::MaxSoundFileLength))
      Fail(s, "File", "the stored name \"" + StoredName(ExistingFile(s, "File")) + "\" is longer than 255 bytes");
    slot.PlayMode = Integer(s, "PlayMode", 0);
    slot.Interval1 = Integer(s, "Interval1", 0);
    slot.Interval2 = Integer(s, "Interval2", 0);
  }
}

void TSceneFile::ReadObjects() {
  std::vector<std::pair<int, std::string>> sections;
  for (const std::string& section : FDocument.Sections()) {
    const TSectionName name = ClassifySection(section);
    if (name.Kind == TSectionKind::Object) sections.emplace_back(name.Number, section);
  }
  // Sorts by number, so Obj10 comes after Obj2 although it is smaller as text. Sections Obj2, Obj5
  // and Obj10 are then renumbered to Obj0, Obj1 and Obj2.
  std::sort(sections.begin(), sections.end());

  // Each object reads its section as the player does and writes it back in
  // the objects' own form; the sections are numbered from 0 without gaps.
  std::string text;
  int position = 0;
  for (const auto& [number, s] : sections) {
    const std::string type = Text(s, "ObjType");
    // The comparison is case-sensitive: "gif" is refused.
    if (type != "GIF" && type != "IMG") Fail(s, "ObjType", "\"" + type + "\" is neither GIF nor IMG");
    const fs::path file = ExistingFile(s, "Filename");
    try {
      CheckObjectPicture(file, type == "GIF" ? TObjectPicture::Animation : TObjectPicture::Still);
    } catch (const std::runtime_error& e) {
      Fail(s, "Filename", e.what());
    }
    TIniDocument single;
    const std::string target = "Obj" + std::to_string(position);
    for (const auto& [key, value] : FDocument.SectionValues(s)) {
      const std::string lower = Lower(key);
      // Called only for its check of the characters; the value itself is copied below. The two
      // Integer calls that drop their result serve the same purpose.
      Text(s, key);
      if (ObjectByteKeys.count(lower)) {
        const int32_t byte = Integer(s, key, 0);
        if (byte < 0 || byte > 255) Fail(s, key, std::to_string(byte) + " is not within 0..255");
      } else if (!ObjectStringKeys.count(lower)) {
        Integer(s, key, 0);
      }
      // The object reads the full path, because a name relative to the scene's folder would mean
      // nothing to it.
      single.WriteString(target, key, lower == "filename" ? file.string() : value);
    }
    std::unique_ptr<TAnimImgObject> object;
    if (type == "GIF")
      object = std::make_unique<TGifObject>();
    else
      object = std::make_unique<TImgObject>();
    // Must match the number in target, the section name that the object's definition is given
    // under.
    object->Index = position;
    object->ReadDefinition(single.Text());
    // Placed between reading and writing: it replaces the full path with the stored name before
    // the definition goes into the project's text.
    object->SetPictureFileName(StoredName(file));
    text += object->WriteDefinition();
    ++position;
  }
  FProject.ObjectsText = text;
}

// Writes both sections even when the scene has neither, with empty file names, Music off and Sound
// on. The lines form a small ini text, with an empty line between the sections.
void TSceneFile::ReadBuild() {
  std::vector<std::string> lines;
  for (const char* section : {"BuildScr", "BuildExe"}) {
    if (!lines.empty()) lines.emplace_back();
    lines.push_back(std::string("[") + section + "]");
    lines.push_back("Filename=" + Utf8ToCp1252(Text(section, "Filename")));
    lines.push_back("MusicFile=" + Utf8ToCp1252(Text(section, "MusicFile")));
    lines.push_back(std::string("Music=") + (Flag(section, "Music", false) ? "1" : "0"));
    lines.push_back(std::string("Sound=") + (Flag(section, "Sound", true) ? "1" : "0"));
  }
  // Packs the lines into one comma-separated value; TSceneWriter::Text splits it again with
  // SplitCommaText.
  FProject.BuildText = JoinCommaText(lines);
}

}  // namespace velmora::tools
