/*
 * Draws filled shapes and images into a block of pixels in memory, stored row after row as
 * 0xRRGGBB values. The drawing methods work directly on that block and clip to its bounds, so
 * callers may pass rectangles and positions that reach beyond it. What is drawn later covers or
 * blends with what is there.
 */
#include "pellora/platform/pixel_canvas.h"

#include <algorithm>

namespace pellora::platform {

PixelCanvas::PixelCanvas(int width, int height, Rgb background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background.value) {}

Rgb PixelCanvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
  return Rgb{pixels_[static_cast<std::size_t>(y) * width_ + x]};
}

void PixelCanvas::fill_rect(const Rect& r, Rgb colour) {
  if (r.empty()) return;
  int left = std::max(r.left, 0), right = std::min(r.right, width_);
  int top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
  for (int y = top; y < bottom; ++y) {
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    // A rectangle left of the canvas, say from -5 to -2, clips to left 0 and right -2. Taking the
    // larger as the end makes that an empty range instead of a reversed one.
    std::fill(row + left, row + std::max(left, right), colour.value);
  }
}

namespace {

// Whether the centre of pixel (x, y) lies inside the rounded rectangle.
struct RoundShape {
  Rect r;
  double rx, ry;  // corner radii

  // Only pixels in the four corner areas need the ellipse test; the others return early. With a 10
  // by 10 rectangle at the origin and radii of 5, pixel (0, 0) gives 0.81 + 0.81 = 1.62 and is
  // outside, while (1, 1) gives 0.49 + 0.49 = 0.98 and is inside.
  bool contains(int x, int y) const {
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
    double px = x + 0.5, py = y + 0.5;
    double cx, cy;
    if (px < r.left + rx) cx = r.left + rx;
    else if (px > r.right - rx) cx = r.right - rx;
    else return true;
    if (py < r.top + ry) cy = r.top + ry;
    else if (py > r.bottom - ry) cy = r.bottom - ry;
    else return true;
    double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  }
};

}  // namespace

void PixelCanvas::round_rect(const Rect& r, int ellipse_width, int ellipse_height, Rgb fill, Rgb outline) {
  if (r.empty()) return;
  // The ellipse sizes are full diameters, so they may not exceed the rectangle; the shape takes
  // half of each as its radius.
  int ew = std::clamp(ellipse_width, 0, r.width());
  int eh = std::clamp(ellipse_height, 0, r.height());
  if (ew == 0 || eh == 0) ew = eh = 0;
  RoundShape shape{r, ew / 2.0, eh / 2.0};
  if (ew == 0) shape.rx = shape.ry = 1e-9;  // square corners: only the outermost pixel centre test matters
  int top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
  int left = std::max(r.left, 0), right = std::min(r.right, width_);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!shape.contains(x, y)) continue;
      // An outline pixel is one inside the shape with a direct neighbour outside it. The
      // neighbours are tested against the unclipped shape, so no outline appears where the canvas
      // merely cuts the rectangle off.
      bool edge = !shape.contains(x - 1, y) || !shape.contains(x + 1, y) || !shape.contains(x, y - 1) ||
                  !shape.contains(x, y + 1);
      pixels_[static_cast<std::size_t>(y) * width_ + x] = edge ? outline.value : fill.value;
    }
  }
}

void PixelCanvas::blit(const Image& image, int x, int y) {
  if (image.width <= 0 || image.height <= 0) return;
  // The loops index by width and height alone, so an image with fewer pixels than it claims is not
  // drawn.
  if (image.argb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) return;
  // Limits the source range to what lands on the canvas. An image 10 wide at x = -3 on a canvas 5
  // wide uses columns 3 to 7, which land on 0 to 4.
  int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  int sx1 = std::min(image.width, width_ - x), sy1 = std::min(image.height, height_ - y);
  for (int sy = sy0; sy < sy1; ++sy) {
    for (int sx = sx0; sx < sx1; ++sx) {
      std::uint32_t src = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
      std::uint32_t& dst = pixels_[static_cast<std::size_t>(sy + y) * width_ + (sx + x)];
      std::uint32_t a = src >> 24;
      if (a == 255) {
        dst = src & 0xFFFFFFu;
      } else if (a != 0) {
        std::uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
          // Mixes by alpha, and adding 127 rounds to the nearest value: 200 over 100 with alpha
          // 128 is (25600 + 12700 + 127) / 255 = 150.
          out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
        }
        dst = out;
      }
    }
  }
}

}  // namespace pellora::platform
