// velmora-demo-scene OUTDIR: draws the pictures of the demo saver, a lake
// below snow-capped mountains at sunset:
//   background.png  1280 x 720, the landscape; the lake shows the mirror image
//                   of what stands above it, as the player's reflection does
//   mask.png        the lake in three layer colours (calm bay, open water,
//                   wind-ruffled water), each reaching the far shore so that
//                   all three mirror about the same line
//   boat.png        a small sailing boat with a lantern, alpha edges and glow
//   gull-NN.png     eight frames of a gull beating its wings (for a GIF)
// Everything is computed from fixed seeds: the same pictures on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/PngWriter.h"
#include "platform/TBitmap32.h"

using namespace velmora;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Shore = 440;  // the far shore: first row of the lake
constexpr double SunX = 905, SunY = Shore - 112, SunRadius = 22;

struct TRgb {
  double R = 0, G = 0, B = 0;
};

TRgb Hex(uint32_t c) { return {double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)}; }
TRgb Mix(const TRgb& a, const TRgb& b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
TRgb Scale(const TRgb& a, double k) { return {a.R * k, a.G * k, a.B * k}; }
TRgb Add(const TRgb& a, const TRgb& b) { return {a.R + b.R, a.G + b.G, a.B + b.B}; }
uint8_t Channel(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
TColor32 ToColor(const TRgb& c, double alpha = 1.0) {
  return Color32(Channel(c.R), Channel(c.G), Channel(c.B), Channel(alpha * 255));
}
TRgb FromColor(TColor32 c) { return {double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)}; }
double Smooth(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Value noise on an integer lattice, smoothly interpolated; fbm sums octaves.
double Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}
double Noise(double x, double y, int seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  const double c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
double Fbm(double x, double y, int seed, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + i * 31);
    norm += amp;
    amp *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / norm;
}

// ------------------------------------------------------------------ sky

TRgb SkyGradient(double v) {
  struct TStop {
    double At;
    uint32_t Color;
  };
  static const TStop stops[] = {{0.00, 0x0B1634}, {0.30, 0x273870}, {0.58, 0x7A5488},
                                {0.80, 0xD9786A}, {0.93, 0xF3A867}, {1.00, 0xF9CF8E}};
  for (size_t i = 1; i < std::size(stops); ++i)
    if (v <= stops[i].At)
      return Mix(Hex(stops[i - 1].Color), Hex(stops[i].Color),
                 Smooth(0, 1, (v - stops[i - 1].At) / (stops[i].At - stops[i - 1].At)));
  return Hex(stops[std::size(stops) - 1].Color);
}

TRgb SkyAt(int x, int y) {
  const double v = double(y) / Shore;
  TRgb c = SkyGradient(v);
  // The sun's glow: a tight halo and a wide warm wash.
  const double d = std::hypot((x - SunX) * 0.8, y - SunY);
  c = Add(c, Scale(Hex(0xFFD9A0), 0.75 * std::exp(-d / 55)));
  c = Add(c, Scale(Hex(0xFF9C6A), 0.28 * std::exp(-d / 260)));
  // Long thin clouds lit from below by the sun.
  const double n = Fbm(x / 340.0, y / 26.0, 7, 6);
  const double band = Smooth(0.12, 0.3, v) * (1 - Smooth(0.72, 0.9, v));
  const double cover = Smooth(0.52, 0.72, n) * band;
  if (cover > 0) {
    const double lit = std::exp(-std::abs(x - SunX) / 520.0);
    TRgb cloud = Mix(Hex(0x4A3A6A), Hex(0xF49A78), 0.35 + 0.55 * v);
    cloud = Mix(cloud, Hex(0xFFD3A0), 0.45 * lit * Smooth(0.4, 0.8, v));
    c = Mix(c, cloud, 0.8 * cover);
  }
  // Stars in the dark top of the sky.
  if (Hash(x, y, 99) > 0.9982) c = Mix(c, Hex(0xFFFFFF), 0.9 * (1 - Smooth(0.05, 0.45, v)));
  // The sun's disc.
  const double r = std::hypot(x - SunX, y - SunY);
  if (r < SunRadius + 1.5) c = Mix(c, Hex(0xFFF6DE), Smooth(SunRadius + 1.5, SunRadius - 1.5, r));
  return c;
}

// ------------------------------------------------------------ mountains

struct TRange {
  double Base;      // row of the range's foot line
  double Height;    // largest rise above it
  double Scale;     // horizontal feature size
  int Seed;
  uint32_t Rock;    // body colour
  uint32_t Haze;    // colour it fades into near its foot
  double Snow;      // rise above which the peaks are white (0: none)
};

double RidgeRow(const TRange& m, double x, int octaves = 7) {
  const double n = Fbm(x / m.Scale, 0.5, m.Seed, octaves);
  const double peaks = std::pow(std::clamp(n * 1.35 - 0.2, 0.0, 1.0), 1.6);
  return m.Base - m.Height * peaks;
}

// Draws a range over the picture; lit from the sun's side, hazy at its foot.
void DrawRange(TBitmap32& pic, const TRange& m) {
  for (int x = 0; x < Width; ++x) {
    const double top = RidgeRow(m, x);
    // Light from the broad shape of the range only, so that the slopes are
    // shaded in wide faces; > 0: the ground falls to the right.
    const double slope = (RidgeRow(m, x + 6, 4) - RidgeRow(m, x - 6, 4)) / 12.0;
    const double facing = x < SunX ? -slope : slope;  // > 0: faces away from the sun
    const double light = std::clamp(1.0 - 0.9 * facing, 0.7, 1.3);
    for (int y = std::max(0, int(std::floor(top))); y < Shore; ++y) {
      const double cover = std::clamp(y + 1 - top, 0.0, 1.0);  // anti-aliased ridge line
      const double rise = m.Base - y;
      // The faces catch the light near the crest; lower down they fade
      // into an even, slightly darker body.
      const double depth = y - top;
      const double shade = 1.0 + (light - 1.0) * std::exp(-depth / 22.0) - 0.12 * Smooth(0, 90, depth);
      TRgb c = Scale(Hex(m.Rock), shade);
      c = Scale(c, 1.0 + 0.18 * (Fbm(x / 4.0, y / 4.0, m.Seed + 5, 3) - 0.5));
      if (m.Snow > 0) {
        const double snow = Smooth(m.Snow - 10, m.Snow + 12, rise + 14 * (Fbm(x / 14.0, y / 6.0, m.Seed + 9, 3) - 0.5));
        c = Mix(c, Scale(Hex(0xF2D4DC), light), 0.85 * snow);
      }
      c = Mix(c, Hex(m.Haze), 0.75 * Smooth(m.Base - m.Height * 0.45, m.Base + 4, y));
      const TRgb under = FromColor(pic.Pixel(x, y));
      pic.SetPixel(x, y, ToColor(Mix(under, c, cover)));
    }
  }
}

// Dark fir trees along the near shore, on top of the nearest hills.
void DrawTreeLine(TBitmap32& pic) {
  std::vector<double> top(Width, Shore);
  for (int i = 0; i < 420; ++i) {
    const double cx = Hash(i, 1, 41) * Width;
    const double h = 8 + 18 * Hash(i, 2, 41) * (0.4 + 0.6 * Fbm(cx / 120.0, 0, 43, 3));
    const double foot = Shore - 2 - 4 * Hash(i, 3, 41);
    const double halfWidth = h * 0.28;
    for (int x = int(cx - halfWidth) - 1; x <= int(cx + halfWidth) + 1; ++x) {
      if (x < 0 || x >= Width) continue;
      const double tip = foot - h + h * std::abs(x - cx) / halfWidth;
      top[size_t(x)] = std::min(top[size_t(x)], tip);
    }
  }
  for (int x = 0; x < Width; ++x)
    for (int y = int(std::floor(top[size_t(x)])); y < Shore; ++y) {
      const double cover = std::clamp(y + 1 - top[size_t(x)], 0.0, 1.0);
      const TRgb under = FromColor(pic.Pixel(x, y));
      const TRgb tree = Mix(Hex(0x141829), Hex(0x2A2440), 0.3 * Smooth(Shore - 30, Shore, y));
      pic.SetPixel(x, y, ToColor(Mix(under, tree, cover)));
    }
}

// --------------------------------------------------------------- lake

// The near shore in the lower left: a dark bank with reeds. Returns for every
// pixel how much of it the bank covers (0..1).
std::vector<double> DrawForeground(TBitmap32& pic) {
  std::vector<double> cover(size_t(Width) * Height, 0.0);
  auto put = [&](int x, int y, const TRgb& c, double a) {
    if (x < 0 || y < 0 || x >= Width || y >= Height || a <= 0) return;
    const size_t i = size_t(y) * Width + size_t(x);
    cover[i] = std::max(cover[i], std::min(a, 1.0));
    pic.SetPixel(x, y, ToColor(Mix(FromColor(pic.Pixel(x, y)), c, std::min(a, 1.0))));
  };
  // The bank: its edge falls from the left border to the bottom.
  for (int x = 0; x < 620; ++x) {
    const double t = x / 620.0;
    const double edge = Height - 150 * std::pow(1 - t, 1.7) - 18 * (Fbm(x / 40.0, 3, 61, 4) - 0.5) + 6;
    for (int y = int(std::floor(edge)); y < Height; ++y) {
      const double a = std::clamp(y + 1 - edge, 0.0, 1.0);
      const TRgb ground = Mix(Hex(0x1A1726), Hex(0x0A0A12), Smooth(edge, edge + 60, y));
      put(x, y, Scale(ground, 0.9 + 0.25 * Fbm(x / 6.0, y / 6.0, 63, 3)), a);
    }
  }
  // Reeds and rushes: thin curved stems, some with a seed head.
  for (int i = 0; i < 70; ++i) {
    const double baseX = 10 + 430 * std::pow(Hash(i, 5, 71), 1.3);
    const double baseY = Height - 150 * std::pow(1 - baseX / 620.0, 1.7) + 14;
    const double h = 40 + 110 * Hash(i, 6, 71) * (1 - baseX / 700.0);
    const double bend = (Hash(i, 7, 71) - 0.35) * 0.5;
    const TRgb stem = Mix(Hex(0x0E0C16), Hex(0x2B2232), 0.5 * Hash(i, 8, 71));
    for (int s = 0; s <= int(h); ++s) {
      const double t = s / h;
      const double x = baseX + bend * h * t * t;
      const double y = baseY - s;
      const double w = 1.6 * (1 - 0.7 * t);
      for (int dx = int(std::floor(x - w)); dx <= int(std::ceil(x + w)); ++dx)
        put(dx, int(y), stem, std::clamp(w + 0.5 - std::abs(dx - x), 0.0, 1.0));
    }
    if (Hash(i, 9, 71) < 0.4) {
      const double tx = baseX + bend * h, ty = baseY - h + 9;
      for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          put(int(tx) + dx, int(ty) + dy, Hex(0x1D1520),
              std::clamp(1.0 - std::hypot(dx / 2.6, dy / 8.0), 0.0, 1.0) * 1.6);
    }
  }
  return cover;
}

// The three water layers of a lake pixel: a calm bay on the left, open water,
// and wind-ruffled water spreading from the right; all reach the far shore.
int WaterLayer(int x, int y) {
  const double depth = y - Shore;
  const double bay = 330 + 40 * std::sin(depth / 23.0) + 60 * (Fbm(depth / 30.0, 1, 81, 3) - 0.5) - 0.5 * depth;
  const double wind = 960 - 1.15 * depth + 50 * std::sin(depth / 17.0 + 1) + 60 * (Fbm(depth / 25.0, 2, 83, 3) - 0.5);
  if (x < bay) return 1;
  if (x > wind) return 3;
  return 2;
}

// ------------------------------------------------------------- objects

// A sailing boat seen from the side, with a warm lantern at the stern; soft
// alpha edges, the lantern's glow and a faint glimmer on the water below it.
TBitmap32 DrawBoat() {
  const int w = 96, h = 92;
  TBitmap32 boat(w, h);
  boat.Fill(0);
  constexpr int S = 4;  // supersampling per axis
  auto inside = [](double x, double y) -> int {
    // Hull: a curved trapezoid. Sails: two triangles beside the mast.
    if (y >= 58 && y <= 70) {
      const double t = (y - 58) / 12.0;
      const double left = 10 + 14 * t * t, right = 88 - 8 * t;
      if (x >= left && x <= right) return 1;
    }
    if (x >= 46 && x <= 48 && y >= 8 && y <= 58) return 2;                          // mast
    if (y >= 12 && y <= 54 && x >= 49 && x <= 49 + (y - 12) * 0.78) return 3;         // main sail
    if (y >= 18 && y <= 54 && x <= 45 && x >= 45 - (y - 18) * 0.55) return 4;         // jib
    return 0;
  };
  const TRgb colours[] = {{}, Hex(0x15121C), Hex(0x1E1A24), Hex(0xE9C9A8), Hex(0xD8AE92)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRgb sum;
      int hits = 0;
      for (int sy = 0; sy < S; ++sy)
        for (int sx = 0; sx < S; ++sx) {
          const int k = inside(x + (sx + 0.5) / S, y + (sy + 0.5) / S);
          if (k == 0) continue;
          TRgb c = colours[k];
          if (k >= 3) c = Scale(c, 0.8 + 0.3 * (x - 30) / 40.0);  // sails lit from the right
          sum = Add(sum, c);
          ++hits;
        }
      if (hits > 0) boat.SetPixel(x, y, ToColor(Scale(sum, 1.0 / hits), double(hits) / (S * S)));
    }
  // The lantern and its glow, and the glimmer it throws on the water.
  const double lx = 20, ly = 54;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x - lx, (y - ly) * 1.1);
      double glow = 0.85 * std::exp(-d / 5.5);
      if (y > 70) glow += 0.35 * std::exp(-std::abs(x - lx) / 5.0) * std::exp(-(y - 70) / 9.0) *
                          (0.6 + 0.4 * std::sin(y * 1.7));
      if (glow < 0.02) continue;
      const TColor32 old = boat.Pixel(x, y);
      const double a0 = (old >> 24) / 255.0;
      const double a = a0 + glow * (1 - a0);
      const TRgb c = Mix(FromColor(old), Hex(0xFFC66E), glow / std::max(a, 1e-6));
      boat.SetPixel(x, y, ToColor(c, std::min(a, 1.0)));
    }
  return boat;
}

// One frame of a gull in flight: body, head and two wings whose tips rise
// and fall with the phase. Crisp edges (a GIF keeps one transparent colour).
TBitmap32 DrawGull(double phase) {
  const int w = 56, h = 32;
  TBitmap32 gull(w, h);
  gull.Fill(0);
  const double lift = std::sin(phase);  // 1: wings up, -1: wings down
  const double cx = 28, cy = 17;
  auto wingY = [&](double dx) {
    // The wing rises from the body to the elbow, then bends to the tip.
    const double u = std::abs(dx) / 26.0;
    return cy - lift * 11 * std::sin(std::min(u, 1.0) * 2.2) + 3 * u * u;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      bool on = (dx * dx) / 64 + (dy * dy) / 5.5 <= 1;                      // body
      on = on || std::hypot(dx - 8, dy + 1.5) <= 2.6;                      // head
      if (std::abs(dx) <= 26 && std::abs(dx) >= 2) {
        const double thick = 2.6 * (1 - std::abs(dx) / 30.0) + 0.6;
        on = on || std::abs(y + 0.5 - wingY(dx)) <= thick;
      }
      if (on) gull.SetPixel(x, y, Color32(0x26, 0x22, 0x30, 0xFF));
    }
  return gull;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "Usage: velmora-demo-scene OUTDIR\n"
      "Draws the demo saver's pictures into the folder OUTDIR, which must exist.\n"
      "\n"
      "  --help   this text\n";
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
  std::string problem;
  if (argc < 2)
    problem = "OUTDIR is missing";
  else if (argc > 2)
    problem = "more than one OUTDIR";
  else if (argv[1][0] == '-')
    problem = std::string("unknown option ") + argv[1];
  if (!problem.empty()) {
    std::fprintf(stderr, "velmora-demo-scene: %s\n", problem.c_str());
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  try {
    TBitmap32 pic(Width, Height);
    for (int y = 0; y < Shore; ++y)
      for (int x = 0; x < Width; ++x) pic.SetPixel(x, y, ToColor(SkyAt(x, y)));
    const TRange ranges[] = {
        {Shore - 60, 230, 260, 11, 0x6B5B8C, 0xC98F96, 105},
        {Shore - 20, 170, 170, 13, 0x3E3767, 0xA7788C, 85},
        {Shore - 2, 70, 110, 17, 0x221F3C, 0x6F5474, 0},
    };
    for (const TRange& r : ranges) DrawRange(pic, r);
    DrawTreeLine(pic);
    // The lake: the mirror image of the land and sky about the far shore,
    // which is also what the player's reflection shows.
    for (int y = Shore; y < Height; ++y)
      for (int x = 0; x < Width; ++x) pic.SetPixel(x, y, pic.Pixel(x, 2 * Shore - y - 1));
    const std::vector<double> bank = DrawForeground(pic);

    TBitmap32 mask(Width, Height);
    mask.Fill(Color32(0, 0, 0));
    const TColor32 layerColours[] = {0, Color32(255, 0, 0), Color32(255, 0, 255), Color32(0, 0, 255)};
    for (int y = Shore; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if (bank[size_t(y) * Width + size_t(x)] < 0.5) mask.SetPixel(x, y, layerColours[WaterLayer(x, y)]);

    WritePng(pic, out + "background.png");
    WritePng(mask, out + "mask.png");
    WritePng(DrawBoat(), out + "boat.png", TPngAlpha::Keep);
    for (int i = 0; i < 8; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "gull-%02d.png", i);
      WritePng(DrawGull(2 * M_PI * i / 8), out + name, TPngAlpha::Keep);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-demo-scene: %s\n", e.what());
    return 1;
  }
}
