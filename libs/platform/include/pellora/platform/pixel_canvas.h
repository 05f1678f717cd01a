// A small software rasteriser for the native windows: solid rectangles, rounded rectangles with a
// one-pixel outline, and image blits, painted into a 32-bit pixel buffer that can be checked without a
// display and put on screen as it is.
#pragma once

#include <cstdint>
#include <vector>

namespace pellora::platform {

// A colour as 0x00RRGGBB.
struct Rgb {
  std::uint32_t value = 0;
  static constexpr Rgb hex(std::uint32_t rrggbb) { return Rgb{rrggbb & 0xFFFFFFu}; }
  constexpr std::uint8_t r() const { return static_cast<std::uint8_t>(value >> 16); }
  constexpr std::uint8_t g() const { return static_cast<std::uint8_t>(value >> 8); }
  constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(value); }
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Left, top, right, bottom; right and bottom are outside. A rectangle whose right edge is not right of
// its left edge (or bottom not below top) is empty: it covers no pixel and is never swapped or wrapped.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr int width() const { return empty() ? 0 : right - left; }
  constexpr int height() const { return empty() ? 0 : bottom - top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// An image as rows of 0xAARRGGBB pixels, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class PixelCanvas {
 public:
  // A canvas of width × height pixels, all set to `background`. Sizes below 0 count as 0.
  PixelCanvas(int width, int height, Rgb background = Rgb::hex(0xFFFFFF));

  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at (x, y); black outside the canvas.
  Rgb at(int x, int y) const;
  // Rows of 0x00RRGGBB, top row first, width() pixels each.
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

  // Fills the rectangle (clipped to the canvas).
  void fill_rect(const Rect& r, Rgb colour);
  // A rounded rectangle: filled with `fill` and outlined one pixel wide with `outline`. The corners are
  // quarter ellipses of ellipse_width × ellipse_height (reduced to the rectangle's size when larger).
  // An empty rectangle paints nothing.
  void round_rect(const Rect& r, int ellipse_width, int ellipse_height, Rgb fill, Rgb outline);
  // Copies `image` with its top-left corner at (x, y), clipped to the canvas; pixels that are not
  // fully opaque are blended over what is there.
  void blit(const Image& image, int x, int y);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace pellora::platform
