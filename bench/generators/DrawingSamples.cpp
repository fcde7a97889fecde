// Renders sample pictures of the drawing layer for a person to look at: a
// clock-like face (blended lines, anti-aliased quadrilaterals, the hub) and a
// picture drawn stretched, keyed, with an alpha channel and mirrored.
//   velmora-drawing-samples FOLDER
// writes FOLDER/drawing-sample.png and FOLDER/drawing-sample-bilinear.png.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Blend.h"
#include "platform/PngWriter.h"
#include "platform/Polygon32.h"
#include "platform/Resize.h"
#include "platform/TBitmap32.h"

namespace velmora {
namespace {

// Draws one 480 x 240 frame with the bitmap layer and saves it as PNG twice, unchanged and
// enlarged by ResizeBilinear. SampleFrame lays down a gradient, then the clock, the keyed picture
// and the streaks; the order matters because translucent pixels mix with what is already there.
// TPictureObject provides the combine and alpha callbacks by address, so it has to outlive the
// draws. The main function creates the folder first and turns exceptions into an error message and
// exit status 1.
void ThickLine(TPolygon32& Polygon, TBitmap32& b, int x1, int y1, int x2, int y2, TColor32 color, int w) {
  Polygon.Clear();
  // This quadrilateral reaches w pixels to the left and right of the line, and has no area when
  // the line is horizontal.
  for (TFloatPoint p : std::initializer_list<TFloatPoint>{
           {double(x1 - w), double(y1)}, {double(x1 + w), double(y1)}, {double(x2 + w), double(y2)}, {double(x2 - w), double(y2)}})
    Polygon.Add(p);
  Polygon.Draw(b, color);
  // The second one reaches w pixels up and down, which covers horizontal lines; the points of the
  // first must go before it is built.
  Polygon.Clear();
  for (TFloatPoint p : std::initializer_list<TFloatPoint>{
           {double(x1), double(y1 + w)}, {double(x1), double(y1 - w)}, {double(x2), double(y2 - w)}, {double(x2), double(y2 + w)}})
    Polygon.Add(p);
  Polygon.Draw(b, color);
}

// Degrees run clockwise from twelve o'clock: 90 degrees at radius 64 around (80, 80) gives (144,
// 80). The cosine is subtracted because y grows downwards.
std::pair<int, int> At(double degrees, double radius, int cx, int cy) {
  double a = degrees * M_PI / 180;
  return {int(std::lround(std::sin(a) * radius)) + cx, cy - int(std::lround(std::cos(a) * radius))};
}

// Alpha holds one byte per pixel, row by row, and Width must equal the picture's width for the
// lookup to hit the right one.
struct TPictureObject {
  TColor32 Key = 0;
  int Width = 0;
  std::vector<uint8_t> Alpha;
  void Combine(TColor32 F, TColor32& B, TColor32 M) const {
    // Key pixels leave the target untouched, so the background shows round the disc.
    if (F == Key) return;
    B = BlendRGB(F, B, M & 0xFF, M & 0xFF);
  }
  TColor32 PixelAlpha(int column, int row) const { return Alpha[size_t(row * Width + column)]; }
  // Reads the row from its other end: with Width 40, column 0 takes the alpha of column 39.
  TColor32 MirrorAlpha(int column, int row) const { return PixelAlpha(Width - 1 - column, row); }
};

// The sample frame: a gradient with the clock face, the picture drawn four
// ways and rain-like streaks over it.
TBitmap32 SampleFrame() {
  // Background: a gradient, so blends show.
  TBitmap32 frame(480, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 480; ++x) frame.SetPixel(x, y, Color32(uint8_t(x / 2), uint8_t(60 + y / 3), 140));

  // A clock face of 160 x 160 at the left.
  const int cx = 80, cy = 80, r = 70;
  const TColor32 white = 0xB4FFFFFF, shadow = 0x64000000;
  TBitmap32 clock(160, 160);
  TPolygon32 polygon;
  // The clock starts as a copy of the frame's own area, so its lines blend with the gradient and
  // copying it back to (20, 40) leaves no visible square.
  frame.CopyRectTo(clock, 0, 0, TRect{20, 40, 180, 200});
  for (int i = 1; i <= 60; ++i) {
    auto [ox, oy] = At(6 * i, r, cx, cy);
    // Hour marks start at 59.5, rounded to 60, and minute marks at 66.5, rounded to 67, so they
    // are 10 and 3 pixels long.
    auto [ix, iy] = At(6 * i, i % 5 == 0 ? std::lround(r * 8.5 / 10) : std::lround(19.0 * r / 20), cx, cy);
    if (i % 5 != 0) {
      clock.LineTS(ox + 1, oy + 1, ix + 1, iy + 1, shadow, false);
      clock.LineTS(ox, oy, ix, iy, white, false);
    } else {
      ThickLine(polygon, clock, ox + 1, oy + 1, ix + 1, iy + 1, shadow, 1);
      ThickLine(polygon, clock, ox, oy, ix, iy, white, 1);
    }
  }
  // The hands show 10:37:12; the hour hand's extra 18.5 degrees are 37 minutes at half a degree
  // each.
  auto [mx, my] = At(6 * 37, 64, cx, cy);
  ThickLine(polygon, clock, cx + 1, cy + 1, mx + 1, my + 1, 0x50000000, 1);
  ThickLine(polygon, clock, cx, cy, mx, my, white, 1);
  auto [hx, hy] = At(30 * 10 + 18.5, 40, cx, cy);
  ThickLine(polygon, clock, cx + 1, cy + 1, hx + 1, hy + 1, shadow, 1);
  ThickLine(polygon, clock, cx, cy, hx, hy, white, 1);
  auto [sx, sy] = At(6 * 12, 64, cx, cy);
  clock.LineTS(cx + 1, cy + 1, sx + 1, sy + 1, 0x50000000, false);
  clock.LineTS(cx, cy, sx, sy, white, false);
  // Drawn after the hands, so the hub covers the point where they meet.
  clock.Ellipse(cx - 4, cy - 4, cx + 4, cy + 4, Color32(0x70, 0x70, 0x70), 0xFFFFFFFF);
  clock.CopyRectTo(frame, 20, 40, clock.BoundsRect());

  // A 40 x 30 picture: a red disc on the key colour, with an alpha ramp from left to right.
  TPictureObject object{Color32(255, 255, 0), 40, {}};
  TBitmap32 picture(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // A radius of 12 around (14, 15); the strict comparison leaves out the rim, so row 15 spans
      // x = 3 to 25.
      bool disc = (x - 14) * (x - 14) + (y - 15) * (y - 15) < 144;
      picture.SetPixel(x, y, disc ? Color32(220, uint8_t(40 + 4 * y), 30) : object.Key);
      // Appended in the order PixelAlpha reads; the ramp runs from 40 to 40 + 39 * 5 = 235 and
      // fits a byte.
      object.Alpha.push_back(uint8_t(40 + x * 5));
    }
  picture.SetDrawMode(TDrawMode::dmCustom);
  picture.SetPixelCombine(MakePixelCombine<&TPictureObject::Combine>(&object));
  picture.SetPixelAlpha(MakePixelAlpha<&TPictureObject::PixelAlpha>(&object));
  picture.DrawTo(frame, TRect{200, 20, 320, 110});  // nearest, 3 x
  picture.SetStretchFilter(TStretchFilter::sfDraft);
  picture.DrawTo(frame, TRect{200, 130, 220, 145});  // draft, shrunk
  TBitmap32 mirror;
  mirror.SetPixelCombine(MakePixelCombine<&TPictureObject::Combine>(&object));
  // FlipHorz turns the bitmap's pixels, while object.Alpha keeps its order, so the query has to
  // mirror the column for the ramp to follow the picture.
  mirror.SetPixelAlpha(MakePixelAlpha<&TPictureObject::MirrorAlpha>(&object));
  mirror.Assign(picture);
  mirror.FlipHorz();
  mirror.DrawTo(frame, TRect{340, 20, 460, 110});
  // The target ends at x = 540 in a frame 480 wide, so 60 of its 120 columns fall outside.
  mirror.DrawTo(frame, TRect{420, 150, 540, 240});  // clipped at the right and bottom

  // Rain-like streaks.
  for (int i = 0; i < 60; ++i) {
    // Scatters the starts over x = 220 to 469 and y = 120 to 229: i = 1 gives (257, 173). The
    // lowest streaks run past the bottom edge, as they are 16 rows long.
    int x = 220 + (i * 37) % 250, y = 120 + (i * 53) % 110;
    // Leaving out the last pixel keeps the joint at (x + 3, y + 12) from being blended twice.
    frame.LineTS(x, y, x + 3, y + 12, Color32(227, 227, 227, 110), false);
    frame.LineTS(x + 3, y + 12, x + 4, y + 16, Color32(227, 227, 227, 215), false);
  }
  return frame;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  // A leading dash is refused, so an option such as --help prints the usage instead of becoming a
  // folder name.
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::fprintf(stderr, "Usage: velmora-drawing-samples FOLDER\n"
                         "Writes drawing-sample.png and drawing-sample-bilinear.png into FOLDER.\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    const velmora::TBitmap32 frame = velmora::SampleFrame();
    velmora::WritePng(frame, folder + "/drawing-sample.png");
    // Both sides grow by the same factor, 1100 / 480 = 550 / 240, about 2.29, so the shapes keep
    // their proportions.
    velmora::WritePng(velmora::ResizeBilinear(frame, 1100, 550), folder + "/drawing-sample-bilinear.png");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-drawing-samples: %s\n", e.what());
    return 1;
  }
  std::printf("wrote %s/drawing-sample.png and %s/drawing-sample-bilinear.png\n", folder.c_str(), folder.c_str());
  return 0;
}
