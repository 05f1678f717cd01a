/*
 * Checks that picture files load as ARGB pixels, top row first, scaled to the size asked for, and
 * that failures come back as Io errors. Each test writes its own small files into a scratch
 * folder.
 */
#include "pellora/platform/image_file.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace pellora::platform;
using namespace pellora::platform::testing;

namespace {
// Rows follow one another without gaps: in a 3 wide image, (2, 1) is index 5.
std::uint32_t at(const Image& img, int x, int y) { return img.argb[static_cast<std::size_t>(y) * img.width + x]; }
}  // namespace

TEST(ImageFile, BmpIsReadTopRowFirstAndStretched) {
  ScratchDir dir;
  // Three pixels wide (rows padded), top row red, bottom row blue.
  write_bmp(dir / "hero.bmp", {{0xFF0000, 0xFF0000, 0xFF0000}, {0x0000FF, 0x0000FF, 0x0000FF}});
  auto img = load_image_file(dir / "hero.bmp", 3, 2);
  ASSERT_TRUE(img) << img.error().text;
  // The bitmap's colours have no alpha, so loading must add a full 0xFF.
  EXPECT_EQ(at(*img, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(at(*img, 2, 1), 0xFF0000FFu);
  auto big = load_image_file(dir / "hero.bmp", 30, 20);
  ASSERT_TRUE(big) << big.error().text;
  EXPECT_EQ(big->width, 30);
  EXPECT_EQ(big->height, 20);
  // Rows 1 and 18 lie far from the seam at row 10, where smoothing could blend red and blue.
  EXPECT_EQ(at(*big, 15, 1), 0xFFFF0000u);
  EXPECT_EQ(at(*big, 15, 18), 0xFF0000FFu);
}

TEST(ImageFile, IconIsReadWithAlphaAtTheAskedSize) {
  ScratchDir dir;
  write_ico(dir / "app.ico", solid(16, 16, 0xFF0D9488));
  auto img = load_image_file(dir / "app.ico", 64, 64);
  ASSERT_TRUE(img) << img.error().text;
  EXPECT_EQ(img->width, 64);
  EXPECT_EQ(img->argb.size(), 64u * 64u);
  // One solid colour makes the expected pixel the same however the 16 pixel icon is scaled.
  EXPECT_EQ(at(*img, 32, 32), 0xFF0D9488u);
}

TEST(ImageFile, UnreadablePicturesAreErrors) {
  ScratchDir dir;
  // Starts with the right two letters but ends long before a full header.
  write_bytes(dir / "junk.bmp", {'B', 'M', 1, 2, 3});
  write_bmp(dir / "ok.bmp", solid(2, 2, 0x123456));
  struct Case {
    const char* name;
    std::filesystem::path path;
    int w, h;
  };
  // The zero size case uses a good file, so the size alone must cause the error.
  for (const Case& tc : {Case{"missing", dir / "none.bmp", 4, 4}, Case{"garbage", dir / "junk.bmp", 4, 4},
                         Case{"zero size", dir / "ok.bmp", 0, 4}}) {
    auto img = load_image_file(tc.path, tc.w, tc.h);
    ASSERT_FALSE(img) << tc.name;
    EXPECT_EQ(img.error().kind, pellora::common::ErrorKind::Io) << tc.name;
  }
}
