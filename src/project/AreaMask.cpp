/*
 * Converts the area mask between its stored run list and a bitmap with one colour word per pixel,
 * makes such a bitmap from a painted picture, and tallies its pixels by layer. Decoding expands
 * runs into words; encoding maps words back to layer numbers and gathers equal neighbours. The
 * routines treat a bitmap as one flat row-major array and depend on the header's two colour
 * mappings staying inverse for layers 0 to 6.
 */
#include "project/AreaMask.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/PictureLimits.h"

namespace velmora {

void DecodeAreaMask(const TDynIntArray& MaskCode, TBitmap32& Bitmap) {
  if (MaskCode.size() < 2) {
    Bitmap.SetSize(0, 0);
    return;
  }
  // Widened to 64 bits so that the product checked below cannot overflow. The sign test has to
  // come first, since two negative sizes would multiply to a positive area.
  const int64_t width = MaskCode[0];
  const int64_t height = MaskCode[1];
  if (width < 0 || height < 0)
    throw std::runtime_error("the project is damaged: its area mask has a negative size " + std::to_string(width) + " x " +
                             std::to_string(height));
  if (width * height > MaxPicturePixels)
    throw std::runtime_error("the project is damaged: its area mask of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large");

  // The bitmap's rows are contiguous, so a run that crosses the end of a row
  // simply goes on in the next one: each run is one fill.
  Bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
  const int64_t total = Bitmap.Empty() ? 0 : width * height;
  TColor32* pixels = Bitmap.Bits();
  int64_t position = 0;
  for (size_t i = 2; i < MaskCode.size(); ++i) {
    const int32_t v = MaskCode[i];
    // 53 means five pixels of layer 3. A value such as 7 has length 0, and -25 divides to -2; both
    // are skipped, so the remainder used for the fill is never negative.
    const int64_t count = v / 10;
    if (count <= 0) continue;
    // position never exceeds total, so the room left is never negative. With 12 pixels and
    // position 10, a run of 3 throws before the fill touches memory.
    if (count > total - position)
      throw std::runtime_error("the project is damaged: the runs of its area mask cover more than its " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels");
    std::fill_n(pixels + position, count, MaskIndexToColor(v % 10));
    position += count;
  }
}

std::array<int64_t, MaskLayerCount + 1> CountLayerPixels(const TBitmap32& Mask) {
  std::array<int64_t, MaskLayerCount + 1> counts{};
  const int64_t total = Mask.Empty() ? 0 : int64_t(Mask.Width()) * Mask.Height();
  const TColor32* pixels = Mask.Bits();
  // The index is 0 to 6 for whatever word is found, so it stays inside the array; unlisted words
  // count as layer 0.
  for (int64_t i = 0; i < total; ++i) ++counts[static_cast<size_t>(MaskColorToIndex(pixels[i]))];
  return counts;
}

TDynIntArray EncodeAreaMask(const TBitmap32& Mask) {
  TDynIntArray code = {Mask.Width(), Mask.Height()};
  if (Mask.Empty()) return code;
  // A run value is 10 x length + layer; longer stretches are split so that
  // every value stays within int32.
  constexpr int64_t MaxRun = (INT32_MAX - 9) / 10;
  const TColor32* pixels = Mask.Bits();
  const int64_t total = int64_t(Mask.Width()) * Mask.Height();
  int64_t i = 0;
  while (i < total) {
    // Runs compare layer numbers, not words, so different unlisted words join one run of layer 0.
    const int layer = MaskColorToIndex(pixels[i]);
    int64_t length = 1;
    while (i + length < total && length < MaxRun && MaskColorToIndex(pixels[i + length]) == layer) ++length;
    // The longest run, 214748363 pixels of layer 6, gives 2147483636, which still fits.
    code.push_back(static_cast<int32_t>(length * 10 + layer));
    i += length;
  }
  return code;
}

TBitmap32 PictureToAreaMask(const TBitmap32& Picture) {
  TBitmap32 mask(Picture.Width(), Picture.Height());
  const int64_t total = Picture.Empty() ? 0 : int64_t(Picture.Width()) * Picture.Height();
  const TColor32* in = Picture.Bits();
  TColor32* out = mask.Bits();
  for (int64_t i = 0; i < total; ++i) {
    // $AARRGGBB to the Windows order $00BBGGRR of the layer words.
    const TColor32 c = in[i];
    // Opaque red $FFFF0000 becomes $000000FF, the word of layer 1.
    const TColor32 word = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
    // The trip through the layer number turns near misses into 0: $FFFE0000 gives the word
    // $000000FE, which matches no layer.
    out[i] = MaskIndexToColor(MaskColorToIndex(word));
  }
  return mask;
}

}  // namespace velmora
