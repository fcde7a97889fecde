#pragma once
// The area mask: which water layer (1..6, 0 for none) every background pixel
// belongs to, held as one fixed pixel word per layer and stored run-length coded.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

using TDynIntArray = std::vector<int32_t>;

constexpr int MaskLayerCount = 6;

// The pixel word of each layer number; entry 0 (no layer) is the word 0.
inline constexpr std::array<TColor32, MaskLayerCount + 1> MaskColors = {
    0x00000000,  // no layer
    0x000000FF,  // 1 red
    0x00FF00FF,  // 2 fuchsia
    0x00FF0000,  // 3 blue
    0x00FFFF00,  // 4 aqua
    0x0000FF00,  // 5 lime
    0x0000FFFF,  // 6 yellow
};

// 0 for n = 0 and for any number that is not a layer (7..9 and beyond).
constexpr TColor32 MaskIndexToColor(int n) {
  return n >= 1 && n <= MaskLayerCount ? MaskColors[static_cast<size_t>(n)] : 0;
}

// The layer number whose word equals c; 0 for every other value.
constexpr int MaskColorToIndex(TColor32 c) {
  for (int n = 1; n <= MaskLayerCount; ++n)
    if (MaskColors[static_cast<size_t>(n)] == c) return n;
  return 0;
}

// Sizes the bitmap to MaskCode[0] x MaskCode[1] and fills it from the runs
// (value v: v div 10 pixels of layer v mod 10, row after row). Throws
// std::runtime_error ("the project is damaged: ...") for a negative size, more than 64 megapixels, or runs
// that add up to more pixels than the mask holds (nothing beyond it is
// written). Fewer than two integers give an empty mask. Layer numbers 7 to 9
// read as no layer; pixels no run reaches belong to no layer.
void DecodeAreaMask(const TDynIntArray& MaskCode, TBitmap32& Bitmap);

// The run-length code of a mask bitmap: width, height, then one run per
// stretch of equal layer numbers in row-major order (runs go on across the
// ends of rows). Each pixel's layer is MaskColorToIndex of its word. The
// inverse of DecodeAreaMask.
TDynIntArray EncodeAreaMask(const TBitmap32& Mask);

// A mask bitmap from a picture painted in the layer colours: a pixel whose
// colour (alpha ignored) is one of the six layer colours gets that layer's
// word, every other pixel the word 0.
TBitmap32 PictureToAreaMask(const TBitmap32& Picture);

// How many pixels of the mask hold each layer number 0..6.
std::array<int64_t, MaskLayerCount + 1> CountLayerPixels(const TBitmap32& Mask);

}  // namespace velmora
