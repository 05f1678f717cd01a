#include "splash/splash_window.h"

#include <optional>

#include "pellora/platform/image_file.h"
#include "pellora/platform/thread_priority.h"
#include "pellora/platform/x11_window.h"
#include "splash/splash_paint.h"

namespace pellora::supervisor {

namespace {

using platform::WindowEvent;
using RecvStatus = ProgressChannel::RecvStatus;

// True when the window should be given up: the display went away or the user closed it.
bool handle_window_events(platform::X11Window& window) {
  for (const WindowEvent& ev : window.poll_events()) {
    if (ev.kind == WindowEvent::Kind::CloseRequest) return true;
  }
  return !window.alive();
}

}  // namespace

void run_bootstrap_window(ProgressReceiver receiver) {
  run_bootstrap_window(std::move(receiver), find_splash_assets());
}

void run_bootstrap_window(ProgressReceiver receiver, const SplashAssets& assets) {
  // The window is a courtesy: under load the start-up work on the main thread goes first.
  platform::lower_current_thread_priority();
  auto window = platform::X11Window::create({"Pellora", "PelloraBootstrapWindow", kSplashWidth, kSplashHeight,
                                             /*decorated=*/false, /*dialog=*/false});
  if (!window) {
    drain_progress(receiver);
    return;
  }
  if (assets.icon) {
    if (auto icon = platform::load_image_file(*assets.icon, 64, 64)) window->set_icon(*icon);
  }
  std::optional<platform::Image> hero;
  if (assets.hero) {
    if (auto picture = platform::load_image_file(*assets.hero, kHeroBox.width(), kHeroBox.height())) {
      hero = std::move(*picture);
    }
  }
  auto paint = [&] {
    SplashFrame frame = paint_bootstrap_frame(bootstrap_state(), hero ? &*hero : nullptr);
    window->present(frame.canvas, frame.texts);
  };
  window->show();
  paint();

  BootstrapProgress message;
  bool finished = false;
  while (!finished) {
    if (handle_window_events(*window)) {
      window.reset();
      drain_progress(receiver);
      return;
    }
    RecvStatus status = receiver.receive(message, kSplashReceiveTimeout);
    if (status == RecvStatus::Timeout) continue;
    if (status == RecvStatus::Closed) break;
    // Take whatever else is already waiting before painting: only the latest step can be seen.
    while (true) {
      set_bootstrap_state(std::move(message.text), message.percent);
      if (message.done) {
        finished = true;
        break;
      }
      status = receiver.receive(message, std::chrono::milliseconds(0));
      if (status == RecvStatus::Closed) finished = true;
      if (status != RecvStatus::Message) break;
    }
    if (!finished) paint();
  }

  // The last step stays on screen for the hold; the window keeps answering exposure meanwhile.
  paint();
  auto until = std::chrono::steady_clock::now() + kSplashHold;
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    window->wait_for_events(
        std::min(std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1),
                 kSplashReceiveTimeout));
    if (handle_window_events(*window)) break;
  }
}

}  // namespace pellora::supervisor
