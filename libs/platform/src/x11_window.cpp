/*
 * Shows a fixed-size, centred X11 window whose frames are composed off screen. create opens a
 * display connection of its own and builds the window, and present draws the canvas and then the
 * texts into a pixmap before copying it to the window. The same pixmap answers expose events, so
 * the caller need not redraw for them. A lost connection sets a broken flag through Xlib's exit
 * handler, and the methods test that flag before they talk to the server. Xft work and display
 * closes share one process-wide lock.
 */
#include "pellora/platform/x11_window.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>

#include "pellora/common/utf8.h"

// Xlib defines macros (Status, None, Bool, ...) that clash with ordinary names: include it last.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fontconfig/fontconfig.h>

namespace pellora::platform {

namespace {

// Protocol errors (a window gone, a bad property) are not worth ending the program for.
std::atomic<std::uint64_t> g_protocol_errors{0};
// Xlib sends requests without waiting, so this runs later, when an error packet is read, and not
// inside the call that caused it. Returning lets the program go on, where Xlib's default handler
// would exit.
int ignore_x_error(Display*, XErrorEvent*) {
  ++g_protocol_errors;
  return 0;
}
// A lost connection: the per-display exit handler below keeps the process alive.
int ignore_x_io_error(Display*) { return 0; }

// Xft keeps one process-wide list of per-display data, which it changes without a lock when a display
// first uses a font and when a display closes. The splash thread and a dialog on the main thread can
// overlap, so every Xft call and every display close goes through this lock.
std::mutex g_xft_lock;

// XInitThreads has to come before other Xlib calls in the process, and the handlers are
// process-wide, so call_once does this a single time however many threads create windows.
void prepare_xlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(ignore_x_io_error);
  });
}

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The primary monitor (RandR), else the first one, else the whole screen.
Area primary_monitor(Display* dpy) {
  int screen = DefaultScreen(dpy);
  // The whole screen is the answer when RandR is absent or reports no monitors.
  Area area{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(dpy, &event_base, &error_base)) return area;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(dpy, RootWindow(dpy, screen), True, &count);
  if (!monitors) return area;
  if (count > 0) {
    const XRRMonitorInfo* chosen = &monitors[0];
    // With no monitor marked primary, the first one stays chosen.
    for (int i = 0; i < count; ++i) {
      if (monitors[i].primary) chosen = &monitors[i];
    }
    area = {chosen->x, chosen->y, chosen->width, chosen->height};
  }
  XRRFreeMonitors(monitors);
  return area;
}

// Xft's colour from an Rgb.
XRenderColor render_colour(Rgb c) {
  // Multiplying by 257 spreads 8 bits evenly over 16: 0 stays 0, 0x80 becomes 0x8080 and 255
  // becomes 65535. The last field is full opacity.
  return XRenderColor{static_cast<unsigned short>(c.r() * 257), static_cast<unsigned short>(c.g() * 257),
                      static_cast<unsigned short>(c.b() * 257), 0xFFFF};
}

}  // namespace

// Owns the connection and what was created on it. Its address must stay the same after create
// registers it with Xlib's exit handler, which is why it lives behind a unique_ptr and is moved
// only by handing over that pointer.
struct X11Window::Impl {
  Display* dpy = nullptr;
  int screen = 0;
  // The visual and colormap are the screen's defaults and belong to the display, so the destructor
  // does not free them.
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  Window window = 0;
  Pixmap back = 0;  // the last frame, for exposure
  GC gc = nullptr;
  XftDraw* draw = nullptr;
  // The size of both the window and the back pixmap; resize must change it before calling centre
  // and make_back_buffer.
  int width = 0, height = 0;
  Atom wm_delete = 0;
  // Goes from false to true once and is never reset: a window whose connection is lost stays
  // unusable.
  std::atomic<bool> broken{false};

  // Xlib calls this after an I/O error in place of ending the process. Control then returns to the
  // interrupted Xlib call, so callers test broken again after calls that may read or write.
  static void on_io_exit(Display*, void* self) { static_cast<Impl*>(self)->broken = true; }

  // Also cleans up after a create that gave up halfway, hence the test on each member. The draw
  // object goes before the pixmap it draws on. With a broken connection the server objects are out
  // of reach, so only the display is closed.
  ~Impl() {
    if (!dpy) return;
    std::lock_guard lock(g_xft_lock);
    if (!broken) {
      if (draw) XftDrawDestroy(draw);
      if (back) XFreePixmap(dpy, back);
      if (gc) XFreeGC(dpy, gc);
      if (window) XDestroyWindow(dpy, window);
      XFlush(dpy);
    }
    XCloseDisplay(dpy);
  }

  Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

  // Centres on the chosen monitor: a 600x400 window on a 1920x1080 monitor starting at x 1920
  // lands at 1920 + 660 = 2580, y 340. A window larger than the monitor starts at its top left
  // corner, because the spare room is held at 0.
  void centre() {
    Area m = primary_monitor(dpy);
    int x = m.x + std::max(m.width - width, 0) / 2;
    int y = m.y + std::max(m.height - height, 0) / 2;
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
      hints->flags = PPosition | USPosition | PMinSize | PMaxSize;
      hints->x = x;
      hints->y = y;
      // Equal minimum and maximum tell the window manager that the user may not resize the window.
      // They must be renewed with each new size.
      hints->min_width = hints->max_width = width;
      hints->min_height = hints->max_height = height;
      XSetWMNormalHints(dpy, window, hints);
      XFree(hints);
    }
    XMoveResizeWindow(dpy, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  }

  // Replaces the pixmap and the Xft object bound to it. The new pixmap's contents are undefined
  // until present fills it. This takes g_xft_lock, which is not recursive, so the caller must not
  // hold it.
  void make_back_buffer() {
    std::lock_guard lock(g_xft_lock);
    if (draw) XftDrawDestroy(draw);
    if (back) XFreePixmap(dpy, back);
    back = XCreatePixmap(dpy, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         static_cast<unsigned>(depth));
    draw = XftDrawCreate(dpy, back, visual, colormap);
  }

  void copy_to_window() {
    XCopyArea(dpy, back, window, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0);
  }

  // Copies the canvas to the back pixmap's top left corner, cut to the smaller of the two sizes.
  // On the common 32-bit layout Xlib reads the canvas memory directly; other layouts go through a
  // converted copy.
  void put_canvas(const PixelCanvas& canvas) {
    int w = std::min(canvas.width(), width), h = std::min(canvas.height(), height);
    if (w <= 0 || h <= 0) return;
    // The image keeps the canvas's full width even when the copy is cut, since its row length must
    // match the canvas rows. Passing 0 as the last argument lets Xlib work out that length.
    XImage* image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(canvas.width()), static_cast<unsigned>(canvas.height()), 32, 0);
    if (!image) return;
    const bool direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                        visual->blue_mask == 0xFF;
    std::vector<std::uint32_t> converted;
    if (direct) {
      // Our pixels are 0x00RRGGBB in host order; tell Xlib so and let it swap for the server.
      image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      image->bitmap_bit_order = image->byte_order;
      // XInitImage must follow the byte order change, because it picks the image's access
      // functions from these fields.
      XInitImage(image);
      image->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(canvas.pixels().data()));
    } else {
      // Counts 32-bit words with one spare to cover rounding: three 16-bit pixels pad to 8 bytes
      // per row, so two rows need 16 / 4 + 1 = 5 words.
      converted.resize(static_cast<std::size_t>(image->bytes_per_line) * canvas.height() / 4 + 1);
      image->data = reinterpret_cast<char*>(converted.data());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) XPutPixel(image, x, y, to_pixel(canvas.at(x, y)));
      }
    }
    XPutImage(dpy, back, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // XDestroyImage frees whatever data points to, so it must be cleared first. XPutImage is
    // finished with the pixels by the time it returns.
    image->data = nullptr;  // the pixels belong to the canvas or the vector
    XDestroyImage(image);
  }

  // Packs a colour by the visual's masks. For a red mask of 0xF800 the shift is 11 and the width 5
  // bits, so 255 becomes 255 >> 3 = 31 and then 0xF800. Channels wider than 8 bits are shifted up
  // instead: 10 bits turn 255 into 1020.
  unsigned long to_pixel(Rgb c) const {
    auto place = [](unsigned long mask, unsigned value) -> unsigned long {
      if (mask == 0) return 0;
      int shift = std::countr_zero(mask);
      int bits = std::popcount(mask);
      unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
      return (scaled << shift) & mask;
    };
    return place(visual->red_mask, c.r()) | place(visual->green_mask, c.g()) | place(visual->blue_mask, c.b());
  }

  // Takes an OpenType weight, such as 400 or 700, and converts it to fontconfig's own scale. The
  // caller must hold g_xft_lock and close the font it gets; both users here open and close within
  // one call.
  XftFont* open_font(const std::string& face, int pixel_height, int weight) {
    int fc_weight = FcWeightFromOpenType(std::clamp(weight, 1, 1000));
    return XftFontOpen(dpy, screen, XFT_FAMILY, XftTypeString, face.c_str(), XFT_PIXEL_SIZE, XftTypeDouble,
                       static_cast<double>(std::max(pixel_height, 1)), XFT_WEIGHT, XftTypeInteger, fc_weight, XFT_SLANT,
                       XftTypeInteger, FC_SLANT_ROMAN, nullptr);
  }

  // Draws one line, left aligned and centred vertically in its box, onto the back pixmap. present
  // holds g_xft_lock around this call, so it must not lock again.
  void draw_text(const TextRun& run) {
    if (run.box.empty() || run.text.empty()) return;
    XftFont* font = open_font(run.face, run.pixel_height, run.weight);
    if (!font) return;
    XRenderColor rc = render_colour(run.colour);
    XftColor colour;
    if (XftColorAllocValue(dpy, visual, colormap, &rc, &colour)) {
      // The clip cuts off text that is longer or taller than its box.
      XRectangle clip{static_cast<short>(run.box.left), static_cast<short>(run.box.top),
                      static_cast<unsigned short>(run.box.width()), static_cast<unsigned short>(run.box.height())};
      XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
      std::string text = common::utf8_lossy(run.text);
      int line_height = font->ascent + font->descent;
      // For a box at top 10 with height 30, ascent 15 and descent 5, the line starts at 10 + (30 -
      // 20) / 2 = 15. Xft wants the baseline, so drawing happens at y 30.
      int top = run.box.top + (run.box.height() - line_height) / 2;
      XftDrawStringUtf8(draw, &colour, font, run.box.left, top + font->ascent,
                        reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
      // The draw object is reused for the next run, so the clip must not stay on it.
      XftDrawSetClip(draw, nullptr);
      XftColorFree(dpy, visual, colormap, &colour);
    }
    XftFontClose(dpy, font);
  }

  void set_icon(const Image& icon) {
    if (icon.width <= 0 || icon.height <= 0) return;
    // Xlib takes format 32 property data as an array of C longs, even where a long has 64 bits;
    // handing over the 32-bit pixels directly would be misread there. The property holds width,
    // height and then the ARGB pixels.
    std::vector<unsigned long> data;
    data.reserve(2 + icon.argb.size());
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    for (std::uint32_t p : icon.argb) data.push_back(p);
    XChangeProperty(dpy, window, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  }
};

X11Window::X11Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Window::~X11Window() = default;

// Returns null when no usable window can be made. Each early return drops impl, whose destructor
// releases what exists by then.
std::unique_ptr<X11Window> X11Window::create(const WindowSpec& spec) {
  if (spec.width <= 0 || spec.height <= 0) return nullptr;
  prepare_xlib();
  auto impl = std::make_unique<Impl>();
  impl->dpy = XOpenDisplay(nullptr);
  if (!impl->dpy) return nullptr;
  // Registered right after opening, so a connection lost during the set-up below shows up in
  // broken.
  XSetIOErrorExitHandler(impl->dpy, &Impl::on_io_exit, impl.get());
  Display* dpy = impl->dpy;
  impl->screen = DefaultScreen(dpy);
  impl->visual = DefaultVisual(dpy, impl->screen);
  impl->depth = DefaultDepth(dpy, impl->screen);
  impl->colormap = DefaultColormap(dpy, impl->screen);
  // to_pixel and the direct path in put_canvas build pixels from colour masks, which suits a
  // TrueColor visual and not a palette.
  if (impl->visual->c_class != TrueColor) return nullptr;
  impl->width = spec.width;
  impl->height = spec.height;

  XSetWindowAttributes attrs{};
  // With no background the server does not clear exposed areas first, which avoids a flash before
  // the back pixmap is copied.
  attrs.background_pixmap = None;
  attrs.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask;
  impl->window = XCreateWindow(dpy, RootWindow(dpy, impl->screen), 0, 0, static_cast<unsigned>(spec.width),
                               static_cast<unsigned>(spec.height), 0, impl->depth, InputOutput, impl->visual,
                               CWBackPixmap | CWEventMask, &attrs);
  if (!impl->window) return nullptr;
  impl->gc = XCreateGC(dpy, impl->window, 0, nullptr);
  {
    // Xft keeps closed fonts cached per display and frees them only inside XCloseDisplay, where their
    // release revives RENDER's per-display record after RENDER has dropped it. That stale record is
    // found again by the next display opened at the same address and garbles its requests (the
    // server sees nonsense, Xlib aborts on a reply). With no cache, fonts are freed while the display
    // is whole and nothing is left for the close.
    std::lock_guard lock(g_xft_lock);
    if (FcPattern* defaults = FcPatternBuild(nullptr, XFT_MAX_UNREF_FONTS, FcTypeInteger, 0, nullptr)) {
      XftDefaultSet(dpy, defaults);  // takes the pattern
    }
  }

  // The old name property is joined by _NET_WM_NAME, which carries the title as UTF-8 for window
  // managers that know it.
  XStoreName(dpy, impl->window, spec.title.c_str());
  XChangeProperty(dpy, impl->window, impl->atom("_NET_WM_NAME"), impl->atom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(spec.title.data()), static_cast<int>(spec.title.size()));
  // XClassHint wants writable char pointers, so local copies stand in for the constant strings;
  // they live until the call has set the property.
  std::string res_name = "pellora", res_class = spec.class_name;
  XClassHint class_hint{res_name.data(), res_class.data()};
  XSetClassHint(dpy, impl->window, &class_hint);
  if (!spec.decorated) {
    long motif[5] = {2 /* decorations field is valid */, 0, 0 /* no decorations */, 0, 0};
    Atom motif_atom = impl->atom("_MOTIF_WM_HINTS");
    XChangeProperty(dpy, impl->window, motif_atom, motif_atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
  }
  Atom type = impl->atom(spec.dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
  XChangeProperty(dpy, impl->window, impl->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  impl->wm_delete = impl->atom("WM_DELETE_WINDOW");
  // Announcing WM_DELETE_WINDOW makes the window manager send a message on close, which
  // poll_events reports. Otherwise it may simply cut the connection.
  XSetWMProtocols(dpy, impl->window, &impl->wm_delete, 1);

  // The window is not mapped yet: the caller can still draw or set an icon before show.
  impl->centre();
  impl->make_back_buffer();
  if (!impl->back || !impl->draw) return nullptr;
  XFlush(dpy);
  if (impl->broken) return nullptr;
  return std::unique_ptr<X11Window>(new X11Window(std::move(impl)));
}

// Sizes of zero or less are ignored. The old frame is dropped with the old pixmap, so the caller
// has to present again at the new size.
void X11Window::resize(int width, int height) {
  if (impl_->broken || width <= 0 || height <= 0) return;
  impl_->width = width;
  impl_->height = height;
  impl_->centre();
  impl_->make_back_buffer();
  XFlush(impl_->dpy);
}

void X11Window::set_icon(const Image& icon) {
  if (impl_->broken) return;
  impl_->set_icon(icon);
  XFlush(impl_->dpy);
}

void X11Window::show() {
  if (impl_->broken) return;
  XMapRaised(impl_->dpy, impl_->window);
  XFlush(impl_->dpy);
}

// Texts lie over the canvas in the given order. Copying to the window comes last, so a half-drawn
// frame is not shown.
void X11Window::present(const PixelCanvas& canvas, const std::vector<TextRun>& texts) {
  if (impl_->broken || !impl_->draw) return;
  impl_->put_canvas(canvas);
  // Locked after put_canvas, which uses no Xft, so another window's thread is held up for less
  // time.
  std::lock_guard lock(g_xft_lock);
  for (const TextRun& run : texts) {
    if (impl_->broken) return;
    impl_->draw_text(run);
  }
  impl_->copy_to_window();
  XFlush(impl_->dpy);
}

// Drains what is waiting without blocking and returns the events in arrival order. Exposure is
// handled here and not reported.
std::vector<WindowEvent> X11Window::poll_events() {
  std::vector<WindowEvent> out;
  Display* dpy = impl_->dpy;
  while (!impl_->broken && XPending(dpy) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    // If the connection broke inside XNextEvent, ev may not have been filled in.
    if (impl_->broken) break;
    switch (ev.type) {
      case Expose:
        // count tells how many exposures of the series still follow. Since the whole frame is
        // copied, doing it at 0 is enough: a series 2, 1, 0 costs one copy.
        if (ev.xexpose.count == 0) impl_->copy_to_window();
        break;
      case ClientMessage:
        if (static_cast<Atom>(ev.xclient.data.l[0]) == impl_->wm_delete) {
          out.push_back({WindowEvent::Kind::CloseRequest, {}, 0, 0, 0});
        }
        break;
      case KeyPress: {
        KeySym sym = NoSymbol;
        char buffer[8];
        XLookupString(&ev.xkey, buffer, sizeof buffer, &sym, nullptr);
        const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
        // Keys are reported by X keysym name, such as "Return" or "Escape"; a key without a name
        // is dropped.
        if (name) out.push_back({WindowEvent::Kind::Key, name, ev.xkey.x, ev.xkey.y, 0});
        break;
      }
      case ButtonPress:
      case ButtonRelease:
        out.push_back({ev.type == ButtonPress ? WindowEvent::Kind::MouseDown : WindowEvent::Kind::MouseUp,
                       {},
                       ev.xbutton.x,
                       ev.xbutton.y,
                       static_cast<int>(ev.xbutton.button)});
        break;
      default: break;
    }
  }
  if (!impl_->broken) XFlush(dpy);
  return out;
}

bool X11Window::wait_for_events(std::chrono::milliseconds timeout) {
  if (impl_->broken) return false;
  // Events Xlib has already read into its queue would not wake poll, so they are checked first.
  // XPending also flushes requests still waiting to be sent.
  if (XPending(impl_->dpy) > 0) return true;
  pollfd pfd{ConnectionNumber(impl_->dpy), POLLIN, 0};
  int rc = ::poll(&pfd, 1, static_cast<int>(std::clamp<long long>(timeout.count(), 0, 1 << 30)));
  // True means the socket has something to read or has failed, not that poll_events will surely
  // return an event.
  return rc > 0;
}

// Width is the pen advance, not the inked area, so trailing spaces count. Height is the font's
// line height, the same sum draw_text centres with. A broken window or missing font gives an empty
// extent.
TextExtent X11Window::measure_text(const std::string& text, int pixel_height, int weight, const std::string& face) {
  if (impl_->broken) return {};
  std::lock_guard lock(g_xft_lock);
  XftFont* font = impl_->open_font(face, pixel_height, weight);
  if (!font) return {};
  std::string valid = common::utf8_lossy(text);
  XGlyphInfo info{};
  XftTextExtentsUtf8(impl_->dpy, font, reinterpret_cast<const FcChar8*>(valid.data()), static_cast<int>(valid.size()),
                     &info);
  TextExtent extent{info.xOff, font->ascent + font->descent};
  XftFontClose(impl_->dpy, font);
  return extent;
}

// Counts for the whole process, across all windows.
std::uint64_t x11_protocol_errors() { return g_protocol_errors.load(); }

unsigned long X11Window::id() const { return impl_->window; }

bool X11Window::alive() const { return !impl_->broken; }

}  // namespace pellora::platform
