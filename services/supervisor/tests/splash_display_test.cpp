// The splash window and the question dialog on a real (virtual) display: run under xvfb-run, the test
// looks at the screen with its own connection.
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "pellora/platform/message_box.h"
#include "pellora/platform/x11_window.h"
#include "pellora/testing/xvfb_server.h"
#include "splash/splash_paint.h"
#include "splash/splash_window.h"
#include "test_support.h"

// Xlib last: its macros clash with ordinary names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef Status

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::platform::DialogAnswer;
using pellora::testing::PrivateXvfb;
using namespace std::chrono_literals;

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr open_display() {
  XInitThreads();
  return DisplayPtr(XOpenDisplay(nullptr));
}

// A mapped top-level window with that title (and class, when given).
std::optional<Window> find_window(Display* dpy, const std::string& title, const std::string& cls = "") {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &n)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (!XFetchName(dpy, children[i], &name) || !name) continue;
    bool match = title == name;
    XFree(name);
    XWindowAttributes attrs;
    if (!match || !XGetWindowAttributes(dpy, children[i], &attrs) || attrs.map_state != IsViewable) continue;
    if (!cls.empty()) {
      XClassHint hint{};
      if (!XGetClassHint(dpy, children[i], &hint)) continue;
      match = hint.res_class && cls == hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (match) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// Screen pixels of a window area as 0xRRGGBB.
class Shot {
 public:
  Shot(Display* dpy, Window w) {
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, w, &attrs);
    x = attrs.x;
    y = attrs.y;
    width = attrs.width;
    height = attrs.height;
    // Read from the root window, as a screenshot would.
    image_ = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                       AllPlanes, ZPixmap);
  }
  ~Shot() {
    if (image_) XDestroyImage(image_);
  }
  std::uint32_t at(int px, int py) const {
    return image_ ? static_cast<std::uint32_t>(XGetPixel(image_, px, py)) & 0xFFFFFF : 0;
  }
  int bright_pixels(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int py = top; py < bottom; ++py) {
      for (int px = left; px < right; ++px) {
        std::uint32_t c = at(px, py);
        n += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
      }
    }
    return n;
  }
  int x = 0, y = 0, width = 0, height = 0;

 private:
  XImage* image_ = nullptr;
};

// Polls until `ok` holds for a window with that title (or gives up after a few seconds).
bool wait_for(Display* dpy, const std::string& title, const std::string& cls,
              const std::function<bool(Window, const Shot&)>& ok) {
  auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    if (auto w = find_window(dpy, title, cls)) {
      Shot shot(dpy, *w);
      if (ok(*w, shot)) return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

bool gone(Display* dpy, const std::string& title, const std::string& cls) { return !find_window(dpy, title, cls); }

// Fixture pictures: a hero of one colour with a marked top-left corner, and a teal icon.
SplashAssets make_assets(const ScratchDir& dir) {
  auto put_u16 = [](std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
  auto put_u32 = [&](std::string& s, unsigned v) { put_u16(s, v & 0xFFFF), put_u16(s, v >> 16); };
  auto header = [&](std::string& s, int w, int h, int bits) {
    put_u32(s, 40), put_u32(s, unsigned(w)), put_u32(s, unsigned(h)), put_u16(s, 1), put_u16(s, unsigned(bits));
    for (int i = 0; i < 6; ++i) put_u32(s, 0);
  };
  // 8 × 4 hero, 24 bits, bottom row first; the top-left 4 × 2 quarter is red, the rest 0x336699.
  std::string dib;
  header(dib, 8, 4, 24);
  for (int y = 3; y >= 0; --y) {
    for (int x = 0; x < 8; ++x) {
      unsigned c = (x < 4 && y < 2) ? 0xFF0000 : 0x336699;
      dib += char(c & 0xFF), dib += char((c >> 8) & 0xFF), dib += char(c >> 16);
    }
  }
  std::string bmp = "BM";
  put_u32(bmp, unsigned(14 + dib.size())), put_u32(bmp, 0), put_u32(bmp, 54);
  write_text(dir / "hero.bmp", bmp + dib);
  // 16 × 16 icon, 32 bits with an empty AND mask.
  std::string icon_dib;
  header(icon_dib, 16, 32, 32);
  for (int i = 0; i < 256; ++i) icon_dib += std::string("\x88\x94\x0D\xFF", 4);
  icon_dib += std::string(std::size_t{16} * 4, '\0');
  std::string ico;
  put_u16(ico, 0), put_u16(ico, 1), put_u16(ico, 1);
  ico += std::string("\x10\x10\x00\x00", 4);
  put_u16(ico, 1), put_u16(ico, 32), put_u32(ico, unsigned(icon_dib.size())), put_u32(ico, 22);
  write_text(dir / "app.ico", ico + icon_dib);
  return {dir / "app.ico", dir / "hero.bmp"};
}

const std::string kSplashClass = "PelloraBootstrapWindow";

}  // namespace

TEST(SplashOnScreen, ShowsTheStepsThenHoldsTheFinalFrameAndCloses) {
  auto dpy = open_display();
  ASSERT_TRUE(dpy) << "needs a display (run under xvfb-run)";
  ScratchDir dir;
  SplashAssets assets = make_assets(dir);
  auto [sender, receiver] = make_progress_channel();
  std::thread splash([r = std::move(receiver), assets]() mutable { run_bootstrap_window(std::move(r), assets); });

  sender.send({"Core wird gestartet", 50, false});
  bool shown = wait_for(dpy.get(), "Pellora", kSplashClass, [](Window, const Shot& s) {
    return s.at(5, 5) == 0x0C161E && s.at(380, 521) == 0xFACC5B && s.at(405, 521) == 0xFFFFFF &&
           s.at(415, 521) == 0x084541;
  });
  ASSERT_TRUE(shown);
  {
    auto w = find_window(dpy.get(), "Pellora", kSplashClass);
    ASSERT_TRUE(w);
    Shot s(dpy.get(), *w);
    // Centred on the 1280 × 800 screen, 840 × 560.
    EXPECT_EQ(s.width, 840);
    EXPECT_EQ(s.height, 560);
    EXPECT_EQ(s.x, (DisplayWidth(dpy.get(), 0) - 840) / 2);
    EXPECT_EQ(s.y, (DisplayHeight(dpy.get(), 0) - 560) / 2);
    // The hero picture, stretched into its box: red top-left quarter, blue elsewhere.
    EXPECT_EQ(s.at(30, 30), 0xFF0000u);
    EXPECT_EQ(s.at(700, 300), 0x336699u);
    EXPECT_EQ(s.at(20, 30), 0x0C161Eu);
    // Text is drawn: the white title and the white status line.
    EXPECT_GT(s.bright_pixels(30, 382, 590, 430), 100);
    EXPECT_GT(s.bright_pixels(52, 470, 612, 494), 50);
    EXPECT_GT(s.bright_pixels(704, 470, 764, 494), 20);
    // Undecorated, with the 64 × 64 icon.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(dpy.get(), *w, XInternAtom(dpy.get(), "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[0], 64u);
    EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[1], 64u);
    EXPECT_EQ(after, 64u * 64u * 4u);  // bytes left: one 32-bit item per pixel
    XFree(data);
    Atom motif = XInternAtom(dpy.get(), "_MOTIF_WM_HINTS", False);
    ASSERT_EQ(XGetWindowProperty(dpy.get(), *w, motif, 0, 5, False, motif, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0);
    XFree(data);
  }

  // The final message is shown at 100 % before the window goes.
  bootstrap_finish(sender, "Pellora ist bereit.");
  bool full = wait_for(dpy.get(), "Pellora", kSplashClass,
                       [](Window, const Shot& s) { return s.at(750, 521) == 0xFACC5B && s.at(762, 521) == 0xFFFFFF; });
  EXPECT_TRUE(full);
  splash.join();
  EXPECT_TRUE(gone(dpy.get(), "Pellora", kSplashClass));
  // Later progress only logs; the send is dropped.
  sender.send({"nach dem Ende", 10, false});
}

TEST(SplashOnScreen, WindowsOneAfterAnotherInOneProcessSendCleanRequests) {
  // Each window has its own display connection; a new one often lands at the address of the last.
  // Nothing of a closed connection may leak into the next (that once garbled requests and aborted).
  ScratchDir dir;
  SplashAssets assets = make_assets(dir);
  std::uint64_t errors_before = pellora::platform::x11_protocol_errors();
  for (int i = 0; i < 4; ++i) {
    auto [sender, receiver] = make_progress_channel();
    std::thread splash([r = std::move(receiver), assets]() mutable { run_bootstrap_window(std::move(r), assets); });
    for (std::uint32_t p : {3u, 41u, 62u}) sender.send({"Schritt " + std::to_string(p), p, false});
    sender.send({"Pellora ist bereit.", 100, true});
    splash.join();
  }
  EXPECT_EQ(pellora::platform::x11_protocol_errors(), errors_before);
}

TEST(SplashOnScreen, WithoutPicturesTheHeroBoxShowsTheName) {
  auto dpy = open_display();
  ASSERT_TRUE(dpy);
  auto [sender, receiver] = make_progress_channel();
  std::thread splash([r = std::move(receiver)]() mutable { run_bootstrap_window(std::move(r), SplashAssets{}); });
  bool shown = wait_for(dpy.get(), "Pellora", kSplashClass, [](Window, const Shot& s) {
    // The initial frame: 0 %, no bar, the empty picture box.
    return s.at(5, 5) == 0x0C161E && s.at(400, 200) == 0xF0F0F0 && s.at(60, 521) == 0x084541;
  });
  EXPECT_TRUE(shown);
  {
    auto w = find_window(dpy.get(), "Pellora", kSplashClass);
    ASSERT_TRUE(w);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy.get(), *w, XInternAtom(dpy.get(), "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type,
                       &format, &count, &after, &data);
    EXPECT_EQ(count, 0u);  // no icon
    if (data) XFree(data);
  }
  { ProgressSender closing = std::move(sender); }  // a closed channel also ends the window
  splash.join();
  EXPECT_TRUE(gone(dpy.get(), "Pellora", kSplashClass));
}

TEST(SplashOnScreen, ALostDisplayNeitherEndsTheProgramNorBlocksProgress) {
  PrivateXvfb server;
  ASSERT_FALSE(server.display().empty());
  ScopedEnv display("DISPLAY", server.display());
  auto dpy = open_display();
  ASSERT_TRUE(dpy);
  auto [sender, receiver] = make_progress_channel();
  std::thread splash([r = std::move(receiver)]() mutable { run_bootstrap_window(std::move(r), SplashAssets{}); });
  sender.send({"Core wird gestartet", 45, false});
  ASSERT_TRUE(
      wait_for(dpy.get(), "Pellora", kSplashClass, [](Window, const Shot& s) { return s.at(5, 5) == 0x0C161E; }));
  dpy.reset();
  server.kill();
  // The window thread notices, keeps receiving and ends on the final message.
  sender.send({"Core ist bereit", 62, false});
  std::this_thread::sleep_for(100ms);
  sender.send({"Pellora ist bereit.", 100, true});
  splash.join();
  SUCCEED();  // still running
}

namespace {

// The dialog on a thread of its own; left running (not joined) should a case fail, so that the test
// reports instead of hanging.
std::shared_future<DialogAnswer> start_dialog() {
  pellora::platform::YesNoQuestion q{"Pellora kann nicht starten",
                                     "Eine Frage.\n\nDownload jetzt \xC3\xB6"
                                     "ffnen?",
                                     "Ja", "Nein"};
  auto promise = std::make_shared<std::promise<DialogAnswer>>();
  std::shared_future<DialogAnswer> answer = promise->get_future().share();
  std::thread([q, promise] { promise->set_value(pellora::platform::ask_yes_no(q)); }).detach();
  return answer;
}

void send_key(Display* dpy, Window w, KeySym sym) {
  XEvent ev{};
  ev.xkey.type = KeyPress;
  ev.xkey.display = dpy;
  ev.xkey.window = w;
  ev.xkey.root = DefaultRootWindow(dpy);
  ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
  ev.xkey.same_screen = True;
  XSendEvent(dpy, w, True, KeyPressMask, &ev);
  XFlush(dpy);
}

void send_click(Display* dpy, Window w, int x, int y) {
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent ev{};
    ev.xbutton.type = type;
    ev.xbutton.display = dpy;
    ev.xbutton.window = w;
    ev.xbutton.root = DefaultRootWindow(dpy);
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    XSendEvent(dpy, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
  }
  XFlush(dpy);
}

void send_close(Display* dpy, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  XSendEvent(dpy, w, False, NoEventMask, &ev);
  XFlush(dpy);
}

}  // namespace

TEST(QuestionDialog, EachWayOfAnswering) {
  struct Case {
    const char* name;
    std::function<void(Display*, Window, const Shot&)> act;
    DialogAnswer expected;
  };
  auto centre = [](const pellora::platform::Rect& r) {
    return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  const Case cases[] = {
      {"click Ja",
       [&](Display* d, Window w, const Shot& s) {
         auto [x, y] = centre(pellora::platform::yes_no_button_rects(s.width, s.height).yes);
         send_click(d, w, x, y);
       },
       DialogAnswer::Yes},
      {"click Nein",
       [&](Display* d, Window w, const Shot& s) {
         auto [x, y] = centre(pellora::platform::yes_no_button_rects(s.width, s.height).no);
         send_click(d, w, x, y);
       },
       DialogAnswer::No},
      {"Return on the default button", [](Display* d, Window w, const Shot&) { send_key(d, w, XK_Return); },
       DialogAnswer::Yes},
      {"Tab then Return",
       [](Display* d, Window w, const Shot&) {
         send_key(d, w, XK_Tab);
         send_key(d, w, XK_Return);
       },
       DialogAnswer::No},
      {"letter n", [](Display* d, Window w, const Shot&) { send_key(d, w, XK_n); }, DialogAnswer::No},
      {"letter j", [](Display* d, Window w, const Shot&) { send_key(d, w, XK_j); }, DialogAnswer::Yes},
      {"Escape", [](Display* d, Window w, const Shot&) { send_key(d, w, XK_Escape); }, DialogAnswer::No},
      {"window closed", [](Display* d, Window w, const Shot&) { send_close(d, w); }, DialogAnswer::No},
  };
  auto dpy = open_display();
  ASSERT_TRUE(dpy);
  for (const Case& tc : cases) {
    auto answer = start_dialog();
    std::optional<Window> window;
    std::string seen;
    bool shown = wait_for(dpy.get(), "Pellora kann nicht starten", "PelloraMessageBox", [&](Window w, const Shot& s) {
      auto buttons = pellora::platform::yes_no_button_rects(s.width, s.height);
      auto [nx, ny] = centre(buttons.no);
      // White content, grey button strip, the red error sign, the "Nein" button's face.
      seen = fmt::format("{}x{} content {:06x} strip {:06x} sign {:06x} face {:06x} border {:06x}", s.width, s.height,
                         s.at(5, 5), s.at(5, s.height - 5), s.at(23, 36), s.at(buttons.no.left + 3, ny),
                         s.at(nx, buttons.no.top));
      if (s.at(5, 5) != 0xFFFFFF || s.at(5, s.height - 5) != 0xF0F0F0 || s.at(23, 36) != 0xE81123) return false;
      if (s.at(buttons.no.left + 3, ny) != 0xE1E1E1 || s.at(nx, buttons.no.top) != 0xADADAD) return false;
      window = w;
      return true;
    });
    ASSERT_TRUE(shown) << tc.name << ": " << seen;
    Shot shot(dpy.get(), *window);
    tc.act(dpy.get(), *window, shot);
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready) << tc.name;
    EXPECT_EQ(answer.get(), tc.expected) << tc.name;
    EXPECT_TRUE(gone(dpy.get(), "Pellora kann nicht starten", "PelloraMessageBox")) << tc.name;
  }
}

TEST(QuestionDialog, OpensWhileTheSplashHoldsItsFinalFrame) {
  // As at start-up when the runtime is missing: the final text goes to the splash, then the dialog opens
  // on this thread while the splash thread still paints.
  auto dpy = open_display();
  ASSERT_TRUE(dpy);
  auto [sender, receiver] = make_progress_channel();
  std::thread splash([r = std::move(receiver)]() mutable { run_bootstrap_window(std::move(r), SplashAssets{}); });
  ASSERT_TRUE(
      wait_for(dpy.get(), "Pellora", kSplashClass, [](Window, const Shot& s) { return s.at(5, 5) == 0x0C161E; }));
  bootstrap_finish(sender, "Windows-Voraussetzung fehlt.");
  auto answer = start_dialog();
  std::optional<Window> window;
  ASSERT_TRUE(wait_for(dpy.get(), "Pellora kann nicht starten", "PelloraMessageBox", [&](Window w, const Shot&) {
    window = w;
    return true;
  }));
  send_key(dpy.get(), *window, XK_n);
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(answer.get(), DialogAnswer::No);
  splash.join();
}
