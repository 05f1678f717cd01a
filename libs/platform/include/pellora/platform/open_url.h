// Opening an address with the desktop's handler for it (the default browser for a web address).
#pragma once

#include <chrono>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::platform {

// Runs "xdg-open" (found through PATH) with `target` as its only argument; no shell is involved, so no
// character of the target has a special meaning. Waits up to `wait_limit` for the handler: success
// when it exits 0 or is still running by then (it keeps running on its own). Fails (Io) when the
// target is empty or starts with "-" (it would read as an option), when the handler cannot be started,
// or when it exits non-zero or is killed within the wait.
common::Status open_with_system_handler(std::string_view target,
                                        std::chrono::milliseconds wait_limit = std::chrono::seconds(3));

}  // namespace pellora::platform
