// A top-level window on the X display, painted from a PixelCanvas with lines of text on top. The
// splash window and the message dialog are built on it; nothing of Xlib shows through this header.
//
// Opening a window installs X error handlers that never end the process: a lost display connection
// marks the window broken and every later call does nothing, so a window can never take the program
// down with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pellora/platform/pixel_canvas.h"

namespace pellora::platform {

// One line of text: drawn left-aligned, vertically centred in `box` and clipped to it. `pixel_height`
// is the character height in pixels; `weight` is 100 to 900 (400 regular, 700 bold). A face the system
// lacks is replaced by the font configuration's nearest match.
struct TextRun {
  std::string text;
  Rect box;
  int pixel_height = 12;
  int weight = 400;
  Rgb colour;
  std::string face = "Segoe UI";
};

struct WindowSpec {
  std::string title;
  std::string class_name;  // the window class, e.g. for window-manager rules
  int width = 0;
  int height = 0;
  bool decorated = true;  // false: no title bar or border
  bool dialog = false;    // a dialog rather than a normal application window
};

struct WindowEvent {
  enum class Kind { CloseRequest, Key, MouseDown, MouseUp };
  Kind kind = Kind::CloseRequest;
  std::string key;   // Key: the key's name ("Return", "Escape", "Tab", "j", ...)
  int x = 0, y = 0;  // mouse events: position in the window
  int button = 0;
};

struct TextExtent {
  int width = 0;
  int height = 0;  // ascent plus descent of the font
};

class X11Window {
 public:
  // Opens the display named by DISPLAY and creates the window, unmapped, centred on the primary monitor:
  // x = max(monitor width − width, 0) / 2 from the monitor's left edge, likewise for y. nullptr when
  // no display can be opened or the window cannot be created (no true-colour visual, for one).
  static std::unique_ptr<X11Window> create(const WindowSpec& spec);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Changes the size (before or after show) and centres the window again.
  void resize(int width, int height);
  // Sets the window's icon (the window manager scales it for its uses).
  void set_icon(const Image& icon);
  // Maps the window.
  void show();
  // Puts the canvas on screen, the texts on top, and keeps the frame for repainting on exposure.
  // A canvas of another size than the window is drawn from the top-left corner.
  void present(const PixelCanvas& canvas, const std::vector<TextRun>& texts);
  // Handles every waiting event without blocking (repaints included) and returns the ones the caller
  // acts on, in arrival order.
  std::vector<WindowEvent> poll_events();
  // Waits up to `timeout` for events to arrive; true when some are waiting.
  bool wait_for_events(std::chrono::milliseconds timeout);
  // The size the text takes in that font.
  TextExtent measure_text(const std::string& text, int pixel_height, int weight, const std::string& face = "Segoe UI");
  // The window's X id (for tests that look at the screen).
  unsigned long id() const;
  // False once the display connection has been lost.
  bool alive() const;

  struct Impl;

 private:
  explicit X11Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// How many X protocol errors this process's windows have met (they are counted, never fatal).
std::uint64_t x11_protocol_errors();

}  // namespace pellora::platform
