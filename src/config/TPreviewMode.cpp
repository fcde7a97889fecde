#include "config/TPreviewMode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <stdexcept>

#include "scene/PreviewDraw.h"
#include "platform/TBitmap32.h"
#include "scene/TSceneRunner.h"
#include "x11/THackWindow.h"

namespace velmora {

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// The pixel value of a colour in the visual's channel masks.
unsigned long PixelValue(TColor32 color, const XImage& image) {
  auto channel = [](uint8_t value, unsigned long mask) -> unsigned long {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return (static_cast<unsigned long>(value) >> (8 - std::min(bits, 8))) << shift;
  };
  return channel(RedOf(color), image.red_mask) | channel(GreenOf(color), image.green_mask) |
         channel(BlueOf(color), image.blue_mask);
}

void PutBitmap(Display* display, Window window, const XWindowAttributes& attributes, const TBitmap32& picture) {
  XImage* image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(picture.Width()),
                               static_cast<unsigned>(picture.Height()), 32, 0);
  if (!image) throw std::runtime_error("cannot make a picture for the window");
  std::vector<char> data(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(picture.Height()));
  image->data = data.data();
  const bool sameLayout = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int y = 0; y < picture.Height(); ++y) {
    const TColor32* row = picture.ScanLine(y);
    if (sameLayout) {
      std::copy_n(row, picture.Width(), reinterpret_cast<TColor32*>(image->data + y * image->bytes_per_line));
      continue;
    }
    for (int x = 0; x < picture.Width(); ++x) XPutPixel(image, x, y, PixelValue(row[x], *image));
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.Width()),
            static_cast<unsigned>(picture.Height()));
  XFreeGC(display, gc);
  image->data = nullptr;  // the vector owns the pixels
  XDestroyImage(image);
}

}  // namespace

int TPreviewMode::Run(unsigned long window, const TOptions& options) {
  std::unique_ptr<THackWindow> host;
  try {
    host = std::make_unique<THackWindow>(window, options.WaitMs);
  } catch (const std::exception& e) {
    return Fail(std::string("The preview: ") + e.what() + ".");
  }
  const std::string gone = "The preview: the window " + THackWindow::Name(host->Window()) + " went away.";

  TSceneRunner::TOptions sceneOptions;
  sceneOptions.ProgramFileName = options.ProgramFileName;
  sceneOptions.TempFolder = options.TempFolder;
  TSceneRunner scene(sceneOptions);
  try {
    scene.OpenProjectOnly(options.ContainerFile);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  Display* display = host->Connection();
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, host->Window(), &attributes) || host->Poll() == THackWindow::TChange::hcGone)
    return Fail(gone);
  TBitmap32& background = scene.Project().Background;
  if (background.Empty() || attributes.width <= 0 || attributes.height <= 0) return 0;
  TBitmap32 picture(attributes.width, attributes.height);
  StretchOnto(background, picture);
  try {
    PutBitmap(display, host->Window(), attributes, picture);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  XSync(display, False);
  if (host->Poll() == THackWindow::TChange::hcGone) return Fail(gone);
  return 0;
}

}  // namespace velmora
