// The splash window shown during start-up.
#pragma once

#include <chrono>

#include "splash/progress.h"
#include "splash/splash_assets.h"

namespace pellora::supervisor {

// How long the final frame stays on screen before the window closes.
inline constexpr std::chrono::milliseconds kSplashHold{700};
// The longest the window thread waits for progress before it handles window events again.
inline constexpr std::chrono::milliseconds kSplashReceiveTimeout{50};

// Creates, runs and closes the window with the pictures found beside the program or in the working
// folder. Without a display (or when no window can be made, or the display goes away) it drains the
// channel instead: it then ends on the final message or the channel's close, without the hold.
void run_bootstrap_window(ProgressReceiver receiver);

// The same with the given pictures (a missing or unreadable one is left out).
void run_bootstrap_window(ProgressReceiver receiver, const SplashAssets& assets);

}  // namespace pellora::supervisor
