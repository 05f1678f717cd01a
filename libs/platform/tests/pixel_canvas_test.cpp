#include "pellora/platform/pixel_canvas.h"

#include <gtest/gtest.h>

using namespace pellora::platform;

namespace {
constexpr Rgb kBg = Rgb::hex(0x101010);
constexpr Rgb kFill = Rgb::hex(0x00FF00);
constexpr Rgb kPen = Rgb::hex(0x000000);

int count(const PixelCanvas& c, Rgb colour) {
  int n = 0;
  for (auto p : c.pixels()) n += p == colour.value;
  return n;
}
}  // namespace

TEST(PixelCanvas, FillRectCoversLeftTopButNotRightBottomAndClips) {
  PixelCanvas c(10, 8, kBg);
  c.fill_rect({2, 3, 5, 6}, kFill);
  EXPECT_EQ(c.at(2, 3), kFill);
  EXPECT_EQ(c.at(4, 5), kFill);
  EXPECT_EQ(c.at(5, 5), kBg);
  EXPECT_EQ(c.at(4, 6), kBg);
  EXPECT_EQ(count(c, kFill), 9);

  PixelCanvas clipped(10, 8, kBg);
  clipped.fill_rect({-5, -5, 3, 2}, kFill);
  clipped.fill_rect({8, 6, 100, 100}, kFill);
  EXPECT_EQ(count(clipped, kFill), 3 * 2 + 2 * 2);
}

TEST(PixelCanvas, ReversedOrEmptyRectanglesPaintNothing) {
  struct Case {
    const char* name;
    Rect r;
  };
  for (const Case& tc : {Case{"right left of left", {52, 0, 49, 5}}, Case{"bottom above top", {0, 5, 5, 2}},
                         Case{"zero width", {3, 0, 3, 5}}, Case{"far outside", {-100, -100, -50, -50}}}) {
    PixelCanvas c(60, 10, kBg);
    c.fill_rect(tc.r, kFill);
    c.round_rect(tc.r, 12, 12, kFill, kPen);
    EXPECT_EQ(count(c, kBg), 600) << tc.name;
  }
}

TEST(PixelCanvas, RoundRectHasOutlineFillAndRoundedCorners) {
  PixelCanvas c(40, 30, kBg);
  c.round_rect({5, 5, 35, 25}, 12, 12, kFill, kPen);
  // Straight edges carry the pen, the middle the brush; right and bottom edges are outside.
  EXPECT_EQ(c.at(20, 5), kPen);
  EXPECT_EQ(c.at(20, 24), kPen);
  EXPECT_EQ(c.at(5, 15), kPen);
  EXPECT_EQ(c.at(34, 15), kPen);
  EXPECT_EQ(c.at(35, 15), kBg);
  EXPECT_EQ(c.at(20, 25), kBg);
  EXPECT_EQ(c.at(20, 15), kFill);
  // The corner pixels lie outside the quarter ellipses.
  for (auto [x, y] : {std::pair{5, 5}, {34, 5}, {5, 24}, {34, 24}}) EXPECT_EQ(c.at(x, y), kBg) << x << "," << y;
  // An ellipse larger than the rectangle is reduced to it: a small rectangle is still painted.
  PixelCanvas small(20, 20, kBg);
  small.round_rect({2, 2, 9, 20}, 12, 12, kFill, kPen);
  EXPECT_EQ(small.at(5, 10), kFill);
  EXPECT_EQ(small.at(2, 10), kPen);
  EXPECT_EQ(small.at(8, 10), kPen);
  EXPECT_EQ(small.at(9, 10), kBg);
}

TEST(PixelCanvas, SquareCornersWhenEllipseIsZero) {
  PixelCanvas c(10, 10, kBg);
  c.round_rect({1, 1, 9, 9}, 0, 0, kFill, kPen);
  EXPECT_EQ(c.at(1, 1), kPen);
  EXPECT_EQ(c.at(8, 8), kPen);
  EXPECT_EQ(c.at(4, 4), kFill);
  EXPECT_EQ(count(c, kPen), 28);
}

TEST(PixelCanvas, BlitClipsAndBlends) {
  Image img{3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00FFFFFF, 0xFF123456}};
  PixelCanvas c(4, 4, Rgb::hex(0x000000));
  c.blit(img, 2, -1);                         // the top row and the last column fall outside
  EXPECT_EQ(c.at(2, 0), Rgb::hex(0x808080));  // half white over black
  EXPECT_EQ(c.at(3, 0), Rgb::hex(0x000000));  // fully transparent
  EXPECT_EQ(c.at(2, 1), Rgb::hex(0x000000));
  c.blit(img, 0, 2);
  EXPECT_EQ(c.at(0, 2), Rgb::hex(0xFF0000));
  EXPECT_EQ(c.at(2, 3), Rgb::hex(0x123456));
  // A short pixel vector is refused rather than read past its end.
  Image broken{10, 10, {0xFFFFFFFF}};
  PixelCanvas d(4, 4, kBg);
  d.blit(broken, 0, 0);
  EXPECT_EQ(count(d, kBg), 16);
}
