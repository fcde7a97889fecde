#pragma once
// A GIF file decoded with giflib: the logical screen, the colour tables and
// every image with its graphic control extension, held as colour indices so
// that a player can change transparency and disposal before painting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

// One image of the file and the graphic control extension before it.
struct TGifFrame {
  int Left = 0;  // position on the logical screen
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Interlaced = false;            // as stored; Indices are always rows from the top
  std::vector<TColor32> LocalColors;  // opaque $FFRRGGBB; empty when the global table applies
  std::vector<uint8_t> Indices;       // Width x Height colour indices, rows from the top

  // The graphic control extension (label 0xF9) before this image; when there
  // are several, the last one. Without one, the fields keep these defaults.
  bool HasControl = false;
  int Disposal = 0;  // 0 unspecified, 1 keep, 2 restore to background, 3 restore to previous
  int DelayCs = 0;   // in hundredths of a second
  bool UserInput = false;
  bool Transparent = false;  // the transparent colour flag
  uint8_t TransparentIndex = 0;
};

struct TGifReadOptions {
  // Stop after the first image (still pictures); the rest of the file is not read.
  bool FirstFrameOnly = false;
  // Budget for the colour indices of all images together (every image counts at
  // least 4096): a file that needs more is refused before the memory is taken.
  int64_t MaxTotalPixels = int64_t(1) << 28;
};

class TGifImage {
public:
  // Decodes a GIF. Throws std::runtime_error with giflib's reason when the file
  // is not a GIF, is corrupt, or ends before its first image is complete; a
  // logical screen or an image above the limits of PictureFile.h, or more image
  // data than MaxTotalPixels, is refused before its pixels are allocated. A file
  // that ends after at least one complete image keeps the complete images and
  // sets Truncated.
  static TGifImage ReadFromMemory(const uint8_t* data, size_t size, const TGifReadOptions& options = {});
  // The same for a file; errors name the file (PictureFileError).
  static TGifImage ReadFromFile(const std::string& path, const TGifReadOptions& options = {});

  int Width = 0;  // the logical screen (the first image's extent when the file gives 0)
  int Height = 0;
  std::vector<TColor32> GlobalColors;  // opaque $FFRRGGBB; empty when the file has none
  int BackgroundIndex = 0;
  int LoopCount = -1;  // NETSCAPE2.0 loop count as stored: -1 without one, 0 for ever
  bool Truncated = false;
  std::vector<TGifFrame> Frames;

  // The colour table that applies to a frame: its own, else the global one.
  const std::vector<TColor32>& ColorsOf(const TGifFrame& frame) const;
  // The global table's background entry; opaque black without one.
  TColor32 BackgroundColor() const;
  // The first global table entry equal to color (alpha ignored), -1 when none.
  int GlobalColorIndex(TColor32 color) const;

  // Paints frame `index` onto target at its position, clipped to target. When
  // transparent is true and the frame's transparent flag is set, its pixels of
  // the transparent index are left out. Indices beyond the colour table paint
  // opaque black. Painted pixels are opaque (alpha 255).
  void DrawFrame(size_t index, TBitmap32& target, bool transparent) const;

  // The still picture: the logical screen filled with BackgroundColor(), with
  // the first frame painted over it transparently. Throws std::runtime_error
  // when there is no frame.
  TBitmap32 RenderFirstFrame() const;
};

}  // namespace velmora
