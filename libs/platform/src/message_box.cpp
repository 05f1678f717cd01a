/*
 * Shows a yes/no question in an X11 window of its own and blocks until it is answered. The text is
 * wrapped and measured first, the window is resized to the resulting layout, and an event loop
 * then tracks focus and the pressed button until a key, a click or the window's end decides.
 * Painting and hit testing take the button positions from the same function, so they agree.
 * Without a window the answer is NoDisplay, and closing the window counts as No.
 */
#include "pellora/platform/message_box.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "pellora/common/utf8.h"
#include "pellora/platform/x11_window.h"

namespace pellora::platform {

namespace {

constexpr int kMargin = 20;
constexpr int kIconSize = 32;
// Text starts to the right of the icon, at 20 + 32 + 14 = 66.
constexpr int kTextLeft = kMargin + kIconSize + 14;
constexpr int kMaxTextWidth = 480;
constexpr int kTextPixels = 14;
constexpr int kStripHeight = 48;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 10;
constexpr int kMinWidth = 320;

constexpr Rgb kContentBackground = Rgb::hex(0xFFFFFF);
constexpr Rgb kStripBackground = Rgb::hex(0xF0F0F0);
constexpr Rgb kButtonFace = Rgb::hex(0xE1E1E1);
constexpr Rgb kButtonPressed = Rgb::hex(0xCCE4F7);
constexpr Rgb kButtonBorder = Rgb::hex(0xADADAD);
constexpr Rgb kFocusBorder = Rgb::hex(0x0078D7);
constexpr Rgb kErrorRed = Rgb::hex(0xE81123);
constexpr Rgb kText = Rgb::hex(0x000000);

// Splits the text at line feeds and wraps each line at spaces so that it fits `max_width`.
std::vector<std::string> wrap_lines(X11Window& window, const std::string& text) {
  std::vector<std::string> lines;
  std::string_view rest(text);
  while (true) {
    auto nl = rest.find('\n');
    // Without a line feed nl is npos, and substr then takes all that is left.
    std::string_view paragraph = rest.substr(0, nl);
    std::string line;
    for (std::string_view word : common::split_unicode_ws(paragraph)) {
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // The first word of a line is taken without measuring, so a word wider than the limit gets a
      // line to itself and is not split. lay_out then widens the window to fit it.
      if (!line.empty() && window.measure_text(candidate, kTextPixels, 400).width > kMaxTextWidth) {
        lines.push_back(std::move(line));
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
    }
    // Pushed even when empty, which keeps blank lines: "a\n\nb" gives three lines and an empty
    // text gives one.
    lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    rest = rest.substr(nl + 1);
  }
  return lines;
}

struct Layout {
  int width = 0, height = 0, line_height = 0;
  std::vector<std::string> lines;
};

Layout lay_out(X11Window& window, const std::string& text) {
  Layout layout;
  layout.lines = wrap_lines(window, text);
  // The sample has a letter that rises and one that hangs below the baseline. The font size is the
  // lower bound if the measured height is smaller.
  layout.line_height = std::max(window.measure_text("Ag", kTextPixels, 400).height, kTextPixels) + 3;
  int widest = 0;
  for (const auto& line : layout.lines) widest = std::max(widest, window.measure_text(line, kTextPixels, 400).width);
  int content = std::max(kIconSize, static_cast<int>(layout.lines.size()) * layout.line_height);
  // The widest of text, button row and minimum wins. Text 300 wide gives 66 + 300 + 20 = 386,
  // against 210 for the buttons and 320 as the minimum. Two lines of height 20 then make the
  // height 20 + 40 + 20 + 48 = 128.
  layout.width = std::max({kTextLeft + widest + kMargin, 2 * kButtonWidth + kButtonGap + 2 * 12, kMinWidth});
  layout.height = kMargin + content + kMargin + kStripHeight;
  return layout;
}

// Names a button, both for the keyboard focus and for the one held down; an empty optional means
// that none is held.
enum class Focus { Yes, No };

// Draws the whole window anew on each call, so no earlier state has to be undone. The canvas takes
// only the shapes; the texts are gathered in a list and go to present() beside it.
void paint(X11Window& window, const Layout& layout, const YesNoQuestion& q, Focus focus, std::optional<Focus> pressed) {
  PixelCanvas canvas(layout.width, layout.height, kContentBackground);
  canvas.fill_rect({0, layout.height - kStripHeight, layout.width, layout.height}, kStripBackground);
  // Corner ellipses as large as the square itself turn it into a disc.
  canvas.round_rect({kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize}, kIconSize, kIconSize, kErrorRed,
                    kErrorRed);
  std::vector<TextRun> texts;
  texts.push_back(
      {"\u00D7", {kMargin + 7, kMargin - 2, kMargin + kIconSize, kMargin + kIconSize}, 30, 700, Rgb::hex(0xFFFFFF)});
  int y = kMargin;
  for (const auto& line : layout.lines) {
    texts.push_back(
        {line, {kTextLeft, y, layout.width - kMargin + 8, y + layout.line_height}, kTextPixels, 400, kText});
    y += layout.line_height;
  }
  YesNoButtons buttons = yes_no_button_rects(layout.width, layout.height);
  auto button = [&](const Rect& r, const std::string& label, Focus which) {
    canvas.round_rect(r, 0, 0, pressed == which ? kButtonPressed : kButtonFace,
                      focus == which ? kFocusBorder : kButtonBorder);
    // A second frame one pixel further in makes the focus border two pixels thick.
    if (focus == which)
      canvas.round_rect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0, 0,
                        pressed == which ? kButtonPressed : kButtonFace, kFocusBorder);
    int w = window.measure_text(label, kTextPixels, 400).width;
    // Centres the label but keeps it at least 2 pixels from the left edge: in a button 88 wide, a
    // label of 40 starts at 24, while one of 90 would start at -1 and is moved to 2.
    int left = r.left + std::max((r.width() - w) / 2, 2);
    texts.push_back({label, {left, r.top, r.right - 2, r.bottom}, kTextPixels, 400, kText});
  };
  button(buttons.yes, q.yes_label, Focus::Yes);
  button(buttons.no, q.no_label, Focus::No);
  window.present(canvas, texts);
}

// The right and bottom edges lie outside, as they do when PixelCanvas fills a rectangle.
bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The first letter of a label, lower-cased, as a key name ("j" for "Ja").
std::string accelerator(const std::string& label) {
  // The empty key stands for no shortcut; the event loop checks for it before comparing.
  if (label.empty()) return {};
  return common::ascii_lower(label.substr(0, 1));
}

}  // namespace

// Works from the bottom right corner. In a window of 320 by 148, top is 100 + 11 = 111, No starts
// at 320 - 12 - 88 = 220, and Yes at 220 - 10 - 88 = 122.
YesNoButtons yes_no_button_rects(int window_width, int window_height) {
  int top = window_height - kStripHeight + (kStripHeight - kButtonHeight) / 2;
  int no_left = window_width - 12 - kButtonWidth;
  int yes_left = no_left - kButtonGap - kButtonWidth;
  return {{yes_left, top, yes_left + kButtonWidth, top + kButtonHeight},
          {no_left, top, no_left + kButtonWidth, top + kButtonHeight}};
}

DialogAnswer ask_yes_no(const YesNoQuestion& question) {
  // The size given here is provisional: measuring the text needs a window, so the real size
  // follows from lay_out before the window is shown.
  auto window = X11Window::create({question.caption, "PelloraMessageBox", kMinWidth, 200, true, true});
  if (!window) return DialogAnswer::NoDisplay;
  Layout layout = lay_out(*window, question.text);
  window->resize(layout.width, layout.height);
  window->show();
  Focus focus = Focus::Yes;
  std::optional<Focus> pressed;
  paint(*window, layout, question, focus, pressed);
  YesNoButtons buttons = yes_no_button_rects(layout.width, layout.height);
  const std::string yes_key = accelerator(question.yes_label), no_key = accelerator(question.no_label);

  while (window->alive()) {
    window->wait_for_events(std::chrono::milliseconds(100));
    bool repaint = false;
    for (const WindowEvent& ev : window->poll_events()) {
      switch (ev.kind) {
        case WindowEvent::Kind::CloseRequest: return DialogAnswer::No;
        case WindowEvent::Kind::Key:
          if (ev.key == "Return" || ev.key == "KP_Enter" || ev.key == "space") {
            return focus == Focus::Yes ? DialogAnswer::Yes : DialogAnswer::No;
          }
          if (ev.key == "Escape") return DialogAnswer::No;
          // If both labels begin with the same letter, the key means Yes, because Yes is tested
          // first.
          if (!yes_key.empty() && ev.key == yes_key) return DialogAnswer::Yes;
          if (!no_key.empty() && ev.key == no_key) return DialogAnswer::No;
          // With two buttons a step in either direction leads to the other one, so all these keys
          // do the same.
          if (ev.key == "Tab" || ev.key == "ISO_Left_Tab" || ev.key == "Left" || ev.key == "Right") {
            focus = focus == Focus::Yes ? Focus::No : Focus::Yes;
            repaint = true;
          }
          break;
        case WindowEvent::Kind::MouseDown:
          if (ev.button != 1) break;
          if (inside(buttons.yes, ev.x, ev.y)) pressed = Focus::Yes;
          else if (inside(buttons.no, ev.x, ev.y)) pressed = Focus::No;
          if (pressed) {
            focus = *pressed;
            repaint = true;
          }
          break;
        case WindowEvent::Kind::MouseUp:
          if (ev.button != 1 || !pressed) break;
          // A click counts only when the button is released over the same box it was pressed on.
          // Releasing elsewhere cancels the press, but the focus stays where the press put it.
          if (*pressed == Focus::Yes && inside(buttons.yes, ev.x, ev.y)) return DialogAnswer::Yes;
          if (*pressed == Focus::No && inside(buttons.no, ev.x, ev.y)) return DialogAnswer::No;
          pressed.reset();
          repaint = true;
          break;
      }
    }
    // Done once after the whole batch, however many events changed the state.
    if (repaint) paint(*window, layout, question, focus, pressed);
  }
  // The window went away without an answer, which is taken as No.
  return DialogAnswer::No;
}

}  // namespace pellora::platform
