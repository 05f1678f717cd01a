// The stop flag and the handler that sets it on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <atomic>
#include <memory>

#include "pellora/common/error.h"

namespace pellora::platform {

// Shared between the main thread and the signal handler; set once, never reset.
using ShutdownFlag = std::shared_ptr<std::atomic<bool>>;

inline ShutdownFlag make_shutdown_flag() { return std::make_shared<std::atomic<bool>>(false); }

// Registers the handler for SIGINT, SIGTERM and SIGHUP; from then on these signals only set `flag`
// (sequentially consistent store) and no longer end the process. Registers once per process: a second
// call fails with "Ctrl-C signal handler already registered".
common::Status install_stop_handler(ShutdownFlag flag);

}  // namespace pellora::platform
