// The splash window shown during start-up.
#pragma once

#include "progress.h"

namespace pellora::supervisor {

// Creates, runs and closes the window; without a display it drains the channel instead.
void run_bootstrap_window(ProgressReceiver receiver);

}  // namespace pellora::supervisor
