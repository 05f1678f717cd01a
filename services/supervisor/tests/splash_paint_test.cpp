/*
 * Renders splash frames into memory and compares pixels, rectangles and text entries with fixed
 * expectations, so no window is needed. Most cases pass a BootstrapState straight to
 * paint_bootstrap_frame and inspect the returned canvas and text list. The bar is checked twice:
 * as rectangles from progress_bar_rects, and as one painted pixel row that bar_row turns into
 * letters and expected_row builds independently. The last case covers the stored state, which
 * belongs to the calling thread.
 */
#include "splash/splash_paint.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pellora::supervisor;
using pellora::platform::Image;
using pellora::platform::Rect;
using pellora::platform::Rgb;

namespace {

constexpr Rgb kTeal = Rgb::hex(0x0D9488);
constexpr Rgb kTrack = Rgb::hex(0x084541);
constexpr Rgb kWhite = Rgb::hex(0xFFFFFF);
constexpr Rgb kYellow = Rgb::hex(0xFACC5B);
constexpr Rgb kPen = Rgb::hex(0x000000);
constexpr int kMidRow = 521;  // the middle row of the bar

// The run of the bar row from x = 45 to 775, as one letter per pixel.
std::string bar_row(const SplashFrame& f) {
  std::string out;
  for (int x = 45; x < 775; ++x) {
    Rgb c = f.canvas.at(x, kMidRow);
    // A colour outside the palette becomes '?', which expected_row never produces, so a stray
    // pixel fails the comparison and shows its position in the printed string.
    out += c == kTeal ? 't' : c == kTrack ? 'k' : c == kWhite ? 'w' : c == kYellow ? 'y' : c == kPen ? '|' : '?';
  }
  return out;
}

// Both ends are exclusive, so a bar's right outline sits at end - 1. For 2 % the ends are 66 and
// 56: yellow has outlines at 52 and 55, white shows from 56 to 64 with its outline at 65, and
// track follows from 66.
std::string expected_row(int white_end, int yellow_end) {
  // 45..51 teal, track outline at 52, then the bars, then the track up to its outline at 767, then teal.
  std::string out(7, 't');
  for (int x = 52; x < 768; ++x) {
    char c = 'k';
    if (x < white_end) c = x == 52 || x == white_end - 1 ? '|' : 'w';
    // Yellow is applied after white because it lies on top; the track outline comes last and
    // overrides both.
    if (x < yellow_end) c = x == 52 || x == yellow_end - 1 ? '|' : 'y';
    if (x == 52 || x == 767) c = '|';
    out += c;
  }
  out += std::string(775 - 768, 't');
  return out;
}

}  // namespace

TEST(SplashPaint, BarWidthFollowsThePercentage) {
  struct Case {
    std::uint32_t percent;
    int white_end, yellow_end;  // 0: not drawn
  };
  // The track is 716 pixels wide from x = 52, so white ends at 52 + 716 * percent / 100, rounded
  // down: 1 % gives 59 and 50 % gives 410. Yellow ends 10 pixels earlier. 150 % has the same ends
  // as 100 %, which shows the cap.
  for (const Case& tc :
       {Case{0, 0, 0}, Case{1, 59, 0}, Case{2, 66, 56}, Case{50, 410, 400}, Case{100, 768, 758}, Case{150, 768, 758}}) {
    BootstrapState state{"Schritt", tc.percent};
    SplashFrame f = paint_bootstrap_frame(state, nullptr);
    EXPECT_EQ(bar_row(f), expected_row(tc.white_end, tc.yellow_end)) << tc.percent << "%";
  }
}

TEST(SplashPaint, BarRectanglesNeverHaveANegativeWidth) {
  // At 1 % the yellow bar would run from 52 back to 49: it is left out instead.
  auto one = progress_bar_rects(1);
  ASSERT_TRUE(one.white);
  EXPECT_EQ(*one.white, (Rect{52, 512, 59, 530}));
  EXPECT_FALSE(one.yellow);
  // Running to 200 also covers percentages above the cap.
  for (std::uint32_t p = 0; p <= 200; ++p) {
    auto bar = progress_bar_rects(p);
    if (bar.white) {
      EXPECT_GT(bar.white->right, bar.white->left) << p;
    }
    if (bar.yellow) {
      EXPECT_GT(bar.yellow->right, bar.yellow->left) << p;
    }
    // White is absent at 0 % and present from 1 % on.
    EXPECT_EQ(bar.white.has_value(), p >= 1) << p;
  }
  EXPECT_EQ(progress_bar_rects(50).yellow, (Rect{52, 512, 400, 530}));
  // No yellow pixel anywhere left of the track at 1 %.
  SplashFrame f = paint_bootstrap_frame({"x", 1}, nullptr);
  for (int y = 512; y < 530; ++y) {
    for (int x = 40; x < 60; ++x) EXPECT_NE(f.canvas.at(x, y), kYellow) << x << "," << y;
  }
}

TEST(SplashPaint, BandsTextsAndPercentageText) {
  // 150 is again out of range: the text must read "100%", matching the capped bar.
  SplashFrame f = paint_bootstrap_frame({"Core wird gestartet", 150}, nullptr);
  EXPECT_EQ(f.canvas.at(5, 5), Rgb::hex(0x0C161E));
  EXPECT_EQ(f.canvas.at(5, 360), Rgb::hex(0xF47252));
  EXPECT_EQ(f.canvas.at(5, 400), kTeal);
  EXPECT_EQ(f.canvas.at(5, 545), kYellow);
  EXPECT_EQ(f.canvas.at(400, 480), Rgb::hex(0x075953));  // the status box
  EXPECT_EQ(f.canvas.at(400, 458), kPen);

  // Flattened to tuples so that one == compares text, box, size, weight and colour, along with the
  // number and order of the entries.
  std::vector<std::tuple<std::string, Rect, int, int, std::uint32_t>> texts;
  texts.reserve(f.texts.size());
  for (const auto& t : f.texts) texts.emplace_back(t.text, t.box, t.pixel_height, t.weight, t.colour.value);
  using T = decltype(texts)::value_type;
  EXPECT_EQ(texts, (decltype(texts){
                       T{"Pellora", {24, 22, 796, 38}, 12, 400, 0x000000},  // the empty picture's text
                       T{"Pellora", {30, 382, 590, 430}, 34, 700, 0xFFFFFF},
                       T{"Dein Familien-Dashboard wird vorbereitet.", {32, 424, 652, 452}, 18, 400, 0xDCFCF7},
                       T{"Core wird gestartet", {52, 470, 612, 494}, 16, 700, 0xFFFFFF},
                       T{"100%", {704, 470, 764, 494}, 16, 700, 0xFFFFFF},
                   }));
}

TEST(SplashPaint, HeroPictureFillsItsBox) {
  // 772 x 330 is exactly the box from (24, 22) to (796, 352), so picture pixels map one to one and
  // the marked first pixel must land at (24, 22).
  Image hero{772, 330, std::vector<std::uint32_t>(std::size_t{772} * 330, 0xFF336699)};
  hero.argb[0] = 0xFF010203;
  SplashFrame f = paint_bootstrap_frame({}, &hero);
  EXPECT_EQ(f.canvas.at(24, 22), Rgb::hex(0x010203));
  EXPECT_EQ(f.canvas.at(795, 351), Rgb::hex(0x336699));
  // The right and bottom edges are exclusive: x = 796 and y = 352 already show the bands behind
  // the picture.
  EXPECT_EQ(f.canvas.at(23, 22), Rgb::hex(0x0C161E));
  EXPECT_EQ(f.canvas.at(796, 351), Rgb::hex(0x0C161E));
  EXPECT_EQ(f.canvas.at(400, 352), Rgb::hex(0xF47252));
  ASSERT_EQ(f.texts.size(), 4u);  // no stand-in text
  // A default BootstrapState supplies this text and 0 %.
  EXPECT_EQ(f.texts[2].text, "Pellora wird gestartet ...");
  EXPECT_EQ(f.texts[3].text, "0%");
}

TEST(SplashPaint, StateIsPerThreadWithItsInitialValues) {
  set_bootstrap_state("Core ist bereit", 62);
  EXPECT_EQ(bootstrap_state().text, "Core ist bereit");
  EXPECT_EQ(bootstrap_state().percent, 62u);
  // A new thread sees the initial values although this thread has just changed its own copy, so a
  // setter and a reader must run on the same thread.
  std::thread([] {
    EXPECT_EQ(bootstrap_state().text, "Pellora wird gestartet ...");
    EXPECT_EQ(bootstrap_state().percent, 0u);
  }).join();
}
