// What the splash window shows: its state on the window thread and the painting of one frame into a
// pixel buffer (shapes) plus the lines of text drawn on top of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pellora/platform/pixel_canvas.h"
#include "pellora/platform/x11_window.h"

namespace pellora::supervisor {

inline constexpr int kSplashWidth = 840;
inline constexpr int kSplashHeight = 560;
// The hero picture's place in the window.
inline constexpr platform::Rect kHeroBox{24, 22, 24 + 772, 22 + 330};

// The step on show. Owned by the window thread alone.
struct BootstrapState {
  std::string text = "Pellora wird gestartet ...";
  std::uint32_t percent = 0;
};

// This thread's state, created with the initial text at 0 % on first use.
BootstrapState& bootstrap_state();
// Replaces both fields of this thread's state.
void set_bootstrap_state(std::string text, std::uint32_t percent);

struct SplashFrame {
  platform::PixelCanvas canvas{kSplashWidth, kSplashHeight};
  std::vector<platform::TextRun> texts;  // drawn over the canvas, in order
};

// Adds one line of text in the splash face: vertically centred in (x, y, x + width, y + height).
void draw_bootstrap_text(SplashFrame& frame, std::string text, int x, int y, int width, int height, int pixel_height,
                         int weight, platform::Rgb colour);

// The progress bar for a percentage (above 100 counts as 100): the white bar, when p ≥ 1, and the
// yellow bar ending 10 pixels short of it, only when that leaves it a positive width.
struct ProgressBarRects {
  std::optional<platform::Rect> white;
  std::optional<platform::Rect> yellow;
};
ProgressBarRects progress_bar_rects(std::uint32_t percent);

// The whole window for `state`. Without a hero picture its place shows the text "Pellora".
SplashFrame paint_bootstrap_frame(const BootstrapState& state, const platform::Image* hero);

}  // namespace pellora::supervisor
