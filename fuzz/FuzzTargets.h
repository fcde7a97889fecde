#pragma once
// The entry functions of the fuzz targets. Each takes one input and must
// return 0 whatever the input holds; a crash, a sanitizer report, a hang or
// unbounded memory is a fault of the reader under test. libFuzzer drives them
// from fuzz_<name>; velmora-fuzz-replay feeds them the saved inputs.
#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// The resource container: its search, the sizes, the header and the unpacking
// into a private folder (the project is read, the objects are not started).
int FuzzContainer(const uint8_t* data, size_t size);
// A project file: records, area mask, the two JPEG pictures, object list.
int FuzzProjectFile(const uint8_t* data, size_t size);
// Object definition text: read, then every object started and ticked.
int FuzzDefinition(const uint8_t* data, size_t size);
// The settings file: read, written back into the same text, read again.
int FuzzSettings(const uint8_t* data, size_t size);
// A GIF: decoded, then its painter stepped through every frame.
int FuzzGif(const uint8_t* data, size_t size);
// A saver's container started as the saver starts it, objects and all.
int FuzzScene(const uint8_t* data, size_t size);
// Still pictures through the picture loader.
int FuzzPng(const uint8_t* data, size_t size);
int FuzzJpeg(const uint8_t* data, size_t size);
int FuzzBmpIcon(const uint8_t* data, size_t size);

}  // namespace velmora::fuzz
