/*
 * Composes one splash frame from a state: shapes go straight into a pixel canvas, while texts are
 * collected in a list to be drawn over it. Coordinates are fixed pixels in an 840 by 560 window,
 * and later shapes cover earlier ones, so the order of calls matters. The state is kept per
 * thread, so setting it on one thread does not change what another paints.
 */
#include "splash/splash_paint.h"

#include <algorithm>

#include <fmt/format.h>

namespace pellora::supervisor {

using platform::Rect;
using platform::Rgb;

namespace {

constexpr Rgb kBackground = Rgb::hex(0x0C161E);
constexpr Rgb kTeal = Rgb::hex(0x0D9488);
constexpr Rgb kCoral = Rgb::hex(0xF47252);
constexpr Rgb kYellow = Rgb::hex(0xFACC5B);
constexpr Rgb kWhite = Rgb::hex(0xFFFFFF);
constexpr Rgb kSubtitle = Rgb::hex(0xDCFCF7);
constexpr Rgb kStatusBox = Rgb::hex(0x075953);
constexpr Rgb kTrack = Rgb::hex(0x084541);
constexpr Rgb kPen = Rgb::hex(0x000000);
// An empty picture control: the system's control face with its text in black.
constexpr Rgb kControlFace = Rgb::hex(0xF0F0F0);
constexpr Rgb kControlText = Rgb::hex(0x000000);

// kBarLeft + kBarSpan is 768, the right edge used for the track below; change them together.
constexpr int kBarLeft = 52, kBarTop = 512, kBarBottom = 530, kBarSpan = 716;

}  // namespace

BootstrapState& bootstrap_state() {
  // The object ends with its thread, so a reference to it must not be kept longer.
  thread_local BootstrapState state;
  return state;
}

void set_bootstrap_state(std::string text, std::uint32_t percent) {
  BootstrapState& state = bootstrap_state();
  state.text = std::move(text);
  state.percent = percent;
}

void draw_bootstrap_text(SplashFrame& frame, std::string text, int x, int y, int width, int height, int pixel_height,
                         int weight, Rgb colour) {
  frame.texts.push_back({std::move(text), {x, y, x + width, y + height}, pixel_height, weight, colour, "Segoe UI"});
}

ProgressBarRects progress_bar_rects(std::uint32_t percent) {
  ProgressBarRects bar;
  // Clamped before multiplying, so v is at most 71600 and cannot overflow.
  std::uint32_t v = std::min<std::uint32_t>(percent, 100) * kBarSpan;
  // v is already 716 at 1 %, so only 0 % returns without bars.
  if (v < 100) return bar;
  int w = static_cast<int>(v / 100);
  bar.white = Rect{kBarLeft, kBarTop, kBarLeft + w, kBarBottom};
  // The yellow bar stops 10 pixels short of the white one. At the smallest widths that would put its
  // right edge left of its left edge: then it is left out rather than drawn reversed.
  Rect yellow{kBarLeft, kBarTop, kBarLeft - 10 + w, kBarBottom};
  // At 1 % w is 7 and the right edge would be 49, left of 52, so yellow is left out. At 2 % w is
  // 14 and the bar runs from 52 to 56.
  if (!yellow.empty()) bar.yellow = yellow;
  return bar;
}

SplashFrame paint_bootstrap_frame(const BootstrapState& state, const platform::Image* hero) {
  SplashFrame frame;
  // The printed percentage uses this value too, so a state above 100 shows as 100%.
  std::uint32_t p = std::min<std::uint32_t>(state.percent, 100);
  auto& canvas = frame.canvas;

  canvas.fill_rect({0, 0, 840, 560}, kBackground);
  canvas.fill_rect({0, 352, 840, 560}, kTeal);
  // Covers the top 18 pixels of the teal area, as the yellow strip covers its bottom 30, so teal
  // has to be filled first.
  canvas.fill_rect({0, 352, 840, 370}, kCoral);
  canvas.fill_rect({0, 530, 840, 560}, kYellow);

  if (hero) {
    // Only the top left corner is given here; the window thread asks for the picture at the size
    // of kHeroBox when loading it.
    canvas.blit(*hero, kHeroBox.left, kHeroBox.top);
  } else {
    canvas.fill_rect(kHeroBox, kControlFace);
    draw_bootstrap_text(frame, "Pellora", kHeroBox.left, kHeroBox.top, kHeroBox.width(), 16, 12, 400, kControlText);
  }

  draw_bootstrap_text(frame, "Pellora", 30, 382, 560, 48, 34, 700, kWhite);
  draw_bootstrap_text(frame, "Dein Familien-Dashboard wird vorbereitet.", 32, 424, 620, 28, 18, 400, kSubtitle);

  canvas.round_rect({28, 458, 792, 506}, 18, 18, kStatusBox, kPen);
  draw_bootstrap_text(frame, state.text, 52, 470, 560, 24, 16, 700, kWhite);
  draw_bootstrap_text(frame, fmt::format("{}%", p), 704, 470, 60, 24, 16, 700, kWhite);

  // Track, white and yellow are drawn in this order because each covers the one before; yellow
  // drawn before white would be hidden.
  canvas.round_rect({kBarLeft, kBarTop, 768, kBarBottom}, 12, 12, kTrack, kPen);
  ProgressBarRects bar = progress_bar_rects(p);
  if (bar.white) canvas.round_rect(*bar.white, 12, 12, kWhite, kPen);
  if (bar.yellow) canvas.round_rect(*bar.yellow, 12, 12, kYellow, kPen);
  return frame;
}

}  // namespace pellora::supervisor
