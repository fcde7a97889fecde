#pragma once
// A bitmap of 32-bit pixels $AARRGGBB (alpha in the top byte), rows from the top,
// and the drawing operations the player needs: fills, copies, drawing one bitmap
// onto another (plain or stretched, with draw modes, master alpha, a custom pixel
// combine and a per-pixel alpha query), blended pixels, spans and lines, and the
// clock hub's ellipse. Anti-aliased polygons are in platform/Polygon32.h, the
// resizes for scaling a project in platform/Resize.h, the blend arithmetic in
// platform/Blend.h.
//
// Coordinates: pixel (x, y) is column x of row y. Rectangles are (Left, Top,
// Right, Bottom) with Right and Bottom excluded, so a rectangle is Right - Left
// pixels wide; a rectangle with Right <= Left or Bottom <= Top is empty.
// Every drawing operation clips to the target: nothing is ever written outside
// it, and coordinates may be negative or lie wholly outside.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/TPixelBuffer.h"

namespace velmora {

using TColor32 = uint32_t;

constexpr uint8_t AlphaOf(TColor32 c) { return uint8_t(c >> 24); }
constexpr uint8_t RedOf(TColor32 c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenOf(TColor32 c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(TColor32 c) { return uint8_t(c); }
constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
// A colour stored in project data as 0x00BBGGRR, as an opaque $AARRGGBB pixel.
constexpr TColor32 WinColorToColor32(uint32_t winColor) {
  return Color32(uint8_t(winColor), uint8_t(winColor >> 8), uint8_t(winColor >> 16));
}

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// How DrawTo puts a source pixel F onto the target pixel B. M is the source's
// alpha for that pixel: the alpha query's answer when the source has one, else
// its master alpha (see TPixelAlpha).
enum class TDrawMode {
  dmOpaque,  // B := F, every byte; master alpha and alpha query are ignored
  dmBlend,   // m := AlphaOf(F) * M div 255; each colour byte of B becomes
             // (F * m + B * (255 - m)) div 255; the alpha byte of B becomes 255
  dmCustom,  // the source's pixel combine decides (TPixelCombine); without one
             // the draw writes nothing
};

// How a stretched DrawTo samples the source.
enum class TStretchFilter {
  // Each destination pixel copies the source pixel under its centre: destination
  // column i of a W-wide rectangle from a S-wide source rectangle takes source
  // column (2i + 1) * S div (2W) (rows alike). A same-size draw is a plain copy,
  // and a mirrored source gives the mirrored result exactly.
  sfNearest,
  // For still pictures. Along an axis on which the picture shrinks, each
  // destination pixel is the average (rounded to nearest) of the box of source
  // pixels it covers: columns i * S div W up to (i + 1) * S div W, excluded.
  // Along an axis on which it is enlarged or kept, it samples as sfNearest, so an
  // enlarged picture stays sharp and never mixes a key colour into its
  // neighbours. All four bytes are averaged, and so are the alpha query's answers
  // over the same box (that average is the M of the pixel).
  sfDraft,
};

// The custom combine of dmCustom. It works on a run of pixels of one row, so the
// draw makes one call per destination row, not one per pixel: for i in
// 0..count-1, F[i] is the source pixel (copied or sampled), B[i] the target pixel
// to update in place, M[i] the alpha for that pixel (its low 8 bits are the alpha
// byte; see TDrawMode). Proc must not keep the pointers.
using TPixelCombineProc = void (*)(void* context, const TColor32* F, TColor32* B, const TColor32* M,
                                   int count);
struct TPixelCombine {
  TPixelCombineProc Proc = nullptr;
  void* Context = nullptr;
  explicit operator bool() const { return Proc != nullptr; }
};

// A combine from a per-pixel member function, called for each pixel of the run
// and inlined into the loop:
//   void TMyObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M);
//   bitmap.SetPixelCombine(MakePixelCombine<&TMyObject::PixelCombine>(this));
// Where speed matters, a Proc that hands the whole run to BlendRGBSpan
// (platform/Blend.h: key skip plus the exact blend, vectorised) is several
// times faster than the per-pixel form.
template <auto Member, class T>
TPixelCombine MakePixelCombine(T* object) {
  return {[](void* context, const TColor32* F, TColor32* B, const TColor32* M, int count) {
            T* self = static_cast<T*>(context);
            for (int i = 0; i < count; ++i) std::invoke(Member, self, F[i], B[i], M[i]);
          },
          const_cast<void*>(static_cast<const void*>(object))};
}

// The per-pixel alpha query: alphas[i] := the alpha (0..255) of the source pixel
// (columns[i], row), in the coordinates of the bitmap being drawn (so the query
// of a mirrored copy maps the column back itself). A draw that has a query uses
// its answer as M instead of the master alpha; the query applies any master
// alpha itself. One call per source row (and per source row of a draft box).
using TPixelAlphaProc = void (*)(void* context, int row, const int* columns, TColor32* alphas, int count);
struct TPixelAlpha {
  TPixelAlphaProc Proc = nullptr;
  void* Context = nullptr;
  explicit operator bool() const { return Proc != nullptr; }
};

// A query from a per-pixel member function:
//   TColor32 TMyObject::PixelAlpha(int column, int row);
//   bitmap.SetPixelAlpha(MakePixelAlpha<&TMyObject::PixelAlpha>(this));
template <auto Member, class T>
TPixelAlpha MakePixelAlpha(T* object) {
  return {[](void* context, int row, const int* columns, TColor32* alphas, int count) {
            T* self = static_cast<T*>(context);
            for (int i = 0; i < count; ++i) alphas[i] = TColor32(std::invoke(Member, self, columns[i], row));
          },
          const_cast<void*>(static_cast<const void*>(object))};
}

// Told of every rectangle (already clipped to the bitmap) that a drawing
// function of TBitmap32 or TPolygon32 is about to change, before it changes
// it: FillRect, Fill, CopyRectTo and DrawTo onto the bitmap, SetPixelTS,
// HorzLineTS, LineTS, Ellipse and TPolygon32::Draw. Raw writes (SetPixel,
// Bits, ScanLine) and the whole-bitmap changes (SetSize, Assign, FlipHorz)
// are not reported. The hook belongs to the bitmap: copies do not take it.
using TDamageProc = void (*)(void* context, const TRect& rect);
struct TDamageHook {
  TDamageProc Proc = nullptr;
  void* Context = nullptr;
  explicit operator bool() const { return Proc != nullptr; }
};

class TBitmap32 {
public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { SetSize(width, height); }

  // ---- Size and pixels -------------------------------------------------------

  // New size; the pixels are cleared to 0. A size of 0 (or below) in either
  // direction leaves an empty bitmap. Drawing properties are kept.
  void SetSize(int width, int height);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

  // Row access: ScanLine(y) is the first pixel of row y (0 <= y < Height).
  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int y) { return FBits.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth); }
  const TColor32* ScanLine(int y) const {
    return FBits.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
  }
  // The pixels move into memory of the caller's (Width * Height words, rows
  // back to back, e.g. a window surface's), so that what is drawn lands there
  // without a copy; nullptr: back into memory of the bitmap's own. The
  // pixels are copied across either way. The memory must stay until the next
  // MovePixels, a SetSize to another size, an Assign of another size or the
  // bitmap's end; copies of the bitmap have memory of their own.
  void MovePixels(TColor32* memory) { FBits.MoveTo(memory); }
  bool PixelsBorrowed() const { return FBits.Borrowed(); }
  // The borrowed memory went away: memory of the bitmap's own, all 0, in its
  // place (nothing is read from the old).
  void AbandonPixels() { FBits.Abandon(); }
  // Unchecked single pixel access (the position must lie inside).
  TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }

  // Size, pixels and drawing properties (draw mode, master alpha, stretch filter)
  // of source. The pixel combine and the alpha query stay this bitmap's own: they
  // belong to whoever set them (a mirrored copy needs a query of its own).
  void Assign(const TBitmap32& source);

  // Every pixel := color.
  void Fill(TColor32 color);
  // Every pixel of the rectangle (clipped) := color, no blending.
  void FillRect(int left, int top, int right, int bottom, TColor32 color);

  // Mirrors the pixels left to right in place.
  void FlipHorz();

  // Raw copy of the rectangle source of this bitmap to target with its top-left
  // corner at (x, y): every byte copied, no draw mode. Clipped to both bitmaps
  // (parts of source outside this bitmap are not copied either). Copying a
  // bitmap onto itself is not supported.
  void CopyRectTo(TBitmap32& target, int x, int y, const TRect& source) const;

  // ---- Drawing properties, used when this bitmap is drawn with DrawTo ----------

  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode mode) { FDrawMode = mode; }
  // 0..255, 255 at creation; values outside are clamped.
  uint8_t MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(int alpha) { FMasterAlpha = uint8_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha); }
  // sfNearest at creation.
  TStretchFilter StretchFilter() const { return FStretchFilter; }
  void SetStretchFilter(TStretchFilter filter) { FStretchFilter = filter; }
  // None at creation.
  const TPixelCombine& PixelCombine() const { return FPixelCombine; }
  void SetPixelCombine(TPixelCombine combine) { FPixelCombine = combine; }
  // None at creation.
  const TPixelAlpha& PixelAlpha() const { return FPixelAlpha; }
  void SetPixelAlpha(TPixelAlpha query) { FPixelAlpha = query; }

  // None at creation (see TDamageHook).
  void SetDamageHook(TDamageHook hook) { FDamage.Hook = hook; }
  // Reports a rectangle about to change to the hook, clipped; for drawing
  // code outside this class that writes through ScanLine.
  void NoteDamage(const TRect& rect) {
    if (FDamage.Hook) ReportDamage(rect);
  }

  // ---- Drawing this bitmap onto another ----------------------------------------

  // The whole bitmap onto target with its top-left corner at (x, y), unscaled,
  // by this bitmap's draw mode (with its master alpha, alpha query and combine).
  void DrawTo(TBitmap32& target, int x, int y) const;
  // The whole bitmap stretched into the rectangle dest of target.
  void DrawTo(TBitmap32& target, const TRect& dest) const;
  // The rectangle source of this bitmap stretched into the rectangle dest of
  // target, sampled by the stretch filter. The mapping is fixed by the whole
  // dest rectangle; then only the part of dest inside target is drawn. source is
  // first clipped to this bitmap. An empty or reversed source or dest, or a dest
  // wholly outside target, draws nothing. Drawing a bitmap onto itself is not
  // supported. Uses a scratch buffer of target that grows once, so repeated
  // draws allocate nothing.
  void DrawTo(TBitmap32& target, const TRect& dest, const TRect& source) const;

  // ---- Blended, clipped drawing of a colour -------------------------------------
  // The colour's alpha byte m blends it in: each colour byte of the target pixel
  // becomes (C * m + B * (255 - m)) div 255 and its alpha byte becomes 255.
  // Parts outside the bitmap are skipped.

  // One pixel.
  void SetPixelTS(int x, int y, TColor32 color);
  // The row y from column x1 to column x2, both included (in either order).
  void HorzLineTS(int x1, int y, int x2, TColor32 color);
  // A one-pixel Bresenham line from (x1, y1) to (x2, y2): n + 1 pixels with
  // n = max(|x2 - x1|, |y2 - y1|), one per step along the longer axis; the
  // other coordinate of step i is the start's plus i * (its difference) / n
  // rounded to nearest, halves away from the start. Without lastPixel the pixel
  // at (x2, y2) is not drawn, so a line whose ends coincide draws nothing.
  // Clipping drops pixels only: the pixels drawn are exactly those of the
  // unclipped line that lie inside.
  void LineTS(int x1, int y1, int x2, int y2, TColor32 color, bool lastPixel = true);

  // The filled, outlined ellipse of a GDI canvas in the bounding rectangle
  // (left, top, right, bottom), right and bottom excluded: the pixels of the
  // ellipse inscribed in that pixel box; those on its rim (with a 4-neighbour
  // outside) get pen, the inner ones brush. Written as they are, no blending.
  void Ellipse(int left, int top, int right, int bottom, TColor32 pen, TColor32 brush);

private:
  // Scratch rows for draws onto this bitmap; never copied with the bitmap.
  struct TScratch {
    std::vector<TColor32> Colors;
    std::vector<TColor32> Alphas;
    std::vector<TColor32> RowAlphas;
    std::vector<int> Columns;
    std::vector<int> Offsets;
    std::vector<uint64_t> Sums;
    TScratch() = default;
    TScratch(const TScratch&) {}
    TScratch& operator=(const TScratch&) { return *this; }
    TScratch(TScratch&&) noexcept = default;
    TScratch& operator=(TScratch&&) noexcept = default;
  };

  // The damage hook, left behind by copies.
  struct TOwnHook {
    TDamageHook Hook;
    TOwnHook() = default;
    TOwnHook(const TOwnHook&) {}
    TOwnHook& operator=(const TOwnHook&) { return *this; }
  };
  void ReportDamage(const TRect& rect);

  int FWidth = 0;
  int FHeight = 0;
  TPixelBuffer FBits;
  TDrawMode FDrawMode = TDrawMode::dmOpaque;
  uint8_t FMasterAlpha = 255;
  TStretchFilter FStretchFilter = TStretchFilter::sfNearest;
  TPixelCombine FPixelCombine;
  TPixelAlpha FPixelAlpha;
  TScratch FScratch;
  TOwnHook FDamage;
};

}  // namespace velmora
